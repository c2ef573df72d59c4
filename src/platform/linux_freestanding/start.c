/* The process entry of the freestanding Linux build: the kernel leaves
   argc, the argument pointers, a null, the environment pointers, a null
   and the auxiliary vector on the stack; _start hands the arguments on to
   main, which ends the process itself, and the environment to getenv and
   getauxval (process_calls.c). */

__attribute__((noreturn)) int main(int argc, char** argv);

char** FreestandingEnvironment;

/* The linker's bounds of the table of static initialisers. */
extern void (*__init_array_start[])(void) __attribute__((weak));
extern void (*__init_array_end[])(void) __attribute__((weak));

__attribute__((used, noreturn)) void FreestandingStart(long* stack) {
    const int argc = (int)stack[0];
    char** argv = (char**)(stack + 1);
    FreestandingEnvironment = argv + argc + 1;
    for (void (**init)(void) = __init_array_start; init != __init_array_end; ++init) (*init)();
    main(argc, argv);
}

/* EBP 0 ends every walk over the frame chain; the stack is aligned to 16
   bytes at the call, as compiled code expects. */
__asm__(
    ".text\n"
    ".globl _start\n"
    ".type _start, @function\n"
    "_start:\n"
    "\txorl %ebp, %ebp\n"
    "\tmovl %esp, %eax\n"
    "\tandl $-16, %esp\n"
    "\tsubl $12, %esp\n"
    "\tpushl %eax\n"
    "\tcall FreestandingStart\n"
    "\thlt\n"
    ".size _start, .-_start\n");
