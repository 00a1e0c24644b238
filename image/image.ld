/* The file, the memory that follows it, and the placement rules that the code relies on.
   tools/image/check_image.cpp checks what a linker cannot see: who refers to what. */

#include "image_layout.h"

ENTRY(image_start)

SECTIONS {
  .header 0 : { KEEP(*(.header)) }

  .text : {
    *(.text.entry)

    /* One stretch, which a UEFI start cleans as a whole because it runs as the caches go off. */
    *(.text.cache_table)
    *(.text.cache_disable)
    *(.text.cache_clean)
    cache_clean_end = .;
    *(.text.hand_over)

    *(.text.cache_enable)
    *(.text.hyp_stub)

    /* The only code that may use the GOT and the zero-initialised area. */
    unpack_code_start = .;
    *libunpack.a:(.text .text.*)
    decoder_code_start = .;
    *libdecoder.a:(.text .text.*)
    unpack_code_end = .;

    /* The only compiled code that need not run on ARMv4. */
    stub_code_start = .;
    *libefi.a:(.text .text.*)
    stub_code_end = .;

    *(.text .text.*)
  }

  .header_extension : { *(.header_extension) }
  .rodata : { *(.rodata .rodata.*) }
  .payload : { *(.payload) }

  .data ALIGN(PE_SECTION_ALIGNMENT) : {
    data_start = .;
    GOT = .;
    *(.got)
    GOT_end = .;
    *(.got.plt)  /* Three words that the linker insists on and nothing reads. */
    *(.data .data.*)
    . = ALIGN(DATA_FILE_SIZE);
    image_end = .;
  }

  .zero_init_area (NOLOAD) : {
    zero_init_area = .;
    *(.bss.arena_end)
    *(.bss.arena_start)
    *(.bss.crc32_table)
    *(.bss.arena_live_count)
    *(.bss.arena_next)
    *(.bss .bss.* COMMON)
    . = ALIGN(8);
    zero_init_area_end = .;
  }

  .stack (NOLOAD) : {
    decompressor_stack = .;
    . += STACK_SIZE;
    stack_top = .;
    allocation_arena = .;
    . += ARENA_SIZE;
    allocation_arena_end = .;
  }

  .constructors : { KEEP(*(.preinit_array* .init_array* .fini_array* .ctors* .dtors*)) }
  /DISCARD/ : { *(.ARM.exidx* .ARM.extab*) }
}

/* The PE sections. The second reaches to the arena's end, so that firmware sets all of it aside. */
pe_text_size = ABSOLUTE(data_start) - HEADER_PAGE_SIZE;
pe_data_virtual_size = ALIGN(ABSOLUTE(allocation_arena_end) - ABSOLUTE(data_start), PE_FILE_ALIGNMENT);
pe_image_size = ABSOLUTE(data_start) + pe_data_virtual_size;

ASSERT(boot_image_header == 0x24 && boot_entry == HEADER_PAGE_SIZE,
       "boot loaders expect the header at 0x24 and the entry sequence directly after its page")
ASSERT(header_extension_table == ADDR(.text) + SIZEOF(.text) && header_extension_table % 4 == 0,
       "the extension table must follow the code, word-aligned for the boot loaders that read it")
ASSERT(kernel_payload_end - decompressed_size_word == SIZE_WORD_BYTES,
       "the driver takes the payload's last four bytes for the kernel's size")
ASSERT(image_end - data_start == DATA_FILE_SIZE,
       ".data has outgrown the 0x200 bytes that its PE section header has firmware load")
ASSERT(data_start == ADDR(.data) && zero_init_area == image_end &&
       allocation_arena_end == image_end + SIZEOF(.zero_init_area) + STACK_SIZE + ARENA_SIZE &&
       ADDR(.data) - kernel_payload_end < PE_SECTION_ALIGNMENT,
       "a stray section lies between the payload, .data, the zero-initialised area and the stack")
ASSERT(stack_top % 8 == 0, "compiled code needs an 8-aligned stack")
ASSERT(SIZEOF(.constructors) == 0, "nothing runs constructors or destructors of static objects")

ASSERT(hyp_mode_vector_table % HYP_VECTOR_ALIGNMENT == 0 &&
       kernel_entry_hyp_vectors % HYP_VECTOR_ALIGNMENT == 0 &&
       RELOCATION_BLOCK_SIZE % HYP_VECTOR_ALIGNMENT == 0,
       "HVBAR drops the low five bits of a vector table's address")
ASSERT(prepare_and_decompress < hyp_mode_vector_table && prepare_and_decompress < cpu_cache_dispatch,
       "the kernel may overwrite the HYP vectors or the hand-over: they lie below prepare_and_decompress")
ASSERT(cpu_cache_dispatch < cpu_cache_table && cpu_cache_table < mmu7_disable &&
       mmu7_disable < mmu7_clean && cache_clean_end <= kernel_entry_hyp_vectors &&
       kernel_entry_hyp_vectors < jump_to_kernel && jump_to_kernel < hyp_disable_mmu_and_jump &&
       hyp_disable_mmu_and_jump < uefi_decompress_entry && uefi_decompress_entry < stack_top_word,
       "a UEFI start cleans from cpu_cache_dispatch to stack_top_word and would miss some of the hand-over")
ASSERT(flush_cache_range < cache_clean_end &&
       cache_clean_end <= prepare_and_decompress + RELOCATION_GAP - RELOCATION_ALIGNMENT,
       "a relocation could overwrite the cache-clean code that it then calls: it ends beyond the gap")
