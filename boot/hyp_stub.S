@ The way back into HYP mode. An image started there works in Supervisor mode, yet has to move the
@ HYP vectors when it relocates and to enter the kernel in HYP mode.
@
@ A call is HVC #0 with the function in r0 and its argument in r1. It changes r0 only.

#include "arm/assembler.inc"
#include "image_layout.h"

#define HYP_CALL_SET_VECTOR_BASE    0
#define HYP_CALL_JUMP               1
#define hyp_call_rejected           0x0BADCA11

    .section .text.hyp_stub, "ax"

@ In HYP mode, installs the stub and puts the HYP configuration into a plain state; in any other
@ mode, does nothing. Changes r4, r7 and the flags only. No stack.
function setup_hyp_mode_stub
    test_for_hyp_mode cpsr, r4
    return      ne

    adr         r7, hyp_mode_vector_table
    write_cp15  r7, HVBAR

    mov         r7, #0                          @ No traps; HYP translation and caches off.
    write_cp15  r7, HCR
    write_cp15  r7, HCPTR
    write_cp15  r7, HSTR
    write_cp15  r7, HSCTLR
    read_cp15   r7, HDCR
    and         r7, r7, #HDCR_HPMN
    write_cp15  r7, HDCR

    read_cp15   r7, SCTLR                       @ Supervisor mode has not run yet: make it ordinary.
    orr         r7, r7, #SCTLR_CP15BEN
    bic         r7, r7, #(SCTLR_ITD | SCTLR_SED)
    bic         r7, r7, #(SCTLR_WXN | SCTLR_UWXN)
    write_cp15  r7, SCTLR

    read_cp15   r7, MIDR                        @ Lower modes read the real identification.
    write_cp15  r7, VPIDR
    read_cp15   r7, MPIDR
    write_cp15  r7, VMPIDR

    read_cp15   r7, ID_PFR1                     @ Open the GIC's system registers, if it has any.
    tst         r7, #ID_PFR1_GIC
    return      eq
    read_cp15   r7, ICC_HSRE
    orr         r7, r7, #(ICC_HSRE_SRE | ICC_HSRE_ENABLE)
    write_cp15  r7, ICC_HSRE
    armv7       isb                             @ Only now can we see whether the bit stayed set.
    read_cp15   r7, ICC_HSRE
    tst         r7, #ICC_HSRE_SRE
    return      eq
    mov         r7, #0
    write_cp15  r7, ICH_HCR
    return
end setup_hyp_mode_stub

@ In: r0 = the new vector base. Out: r0 = 0. Changes r1.
function hyp_call_set_vector_base
    mov         r1, r0
    mov         r0, #HYP_CALL_SET_VECTOR_BASE
    armv7       hvc 0
    return
end hyp_call_set_vector_base

@ Goes on at r0 in HYP mode.
function hyp_call_jump
    mov         r1, r0
    mov         r0, #HYP_CALL_JUMP
    armv7       hvc 0
    b           .
end hyp_call_jump

    .balign     HYP_VECTOR_ALIGNMENT
function hyp_mode_vector_table
    b           .                               @ Not used
    b           .                               @ Undefined instruction
    b           .                               @ Hypervisor call in HYP mode
    b           .                               @ Prefetch abort
    b           .                               @ Data abort
    b           dispatch_hyp_call               @ Hypervisor call from a lower mode
    b           .                               @ IRQ
    b           .                               @ FIQ
end hyp_mode_vector_table

function dispatch_hyp_call
    cmp         r0, #HYP_CALL_JUMP
    moveq       pc, r1
    cmp         r0, #HYP_CALL_SET_VECTOR_BASE
    bne         1f
    write_cp15  r1, HVBAR
    mov         r0, #0
    armv7       eret
1:  ldr         r0, =hyp_call_rejected
    armv7       eret
    .ltorg
end dispatch_hyp_call
