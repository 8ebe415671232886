#include "platform/library_function.h"

#if defined(__i386__)
// EBP keeps the stack pointer of the entry, ESI and EDI are the callee's to save; the arguments are copied below a
// 16-byte boundary, as the compiler's own calls leave it. Whatever the function pops, ESP comes back from EBP. The
// CFI directives tell an unwinder where the frame and the saved registers are, so that an exception thrown by the
// function passes through to our caller rather than ending the process.
asm(R"(
    .text
    .globl _CallKeepingStack
    .def _CallKeepingStack; .scl 2; .type 32; .endef
_CallKeepingStack:
    .cfi_startproc
    pushl %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl %esp, %ebp
    .cfi_def_cfa_register %ebp
    pushl %esi
    .cfi_offset %esi, -12
    pushl %edi
    .cfi_offset %edi, -16
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %eax
    subl %eax, %esp
    andl $-16, %esp
    movl 12(%ebp), %esi
    movl %esp, %edi
    cld
    rep movsl
    call *8(%ebp)
    leal -8(%ebp), %esp
    popl %edi
    .cfi_restore %edi
    popl %esi
    .cfi_restore %esi
    popl %ebp
    .cfi_restore %ebp
    .cfi_def_cfa %esp, 4
    ret
    .cfi_endproc
)");
#endif
