@ Three routines hide what differs between processor families. Each picks a slot of the first row of
@ cpu_cache_table that matches the processor. All may change r0-r3, r9-r12 and the flags.

#include "boot/cache/handler.inc"
#include "image_layout.h"

.macro cpu_cache_entry id_value, id_mask, enable, disable, clean
    .word       \id_value, \id_mask
    .irp handler, \enable, \disable, \clean
    .ifc \handler, none
    return
    .else
    b           \handler
    .endif
    .endr
.endm

    .section .text.cache_table, "ax"

@ Switches the caches on, with a section table below kernel_address where there is an MMU.
@ Also changes r6 and lr.
function enable_caches
    mov         r3, #CACHE_ENABLE_SLOT
    b           cpu_cache_dispatch
end enable_caches

@ Switches the MMU or protection unit and the data cache off. Dirty lines are lost: clean first.
function disable_caches
    mov         r3, #CACHE_DISABLE_SLOT
    b           cpu_cache_dispatch
end disable_caches

@ Writes [r0, r1) back to memory and lets the instruction side see it.
function flush_cache_range
    mov         r3, #CACHE_CLEAN_SLOT
    mov         range_end, r1
    b           cpu_cache_dispatch
end flush_cache_range

@ In: r3 = slot offset.
function cpu_cache_dispatch
    adr         r12, cpu_cache_table
    read_cp15   processor_id, MIDR
1:  ldm         r12, {r1, r2}
    eor         r1, r1, processor_id
    tst         r1, r2
    addeq       pc, r12, r3
    add         r12, r12, #CACHE_ENTRY_SIZE
    b           1b
end cpu_cache_dispatch

function cpu_cache_table
    @               id_value    id_mask     enable        disable       clean
    cpu_cache_entry 0x41000000, 0xFF00F000, none,         none,         none            @ Before ARM7
    cpu_cache_entry 0x41007000, 0xFFF8FE00, none,         none,         none            @ ARM700, ARM710
    cpu_cache_entry 0x41807200, 0xFFFFFF00, mmu4_enable,  mmu4_disable, none            @ ARM720T
    cpu_cache_entry 0x41007400, 0xFF00FF00, mpu3_enable,  mpu3_disable, mpu3_clean      @ ARM740T
    cpu_cache_entry 0x41009400, 0xFF00FF00, mpu4_enable,  mpu4_disable, mpu4_clean      @ ARM940T, ARM946E-S
    cpu_cache_entry 0x41069260, 0xFF0FFFF0, mmu4_enable,  mmu4_disable, mmu5tej_clean   @ ARM926EJ-S
    cpu_cache_entry 0x00007000, 0x0000F000, none,         none,         none            @ Any other ARM7
    cpu_cache_entry 0x4401A100, 0xFFFFFFE0, mmu4_enable,  mmu4_disable, mmu4_clean      @ SA-110
    cpu_cache_entry 0x6901B110, 0xFFFFFFF0, mmu4_enable,  mmu4_disable, mmu4_clean      @ SA-1100
    cpu_cache_entry 0x56056900, 0xFFFFFF00, mmu4_enable,  mmu4_disable, mmu4_clean      @ Marvell 0x69x
    cpu_cache_entry 0x56158000, 0xFFFFF000, mmu4_enable,  mmu4_disable, mmu5tej_clean   @ Marvell 0x8xx
    cpu_cache_entry 0x56050000, 0xFF0F0000, mmu4_enable,  mmu4_disable, mmu5tej_clean   @ Other Marvell ARMv5
    cpu_cache_entry 0x66015261, 0xFF01FFF1, fa526_enable, mmu4_disable, fa526_clean     @ FA526
    cpu_cache_entry 0x00020000, 0x000F0000, mmu4_enable,  mmu4_disable, mmu4_clean      @ ARMv4T
    cpu_cache_entry 0x00050000, 0x000F0000, mmu4_enable,  mmu4_disable, mmu4_clean      @ ARMv5TE
    cpu_cache_entry 0x00060000, 0x000F0000, mmu4_enable,  mmu4_disable, mmu5tej_clean   @ ARMv5TEJ
    cpu_cache_entry 0x0007B000, 0x000FF000, mmu6_enable,  mmu4_disable, mmu6_clean      @ ARMv6
    cpu_cache_entry 0x000F0000, 0x000F0000, mmu7_enable,  mmu7_disable, mmu7_clean      @ CPUID scheme
    cpu_cache_entry 0x00000000, 0x00000000, none,         none,         none            @ Ends the walk
end cpu_cache_table
