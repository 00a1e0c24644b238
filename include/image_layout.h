// The sizes and distances that the linker script, the assembly and C++ have to agree on.
#pragma once

// The file.
#define HEADER_PAGE_SIZE 0x1000
#define PE_SECTION_ALIGNMENT 0x1000
#define PE_FILE_ALIGNMENT 0x200
#define DATA_FILE_SIZE 0x200
#define SIZE_WORD_BYTES 4

// The memory that follows the file and its zero-initialised area.
#define STACK_SIZE 0x1000
#define ARENA_SIZE 0x10000

// The kernel lies at an offset from an aligned base, with the section table directly below it.
#define KERNEL_BASE_ALIGNMENT 0x200000
#define TEXT_OFFSET 0x8000
#define SECTION_TABLE_SIZE 0x4000

// An image that is in the kernel's way moves to the kernel's end plus the gap, rounded down.
#define RELOCATION_GAP 0x900
#define RELOCATION_ALIGNMENT 0x100
#define RELOCATION_BLOCK_SIZE 32

#define HYP_VECTOR_ALIGNMENT 32

// A row of cpu_cache_table: id_value, id_mask, then three instructions that are executed in place.
#define CACHE_ENABLE_SLOT 8
#define CACHE_DISABLE_SLOT 12
#define CACHE_CLEAN_SLOT 16
#define CACHE_ENTRY_SIZE 20

// Under UEFI the kernel lives in a reservation that begins a little way into its base.
#define UEFI_RESERVATION_OFFSET 0x3000
#define UEFI_RESERVATION_SIZE 0x2000000
#define UEFI_KERNEL_ROOM (UEFI_RESERVATION_OFFSET + UEFI_RESERVATION_SIZE - TEXT_OFFSET)
