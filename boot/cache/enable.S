@ The enable handlers, and the section table that maps every address to itself.

#include "boot/cache/handler.inc"
#include "image_layout.h"

@ A first-level section descriptor, in the short-descriptor format.
#define SECTION_SHIFT           20
#define SECTION_SIZE            (1 << SECTION_SHIFT)
#define SECTION_TYPE            0x002
#define SECTION_B               0x004
#define SECTION_C               0x008
#define SECTION_BIT4            0x010   /* Must be set before ARMv6; execute-never on ARMv7. */
#define SECTION_FULL_ACCESS     0xC00

#define UNCACHED_BITS           (SECTION_TYPE | SECTION_BIT4)
#define RAM_BITS_V4             (SECTION_TYPE | SECTION_B | SECTION_C | SECTION_BIT4)
#define RAM_BITS_V7             (SECTION_TYPE | SECTION_B | SECTION_C)

@ We do not know how much RAM there is, and take this much from the table on to be safe to cache.
#define WINDOW_ALIGNMENT_SHIFT  18
#define WINDOW_SIZE             0x10000000

#define REGION_4GB_ENABLED      0x3F
#define REGION7                 (1 << 7)
#define REGION7_FULL_ACCESS     (3 << 14)

section_table   .req r3
ram_bits        .req r6
saved_lr        .req r12

    .section .text.cache_enable, "ax"

@ In: kernel_address, ram_bits. Out: section_table. Changes r0-r2, r9 and r10.
function build_section_table
    base        .req r0
    descriptor  .req r1
    window      .req r9

    sub         section_table, kernel_address, #SECTION_TABLE_SIZE
    ldr         r0, =SECTION_TABLE_SIZE - 1
    bic         section_table, section_table, r0
    mov         window, section_table, lsr #WINDOW_ALIGNMENT_SHIFT
    mov         window, window, lsl #WINDOW_ALIGNMENT_SHIFT

    @ Comparing distances, not ends, lets the window run up to the top of the address space.
    mov         base, #0
1:  orr         descriptor, base, #SECTION_FULL_ACCESS
    subs        r2, base, window
    movlo       r2, #WINDOW_SIZE
    cmp         r2, #WINDOW_SIZE
    orrlo       descriptor, descriptor, ram_bits
    orrhs       descriptor, descriptor, #UNCACHED_BITS
    str         descriptor, [section_table, base, lsr #(SECTION_SHIFT - 2)]
    adds        base, base, #SECTION_SIZE
    bcc         1b

    @ The running code may lie outside the window, and across a section boundary.
    address_of  base, check_placement
    mov         base, base, lsr #SECTION_SHIFT
    mov         base, base, lsl #SECTION_SHIFT
    orr         r2, ram_bits, #SECTION_FULL_ACCESS
    orr         descriptor, base, r2
    str         descriptor, [section_table, base, lsr #(SECTION_SHIFT - 2)]
    adds        base, base, #SECTION_SIZE
    orrcc       descriptor, base, r2
    strcc       descriptor, [section_table, base, lsr #(SECTION_SHIFT - 2)]
    return
    .ltorg

    .unreq      base
    .unreq      descriptor
    .unreq      window
end build_section_table

@ In: r0 = the new control value without its enable bits, section_table. Changes r0 and r1.
function mmu_enable_tail
    orr         r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
    mov         r1, #DACR_ALL_MANAGER
    write_cp15  section_table, TTBR0
    write_cp15  r1, DACR
    b           1f

    @ These processors have no instruction barrier. The switch stays within one cache line, and the
    @ return waits for the value read back, of which the shift leaves nothing.
    .balign     32
1:  write_cp15  r0, SCTLR
    read_cp15   r0, SCTLR
    sub         pc, lr, r0, lsr #32
end mmu_enable_tail

function mmu6_enable
    read_cp15   r0, SCTLR
    bic         r0, r0, #SCTLR_A
    orr         r0, r0, #SCTLR_U
    write_cp15  r0, SCTLR
    b           mmu4_enable
end mmu6_enable

function mmu4_enable
    mov         saved_lr, lr
    mov         ram_bits, #RAM_BITS_V4
    bl          build_section_table
    mov         zero, #0
    perform     CP15DSB                         @ The table is in memory before it is walked.
    perform     TLBIALL
    read_cp15   r0, SCTLR
    orr         r0, r0, #(SCTLR_I | SCTLR_RR)
    orr         r0, r0, #(SCTLR_P | SCTLR_D)
    bl          mmu_enable_tail
    perform     TLBIALL
    mov         pc, saved_lr
end mmu4_enable

function fa526_enable
    mov         saved_lr, lr
    mov         ram_bits, #RAM_BITS_V4
    bl          build_section_table
    mov         zero, #0
    perform     INVALIDATE_CACHES
    perform     CP15DSB                         @ The table is in memory before it is walked.
    perform     TLBIALL
    read_cp15   r0, SCTLR
    orr         r0, r0, #SCTLR_I
    bl          mmu_enable_tail
    perform     TLBIALL
    mov         pc, saved_lr
end fa526_enable

@ Without VMSA there is no table and no MMU to enable, only the caches.
function mmu7_enable
    allow_cp15_barriers r0
    mov         saved_lr, lr
    read_cp15   r11, ID_MMFR0
    ands        r11, r11, #ID_MMFR0_VMSA
    movne       ram_bits, #RAM_BITS_V7
    blne        build_section_table
    mov         zero, #0
    perform     CP15DSB                         @ The table is in memory before it is walked.
    cmp         r11, #0                         @ Z stays set without VMSA, down to the switch.
    beq         1f
    perform     TLBIALL

1:  read_cp15   r0, SCTLR
    bic         r0, r0, #SCTLR_TRE
    bic         r0, r0, #SCTLR_A
    orr         r0, r0, #(SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN)
    orr         r0, r0, #(SCTLR_I | SCTLR_RR)
    orr         r0, r0, #SCTLR_U
    beq         .Lswitch

    orr         r0, r0, #SCTLR_M
    write_cp15  section_table, TTBR0
    mov         r1, #DACR_D0_CLIENT             @ A manager would ignore execute-never.
    write_cp15  r1, DACR
    read_cp15   r1, TTBCR                       @ Short descriptors, all through TTBR0.
    bic         r1, r1, #TTBCR_EAE
    bic         r1, r1, #(TTBCR_PD0 | TTBCR_N)
    write_cp15  r1, TTBCR

.Lswitch:
    perform     CP15ISB                         @ The translation registers hold before the switch.
    write_cp15  r0, SCTLR
    read_cp15   r0, SCTLR
    perform     CP15ISB                         @ Nothing fetched before the switch runs after it.
    mov         pc, saved_lr
end mmu7_enable

@ Both protection units get one region that covers all memory.
function mpu4_enable
    mov         r0, #REGION_4GB_ENABLED
    write_cp15  r0, MPU_D_REGION7
    write_cp15  r0, MPU_I_REGION7
    mov         r0, #REGION7
    write_cp15  r0, MPU_D_CACHEABLE
    write_cp15  r0, MPU_I_CACHEABLE
    mov         r0, #0                          @ Write through: mpu4_clean misses some lines.
    write_cp15  r0, MPU_BUFFERABLE
    mov         r0, #REGION7_FULL_ACCESS
    write_cp15  r0, MPU_I_ACCESS
    write_cp15  r0, MPU_D_ACCESS

    mov         zero, #0
    perform     CP15DSB                         @ Earlier writes land before the caches come on.
    perform     ICIALLU
    perform     INVALIDATE_DCACHE
    read_cp15   r0, SCTLR
    orr         r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_D)
    orr         r0, r0, #SCTLR_I
    write_cp15  r0, SCTLR
    perform     ICIALLU
    perform     INVALIDATE_DCACHE
    return
end mpu4_enable

function mpu3_enable
    mov         r0, #REGION_4GB_ENABLED
    write_cp15  r0, MPU_D_REGION7
    mov         r0, #REGION7
    write_cp15  r0, MPU_D_CACHEABLE
    write_cp15  r0, MPU_BUFFERABLE
    mov         r0, #REGION7_FULL_ACCESS
    write_cp15  r0, MPU_D_ACCESS

    mov         zero, #0
    perform     INVALIDATE_CACHE_V3
    read_cp15   r0, SCTLR
    orr         r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
    write_cp15  r0, SCTLR
    perform     INVALIDATE_CACHE_V3
    return
end mpu3_enable
