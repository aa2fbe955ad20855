# The smallest 32-bit program: returns 0.
.globl _start
_start:
  xorl %eax, %eax
  ret
