// Processor registers and maintenance operations under their ARM Architecture Reference Manual
// names, for assembly and C++ alike. A coprocessor 15 encoding reads: opc1, CRn, CRm, opc2.
#pragma once

// clang-format off

// Status word
#define PSR_MODE_MASK       0x1F
#define PSR_MODE_PRIVILEGED 0x03        // Both bits are clear in User mode only.
#define PSR_MODE_SVC        0x13
#define PSR_MODE_HYP        0x1A
#define PSR_F               (1 << 6)
#define PSR_I               (1 << 7)
#define PSR_A               (1 << 8)

// Identification
#define MIDR                0, c0, c0, 0
#define CTR                 0, c0, c0, 1
#define MPIDR               0, c0, c0, 5
#define ID_PFR1             0, c0, c1, 1
#define ID_MMFR0            0, c0, c1, 4
#define ID_MMFR1            0, c0, c1, 5

#define CTR_DMINLINE_SHIFT  16          // ARMv7: log2 of the words in the smallest data line.
#define CTR_DMINLINE_MASK   0xF
#define CTR_DSIZE_SHIFT     18          // Before ARMv7: the data cache's size code, ...
#define CTR_DSIZE_MASK      0x7
#define CTR_DSIZE_M         (1 << 14)   // ... half as much again, ...
#define CTR_DLEN_SHIFT      12          // ... and its line-length code.
#define CTR_DLEN_MASK       0x3
#define ID_PFR1_GIC         0xF0000000
#define ID_MMFR0_VMSA       0x0000000F
#define ID_MMFR1_L1HVD      0x000F0000  // Not zero: whole-cache operations exist.

// Control. HSCTLR keeps M, C, CP15BEN and TE where SCTLR has them.
#define SCTLR               0, c1, c0, 0
#define HSCTLR              4, c1, c0, 0

#define SCTLR_M             (1 << 0)    // MMU or protection unit
#define SCTLR_A             (1 << 1)    // Alignment checking
#define SCTLR_C             (1 << 2)    // Data cache
#define SCTLR_W             (1 << 3)    // Write buffer
#define SCTLR_P             (1 << 4)    // 32-bit exception handlers
#define SCTLR_D             (1 << 5)    // 32-bit data addresses, until ARMv7 made it ...
#define SCTLR_CP15BEN       (1 << 5)    // ... the enable of the coprocessor 15 barriers
#define SCTLR_ITD           (1 << 7)
#define SCTLR_SED           (1 << 8)
#define SCTLR_I             (1 << 12)   // Instruction cache
#define SCTLR_RR            (1 << 14)   // Round-robin replacement
#define SCTLR_WXN           (1 << 19)
#define SCTLR_UWXN          (1 << 20)
#define SCTLR_U             (1 << 22)   // Unaligned access support
#define SCTLR_TRE           (1 << 28)   // TEX remap
#define SCTLR_TE            (1 << 30)   // Exceptions are taken in Thumb state

// Translation
#define TTBR0               0, c2, c0, 0
#define TTBCR               0, c2, c0, 2
#define DACR                0, c3, c0, 0

#define TTBCR_N             0x7
#define TTBCR_PD0           (1 << 4)
#define TTBCR_EAE           0x80000000
#define DACR_ALL_MANAGER    0xFFFFFFFF
#define DACR_D0_CLIENT      0xFFFFFFFD  // The other fifteen domains stay managers.

// Protection unit of the ARM740T and ARM94x. A unified cache has the data side only.
#define MPU_D_CACHEABLE     0, c2, c0, 0
#define MPU_I_CACHEABLE     0, c2, c0, 1
#define MPU_BUFFERABLE      0, c3, c0, 0
#define MPU_D_ACCESS        0, c5, c0, 0
#define MPU_I_ACCESS        0, c5, c0, 1
#define MPU_D_REGION7       0, c6, c7, 0
#define MPU_I_REGION7       0, c6, c7, 1

// Maintenance
#define INVALIDATE_CACHE_V3 0, c7, c0, 0    // The ARM740T's one cache
#define ICIALLU             0, c7, c5, 0    // Invalidate the instruction cache
#define CP15ISB             0, c7, c5, 4
#define BPIALL              0, c7, c5, 6    // Invalidate the branch predictors
#define INVALIDATE_DCACHE   0, c7, c6, 0
#define INVALIDATE_CACHES   0, c7, c7, 0    // Instruction and data
#define CP15DSB             0, c7, c10, 4   // Before ARMv6: drain the write buffer
#define CLEAN_INV_DCACHE    0, c7, c14, 0   // Clean and invalidate: all of the data cache, ...
#define DCCIMVAC            0, c7, c14, 1   // ... one line by address, ...
#define DCCISW              0, c7, c14, 2   // ... one line by segment and index, ...
#define TEST_CLEAN_INV      0, c7, c14, 3   // ... the next dirty line, setting Z if none is left, ...
#define CLEAN_INV_UNIFIED   0, c7, c15, 0   // ... all of the unified cache
#define TLBIALL             0, c8, c7, 0

// Virtualization
#define VPIDR               4, c0, c0, 0
#define VMPIDR              4, c0, c0, 5
#define HCR                 4, c1, c1, 0
#define HDCR                4, c1, c1, 1
#define HCPTR               4, c1, c1, 2
#define HSTR                4, c1, c1, 3
#define HVBAR               4, c12, c0, 0
#define ICC_HSRE            4, c12, c9, 5
#define ICH_HCR             4, c12, c11, 0

#define HDCR_HPMN           0x1F
#define ICC_HSRE_SRE        (1 << 0)
#define ICC_HSRE_ENABLE     (1 << 3)

// clang-format on
