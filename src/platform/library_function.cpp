#include "platform/library_function.h"

#if defined(__i386__)
// EBP keeps the stack pointer of the entry, ESI and EDI are the callee's to save; the arguments are copied below a
// 16-byte boundary, as the compiler's own calls leave it. Whatever the function pops, ESP comes back from EBP.
asm(R"(
    .text
    .globl _CallKeepingStack
    .def _CallKeepingStack; .scl 2; .type 32; .endef
_CallKeepingStack:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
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
    popl %esi
    popl %ebp
    ret
)");
#endif
