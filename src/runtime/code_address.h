// Code addresses in inline assembly: an extern "C" routine or variable by
// its assembler name, and the address of a point in the code.
#pragma once

#define MKKONV_TEXT2(x) #x
#define MKKONV_TEXT(x) MKKONV_TEXT2(x)
// The assembler name of an extern "C" symbol (an underscore in front on Windows).
#define MKKONV_SYMBOL(name) MKKONV_TEXT(__USER_LABEL_PREFIX__) #name

// The address of this point in the code, as a value (a label placed here).
#define MKKONV_HERE(variable) asm volatile("movl $1f, %0\n1:" : "=r"(variable))
