@ The first page serves three readers: the processor runs through it, a boot loader reads the
@ boot-image header, and UEFI firmware reads the MZ and PE/COFF headers. The image is linked at
@ address 0, so a symbol's value is at once its file offset and its PE virtual address.

#include "arm/assembler.inc"
#include "image_layout.h"

#define IMAGE_FILE_MACHINE_THUMB        0x01C2  /* What UEFI requires, for A32 code too. */
#define IMAGE_FILE_EXECUTABLE_IMAGE     0x0002
#define IMAGE_FILE_LINE_NUMS_STRIPPED   0x0004
#define IMAGE_FILE_32BIT_MACHINE        0x0100
#define IMAGE_FILE_DEBUG_STRIPPED       0x0200
#define IMAGE_SUBSYSTEM_EFI_APPLICATION 10
#define IMAGE_SCN_CNT_CODE              0x00000020
#define IMAGE_SCN_CNT_INITIALIZED_DATA  0x00000040
#define IMAGE_SCN_MEM_EXECUTE           0x20000000
#define IMAGE_SCN_MEM_READ              0x40000000
#define IMAGE_SCN_MEM_WRITE             0x80000000
#define PE32_MAGIC                      0x010B
#define DATA_DIRECTORY_COUNT            6       /* A signature needs the fifth. */

.macro section_header name, start, virtual_size, file_size, characteristics
    .ascii      "\name\0\0\0"                   @ Name
    .word       \virtual_size                   @ VirtualSize
    .word       \start                          @ VirtualAddress
    .word       \file_size                      @ SizeOfRawData
    .word       \start                          @ PointerToRawData
    .word       0, 0, 0                         @ No relocations, no line numbers
    .word       \characteristics                @ Characteristics
.endm

    .section .header, "ax"

function image_start
    eor         r5, r5, #0x4D000                @ Its first two bytes spell "MZ", ...
    eor         r5, r5, #0x4D000                @ ... and this undoes it.
    .rept 6
    mov         r0, r0
    .endr
    b           boot_entry
end image_start

object boot_image_header
    .word       0x016F2818                      @ header_magic
    .word       image_start
    .word       image_end
    .word       0x04030201                      @ endian_flag
    .word       0x45454545                      @ extension_magic
    .word       header_extension_table          @ extension_table_offset
    .word       .Lpe_signature                  @ e_lfanew
end boot_image_header

.Lpe_signature:
    .ascii      "PE\0\0"
    .short      IMAGE_FILE_MACHINE_THUMB        @ Machine
    .short      2                               @ NumberOfSections
    .word       0                               @ TimeDateStamp
    .word       0                               @ PointerToSymbolTable
    .word       0                               @ NumberOfSymbols
    .short      .Lsections - .Loptional_header  @ SizeOfOptionalHeader
    .short      IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_LINE_NUMS_STRIPPED | \
                IMAGE_FILE_32BIT_MACHINE | IMAGE_FILE_DEBUG_STRIPPED

.Loptional_header:
    .short      PE32_MAGIC                      @ Magic
    .byte       2, 20                           @ MajorLinkerVersion, MinorLinkerVersion
    .word       pe_text_size                    @ SizeOfCode
    .word       pe_data_virtual_size            @ SizeOfInitializedData
    .word       0                               @ SizeOfUninitializedData
    .word       uefi_boot_main                  @ AddressOfEntryPoint
    .word       HEADER_PAGE_SIZE                @ BaseOfCode
    .word       data_start                      @ BaseOfData
    .word       0                               @ ImageBase
    .word       PE_SECTION_ALIGNMENT            @ SectionAlignment
    .word       PE_FILE_ALIGNMENT               @ FileAlignment
    .short      0, 0                            @ Operating system version
    .short      1, 0                            @ Image version
    .short      0, 0                            @ Subsystem version
    .word       0                               @ Win32VersionValue
    .word       pe_image_size                   @ SizeOfImage
    .word       HEADER_PAGE_SIZE                @ SizeOfHeaders
    .word       0                               @ CheckSum
    .short      IMAGE_SUBSYSTEM_EFI_APPLICATION @ Subsystem
    .short      0                               @ DllCharacteristics
    .word       0, 0, 0, 0                      @ Stack and heap, reserved and committed
    .word       0                               @ LoaderFlags
    .word       DATA_DIRECTORY_COUNT            @ NumberOfRvaAndSizes
    .zero       8 * DATA_DIRECTORY_COUNT        @ No imports and no base relocations

.Lsections:
    section_header .text, HEADER_PAGE_SIZE, pe_text_size, pe_text_size, \
        (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ)
    section_header .data, data_start, pe_data_virtual_size, DATA_FILE_SIZE, \
        (IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE)

    armv7       nop                             @ Fill, read by nobody.
    armv7       nop
    .org        HEADER_PAGE_SIZE

@ Tells a boot loader how much memory a start needs, so that it can keep its own things clear.
    .section .header_extension, "a"
    .balign     4

object header_extension_table
size_info_entry:
    .word       (.Lend_of_list - size_info_entry) / 4   @ entry_words
    .ascii      "KLSZ"                          @ entry_tag
    .word       decompressed_size_word          @ size_word_offset
    .word       kernel_zero_init_size
    .word       TEXT_OFFSET                     @ text_offset
    .word       ARENA_SIZE                      @ arena_size
.Lend_of_list:
    .word       0
end header_extension_table
