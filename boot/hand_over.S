@ The end of both roads, and the door through which the UEFI stub joins them.
@ Much of this runs with the caches just switched off, so a UEFI start first cleans it to memory.

#include "boot/start.inc"

#define NO_MACHINE_NUMBER 0xFFFFFFFF

    .section .text.hand_over, "ax"

@ In: the boot state, with the kernel decompressed. Never returns.
function hand_over_to_kernel
    bl          read_kernel_size
    add         r1, kernel_address, r0
    mov         r0, kernel_address
    bl          flush_cache_range
    bl          disable_caches

    test_for_hyp_mode spsr, r0
    bne         jump_to_kernel

    adr         r0, kernel_entry_hyp_vectors
    bl          hyp_call_set_vector_base        @ If we never left HYP mode, this call is the last.
    armv7       hvc 0
    b           .
end hand_over_to_kernel

    .balign     HYP_VECTOR_ALIGNMENT
function kernel_entry_hyp_vectors
    b           .                               @ Not used
    b           .                               @ Undefined instruction
    b           hyp_disable_mmu_and_jump        @ Hypervisor call in HYP mode
    b           .                               @ Prefetch abort
    b           .                               @ Data abort
    b           jump_to_kernel                  @ Hypervisor call from a lower mode
    b           .                               @ IRQ
    b           .                               @ FIQ
end kernel_entry_hyp_vectors

@ Enters the kernel with kernel_entry_registers.
function jump_to_kernel
    mov         r0, #0
    mov         r1, machine_number
    mov         r2, tree_pointer
    mov         pc, kernel_address
end jump_to_kernel

function hyp_disable_mmu_and_jump
    bic         r0, firmware_hsctlr, #(SCTLR_M | SCTLR_C)
    bic         r0, r0, #SCTLR_TE
    write_cp15  r0, HSCTLR
    armv7       isb                             @ The kernel's first fetch is untranslated.
    b           jump_to_kernel
end hyp_disable_mmu_and_jump

@ In: stub_handover_registers, in HYP mode or a privileged mode with an SPSR. Never returns.
@ The stub has chosen memory that overlaps nothing, so there is no placement test.
function uefi_decompress_entry
    tree_size   .req r5

    mov         kernel_address, r0
    mov         tree_pointer, r1
    mov         tree_size, r2

    @ In HYP mode it is HSCTLR that has to allow the barriers of the cache routines.
    test_for_hyp_mode cpsr, r0
    bne         .Lclean_hand_over
    read_cp15   firmware_hsctlr, HSCTLR
    orr         r0, firmware_hsctlr, #SCTLR_CP15BEN
    write_cp15  r0, HSCTLR
    armv7       isb                             @ The bit takes effect before the first barrier.

.Lclean_hand_over:
    address_of  r0, cpu_cache_dispatch
    adr         r1, stack_top_word
    bl          flush_cache_range

    mrs         r0, cpsr
    msr         spsr_cxsf, r0                   @ The boot mode record.
    test_for_hyp_mode cpsr, r0
    bne         .Lnot_in_hyp_mode
    read_cp15   r0, HSCTLR
    tst         r0, #SCTLR_M
    beq         .Lin_hyp_mode_without_mmu

    @ Stay in HYP mode, on the firmware's mapping and caches.
    bic         r0, r0, #SCTLR_TE               @ Our vectors are A32 code.
    write_cp15  r0, HSCTLR
    adr         r0, kernel_entry_hyp_vectors
    write_cp15  r0, HVBAR
    armv7       isb                             @ Any exception from here on takes them.
    b           .Lclean_tree

.Lin_hyp_mode_without_mmu:                      @ Go on as after a boot loader's start in HYP mode.
    mov         r9, kernel_address
    bl          setup_hyp_mode_stub
    switch_to_svc_all_masked
    mov         r0, #PSR_MODE_HYP
    msr         spsr_cxsf, r0
    orr         kernel_address, r9, #caches_deferred_bit
    b           .Lclean_tree

.Lnot_in_hyp_mode:
    read_cp15   r0, SCTLR
    tst         r0, #SCTLR_M
    orreq       kernel_address, kernel_address, #caches_deferred_bit

.Lclean_tree:
    mov         r0, tree_pointer
    add         r1, tree_pointer, tree_size
    bl          flush_cache_range

    follow_distance sp, stack_top_word, r0
    mov         machine_number, #NO_MACHINE_NUMBER
    b           prepare_and_decompress

object stack_top_word
    .word       stack_top - .
end stack_top_word

    .unreq      tree_size
end uefi_decompress_entry
