// The fault probes: each saves its frame, raises its fault, and returns
// through the shared epilogue.
#include "fault_probes.h"

extern "C" {
std::uint32_t probeFrame;
std::uint32_t probeStack;
std::uint32_t probeAddress;
}

#define PROBE_BEGIN(name)                \
    ".globl " #name                      \
    "\n"                                 \
    ".type " #name ", @function\n" #name \
    ":\n"                                \
    "  pushl %ebp\n"                     \
    "  movl %esp, %ebp\n"                \
    "  pushl %ebx\n"                     \
    "  pushl %esi\n"                     \
    "  pushl %edi\n"                     \
    "  movl %ebp, probeFrame\n"          \
    "  movl %esp, probeStack\n"

#define PROBE_END               \
    "  xorl %eax, %eax\n"       \
    "  movl probeStack, %esp\n" \
    "  jmp ProbeEpilogue\n"

// Control word 0x1332: invalid operation, zero divide and overflow unmasked.
// The section directives are pushed and popped so that the compiler's own
// idea of the current section stays true.
asm(R"(
    .pushsection .rodata
    .align 8
probeHuge:
    .double 1e30
probeZero:
    .double 0
probeLargest:  # the largest finite extended value
    .quad 0xFFFFFFFFFFFFFFFF
    .short 0x7FFE
probeSmallestNormal:  # the smallest normal extended value
    .quad 0x8000000000000000
    .short 0x0001
probeThree:
    .double 3
    .popsection
    .pushsection .text
)"
    PROBE_BEGIN(ProbeX87InvalidOperation)
    "  subl $16, %esp\n"
    "  fninit\n"
    "  movw $0x1332, (%esp)\n"
    "  fldcw (%esp)\n"
    "  fldl probeHuge\n"
    "  fistpl 4(%esp)\n"
    "  fldcw (%esp)\n"  // the next waiting instruction takes the trap
    ".globl ProbeX87InvalidOperationEnd\n"
    "ProbeX87InvalidOperationEnd:\n"
    "  fninit\n"
    PROBE_END

    PROBE_BEGIN(ProbeX87DivideByZero)
    "  subl $16, %esp\n"
    "  fninit\n"
    "  movw $0x1332, (%esp)\n"
    "  fldcw (%esp)\n"
    "  fld1\n"
    "  fdivl probeZero\n"
    "  fwait\n"
    "  fninit\n"
    PROBE_END

    PROBE_BEGIN(ProbeX87Overflow)
    "  subl $16, %esp\n"
    "  fninit\n"
    "  movw $0x1332, (%esp)\n"
    "  fldcw (%esp)\n"
    "  fldt probeLargest\n"
    "  fmul %st(0), %st\n"
    "  fwait\n"
    "  fninit\n"
    PROBE_END

    // Underflow unmasked as well (control word 0x1322).
    PROBE_BEGIN(ProbeX87Underflow)
    "  subl $16, %esp\n"
    "  fninit\n"
    "  movw $0x1322, (%esp)\n"
    "  fldcw (%esp)\n"
    "  fldt probeSmallestNormal\n"
    "  fmul %st(0), %st\n"
    "  fwait\n"
    "  fninit\n"
    PROBE_END

    // Precision unmasked as well (control word 0x1312).
    PROBE_BEGIN(ProbeX87InexactResult)
    "  subl $16, %esp\n"
    "  fninit\n"
    "  movw $0x1312, (%esp)\n"
    "  fldcw (%esp)\n"
    "  fld1\n"
    "  fdivl probeThree\n"
    "  fwait\n"
    "  fninit\n"
    PROBE_END

    // Nine loads on an eight-register stack.
    PROBE_BEGIN(ProbeX87StackOverflow)
    "  subl $16, %esp\n"
    "  fninit\n"
    "  movw $0x1332, (%esp)\n"
    "  fldcw (%esp)\n"
    "  fld1\n  fld1\n  fld1\n  fld1\n  fld1\n  fld1\n  fld1\n  fld1\n  fld1\n"
    "  fwait\n"
    "  fninit\n"
    PROBE_END

    PROBE_BEGIN(ProbeIntegerDivide)
    "  movl $1, %eax\n"
    "  cltd\n"
    "  xorl %ecx, %ecx\n"
    "  idivl %ecx\n"
    PROBE_END

    PROBE_BEGIN(ProbeWriteToLowAddress)
    "  movl $0x10, %ecx\n"
    "  movl $1, (%ecx)\n"
    PROBE_END

    PROBE_BEGIN(ProbeReadFromLowAddress)
    "  movl $0x10, %ecx\n"
    "  movl (%ecx), %eax\n"
    PROBE_END

    PROBE_BEGIN(ProbeReadFromProbeAddress)
    "  movl probeAddress, %ecx\n"
    "  movl (%ecx), %eax\n"
    PROBE_END

    PROBE_BEGIN(ProbeWriteToProbeAddress)
    "  movl probeAddress, %ecx\n"
    "  movl $1, (%ecx)\n"
    PROBE_END

    PROBE_BEGIN(ProbeAlignmentCheckedRead)
    "  movl probeAddress, %ecx\n"
    "  pushfl\n"
    "  orl $0x40000, (%esp)\n"
    "  popfl\n"
    "  movl (%ecx), %eax\n"
    "  pushfl\n"
    "  andl $~0x40000, (%esp)\n"
    "  popfl\n"
    PROBE_END

    PROBE_BEGIN(ProbeCallProbeAddress)
    "  movl probeAddress, %ecx\n"
    "  call *%ecx\n"
    PROBE_END

    // A general protection fault, not a page fault.
    PROBE_BEGIN(ProbePrivilegedInstruction)
    "  hlt\n"
    PROBE_END

    PROBE_BEGIN(ProbeBreakpoint)
    "  int3\n"
    PROBE_END

    PROBE_BEGIN(ProbeIllegalInstruction)
    "  ud2\n"
    PROBE_END

    // Pushes until the stack runs out.
    PROBE_BEGIN(ProbeStackExhaustion)
    "1:\n"
    "  pushl %eax\n"
    "  jmp 1b\n"
    PROBE_END

    // Entered with the stack pointer at probeStack and the FPU possibly
    // holding a pending exception, which FNINIT drops.
    ".globl ProbeResume\n"
    ".type ProbeResume, @function\n"
    "ProbeResume:\n"
    "  fninit\n"
    "ProbeEpilogue:\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n"
    ".popsection\n");
