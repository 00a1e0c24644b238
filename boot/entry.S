@ The boot-loader road, from the image's first instruction to the decompressed kernel.
@ Nothing is adjusted to the load address yet: all is reached relative to the program counter.

#include "boot/start.inc"

#define ANGEL_SVC               0x123456
#define ANGEL_ENTER_SVC_MODE    0x17
#define MEMORY_BASE_GRANULE     0x08000000
#define DEFERRAL_HEADROOM       (0x100000 + SECTION_TABLE_SIZE)

@ A bound near the top of the address space must not wrap round to a low one.
.macro add_saturating result, left, right
    adds        \result, \left, \right
    mvncs       \result, #0
.endm

    .section .text.entry, "ax"

@ In: r1 machine number, r2 device tree or ATAG list; any mode but FIQ. Never returns.
function boot_entry
    mrs         r9, cpsr
    bl          setup_hyp_mode_stub
    mov         machine_number, r1
    mov         tree_pointer, r2

    tst         r9, #PSR_MODE_PRIVILEGED        @ Only a debug monitor can lift us out of User mode.
    moveq       r0, #ANGEL_ENTER_SVC_MODE
    svceq       #ANGEL_SVC
    switch_to_svc_all_masked
    msr         spsr_cxsf, r9                   @ The boot mode record.

.Lchoose_kernel_address:
    adr         r0, .Lchoose_kernel_address
    bic         r0, r0, #(MEMORY_BASE_GRANULE - 1)
    follow_distance sp, .Lto_stack_top, r1
    mov         r1, tree_pointer
    bl          select_memory_base
    add         kernel_address, r0, #TEXT_OFFSET

    @ Enabling the caches writes the section table below the kernel address. If that may hit the
    @ image, it waits until the image is out of the way.
.Lchoose_cache_moment:
    adr         r0, .Lchoose_cache_moment
    adr         r1, check_placement - 8
    ldr         r2, .Ldeferral_headroom
    add_saturating r1, r1, r2
    cmp         r0, kernel_address
    cmplo       kernel_address, r1
    orrlo       kernel_address, kernel_address, #caches_deferred_bit
    blhs        enable_caches                   @ Must come last: code is mapped from here upward.
end boot_entry

@ Would the kernel overwrite anything that we still need? A relocated copy starts here again.
function check_placement
    follow_distance sp, .Lto_stack_top, r1
    bl          read_kernel_size
    bic         r1, kernel_address, #caches_deferred_bit
    add         r9, r1, r0                      @ The kernel's end.

    add_saturating r2, sp, #(ARENA_SIZE + SECTION_TABLE_SIZE)
    cmp         r1, r2
    bhs         prepare_and_decompress          @ No: it begins above all of our memory.
    adr         r2, prepare_and_decompress
    cmp         r9, r2
    bls         prepare_and_decompress          @ No: it ends in code that has done its work.
end check_placement

@ Copies the image from check_placement on to just above the kernel's end, r9, and goes on there.
function move_image_above_kernel
    source      .req r5
    destination .req r6

    add         destination, r9, #RELOCATION_GAP
    bic         destination, destination, #(RELOCATION_ALIGNMENT - 1)
    adr         source, check_placement
    bic         source, source, #(RELOCATION_BLOCK_SIZE - 1)

    @ The copy may overwrite the HYP stub, so its vectors move while it can still answer.
    test_for_hyp_mode spsr, r0
    address_of  r0, hyp_mode_vector_table
    sub         r0, r0, source
    add         r0, r0, destination
    bleq        hyp_call_set_vector_base

    adr         r0, .Lto_stack_top
    ldr         r9, .Lto_image_end
    add         r9, r9, r0
    sub         r9, r9, source
    add         r9, r9, #(RELOCATION_BLOCK_SIZE - 1)
    bic         r9, r9, #(RELOCATION_BLOCK_SIZE - 1)
    add         destination, destination, r9
    add         r9, source, r9
1:  ldmdb       r9!, {r0-r3, r10-r12, lr}       @ Top down, since the two may overlap.
    stmdb       destination!, {r0-r3, r10-r12, lr}
    cmp         r9, source
    bne         1b

    mov         r0, destination
    sub         relocation_offset, destination, source
    add         r1, sp, relocation_offset
    bl          flush_cache_range
    adr         r0, check_placement
    add         pc, r0, relocation_offset

    .unreq      source
    .unreq      destination
end move_image_above_kernel

@ Where the two roads meet. The kernel may overwrite everything below this point.
@ In: the boot state, and sp at the stack top. Never returns.
function prepare_and_decompress
    adr         r0, layout_words
    ldm         r0, {r1-r3, r9, r10}
    subs        r0, r0, r1                      @ The load offset.
    add         r2, r2, r0
    add         r3, r3, r0
    add         r9, r9, r0
    add         r10, r10, r0
    beq         .Lclear_zero_init_area

1:  ldr         r1, [r9]                        @ Adjust the GOT.
    add         r1, r1, r0
    str         r1, [r9], #4
    cmp         r9, r10
    blo         1b

.Lclear_zero_init_area:
    mov         r0, #0
1:  .rept 4
    str         r0, [r2], #4
    .endr
    cmp         r2, r3
    blo         1b

    tst         kernel_address, #caches_deferred_bit
    bic         kernel_address, kernel_address, #caches_deferred_bit
    blne        enable_caches

    mov         r0, kernel_address
    mov         r1, sp
    add         r2, sp, #ARENA_SIZE
    mov         r3, machine_number
    bl          unpack_kernel_image
    b           hand_over_to_kernel
end prepare_and_decompress

@ Out: r0 = decompressed_size_word, which is not aligned. Changes r1 and r2.
function read_kernel_size
    follow_distance r1, .Lto_size_word, r2
    ldrb        r0, [r1]
    .irp byte, 1, 2, 3
    ldrb        r2, [r1, #\byte]
    orr         r0, r0, r2, lsl #(8 * \byte)
    .endr
    return
end read_kernel_size

object layout_words
    .word       layout_words                    @ Five link addresses, loaded together.
    .word       zero_init_area
    .word       zero_init_area_end
    .word       GOT
    .word       GOT_end
.Lto_stack_top:
    .word       stack_top - .
.Lto_image_end:
    .word       image_end - .Lto_stack_top
.Ldeferral_headroom:
    .word       zero_init_area_end - check_placement + DEFERRAL_HEADROOM
.Lto_size_word:
    .word       decompressed_size_word - .
end layout_words
