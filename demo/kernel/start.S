@ The demo kernel's first instructions. r0-r2 pass through to demo_main as they came.

#include "arm/assembler.inc"

    .text

function demo_start
    adr         r3, demo_start
    address_of  sp, stack_top
    bl          demo_main
1:  armv7       wfi
    b           1b
end demo_start

    .data
    .balign     8
    .zero       4096
stack_top:
