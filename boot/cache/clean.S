@ The clean handlers: code that was written through the data cache reaches memory and can be run.
@ Only ARMv7 looks at the range; the others clean the whole cache. Where a handler ends with
@ CP15DSB, that is to have the lines it wrote back in memory before it returns.

#include "boot/cache/handler.inc"

@ What to read on a processor that does not describe its cache.
#define DEFAULT_EVICTION_LENGTH 0x10000
#define DEFAULT_LINE_SIZE       32
#define EVICTION_ALIGNMENT      64

@ The entries that mpu4_clean names to DCCISW. They are not all: the ARM946E-S has four ways, in
@ bits 31:30, and 32 sets or more, from bit 5 up, of which these reach eight. So mpu4_enable has
@ the cache write through.
#define MPU4_SEGMENT_STEP       (1 << 5)
#define MPU4_LAST_SEGMENT       (7 * MPU4_SEGMENT_STEP)
#define MPU4_INDEX_STEP         (1 << 26)
#define MPU4_LAST_INDEX         (63 * MPU4_INDEX_STEP)

@ No data is cached yet, but a loader may have left the instruction cache on.
.macro skip_data_if_caches_deferred
    mov         zero, #0
    tst         kernel_address, #caches_deferred_bit
    bne         drop_stale_instructions
.endm

    .section .text.cache_clean, "ax"

function mmu7_clean
    allow_cp15_barriers r1
    mov         zero, #0
    tst         kernel_address, #caches_deferred_bit
    bne         .Lsynchronise_instructions
    read_cp15   r1, ID_MMFR1
    tst         r1, #ID_MMFR1_L1HVD
    beq         .Lclean_by_address
    perform     CLEAN_INV_DCACHE
    b           .Lsynchronise_instructions

.Lclean_by_address:
    read_cp15   r1, CTR
    mov         r1, r1, lsr #CTR_DMINLINE_SHIFT
    and         r1, r1, #CTR_DMINLINE_MASK
    mov         r2, #4
    mov         r2, r2, lsl r1                  @ The line size.
    sub         r1, r2, #1
    bic         r0, r0, r1                      @ The first line, ...
    sub         r3, range_end, #1
    bic         r3, r3, r1                      @ ... and the last: the end itself may be 4 GB.
    cmp         r0, range_end
    beq         .Lsynchronise_instructions
    cmp         r0, r3
    bhi         .Lsynchronise_instructions
1:  write_cp15  r0, DCCIMVAC
    cmp         r0, r3
    add         r0, r0, r2
    bne         1b

.Lsynchronise_instructions:
    perform     CP15DSB                         @ The data is in memory before it can be refetched.
    perform     ICIALLU
    perform     CP15DSB                         @ The invalidation completes ...
    perform     CP15ISB                         @ ... before anything more is fetched.
    return
end mmu7_clean

function mmu6_clean
    mov         zero, #0
    tst         kernel_address, #caches_deferred_bit
    bne         1f
    perform     CLEAN_INV_DCACHE
1:  perform     ICIALLU
    bne         2f
    perform     CLEAN_INV_UNIFIED
2:  perform     CP15DSB
    return
end mmu6_clean

function mmu5tej_clean
    skip_data_if_caches_deferred
1:  read_cp15   APSR_nzcv, TEST_CLEAN_INV
    bne         1b
    b           drop_stale_instructions
end mmu5tej_clean

@ These processors share no clean operation. Reading twice the cache's size evicts every line.
function mmu4_clean
    length      .req r2
    line_size   .req r3

    skip_data_if_caches_deferred
    mov         length, #DEFAULT_EVICTION_LENGTH
    mov         line_size, #DEFAULT_LINE_SIZE
    read_cp15   r0, CTR
    cmp         r0, processor_id                @ A missing CTR reads as MIDR.
    beq         .Levict

    mov         r1, r0, lsr #CTR_DSIZE_SHIFT
    and         r1, r1, #CTR_DSIZE_MASK
    mov         length, #(2 * 512)
    mov         length, length, lsl r1
    tst         r0, #CTR_DSIZE_M
    addne       length, length, length, lsr #1
    mov         r1, r0, lsr #CTR_DLEN_SHIFT
    and         r1, r1, #CTR_DLEN_MASK
    mov         line_size, #8
    mov         line_size, line_size, lsl r1

.Levict:
    adr         r0, mmu4_clean
    bic         r0, r0, #(EVICTION_ALIGNMENT - 1)
    add         r11, r0, length
1:  ldr         r1, [r0], line_size
    cmp         r0, r11
    bne         1b

    perform     ICIALLU
    perform     INVALIDATE_DCACHE
    perform     CP15DSB
    return

    .unreq      length
    .unreq      line_size
end mmu4_clean

function fa526_clean
    skip_data_if_caches_deferred
    perform     CLEAN_INV_DCACHE
    b           drop_stale_instructions
end fa526_clean

function mpu4_clean
    skip_data_if_caches_deferred
    mov         r1, #MPU4_LAST_SEGMENT
1:  orr         r0, r1, #MPU4_LAST_INDEX
2:  write_cp15  r0, DCCISW
    subs        r0, r0, #MPU4_INDEX_STEP
    bhs         2b
    subs        r1, r1, #MPU4_SEGMENT_STEP
    bhs         1b
    b           drop_stale_instructions
end mpu4_clean

@ The shared end of several handlers before ARMv6. In: zero.
function drop_stale_instructions
    perform     ICIALLU
    perform     CP15DSB
    return
end drop_stale_instructions

@ The ARM740T writes through, so there is nothing to write back.
function mpu3_clean
    tst         kernel_address, #caches_deferred_bit
    return      ne
    mov         zero, #0
    perform     INVALIDATE_CACHE_V3
    return
end mpu3_clean
