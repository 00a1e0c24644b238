SECTIONS {
  .text 0 : { *(.text) *(.text.*) *(.rodata .rodata.*) *(.data .data.*) }
  .unsupported : { *(.got .bss .bss.*) }
  /DISCARD/ : { *(.ARM.exidx*) }
}

ASSERT(SIZEOF(.unsupported) == 0, "nothing adjusts a GOT or clears memory for a flat binary")
