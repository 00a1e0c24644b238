@ The disable handlers. The instruction cache stays as it is.

#include "boot/cache/handler.inc"

.macro switch_off control_bits
    mov         zero, #0
    read_cp15   r0, SCTLR
    bic         r0, r0, #(\control_bits)
    write_cp15  r0, SCTLR
.endm

    .section .text.cache_disable, "ax"

function mmu4_disable
    switch_off  (SCTLR_M | SCTLR_C | SCTLR_W)
    perform     INVALIDATE_CACHES
    perform     TLBIALL
    return
end mmu4_disable

function mmu7_disable
    switch_off  (SCTLR_M | SCTLR_C)
    read_cp15   r0, ID_MMFR0
    tst         r0, #ID_MMFR0_VMSA
    beq         1f                              @ A protection unit has no TLB operations.
    perform     TLBIALL
1:  perform     BPIALL
    perform     CP15DSB                         @ The invalidations complete ...
    perform     CP15ISB                         @ ... before anything more is fetched.
    return
end mmu7_disable

function mpu4_disable
    switch_off  (SCTLR_M | SCTLR_C | SCTLR_W)
    perform     CP15DSB                         @ Buffered writes land before the kernel looks.
    perform     INVALIDATE_DCACHE
    perform     ICIALLU
    return
end mpu4_disable

function mpu3_disable
    switch_off  (SCTLR_M | SCTLR_C | SCTLR_W)
    perform     INVALIDATE_CACHE_V3
    return
end mpu3_disable
