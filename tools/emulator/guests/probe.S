@ A kernel that writes its entry state to a file and switches the machine off. See ../probe.hpp.
@ It works below the section table, so that the kernel's bytes and the table stay as they were.

#include "image_layout.h"
#include "tools/emulator/guests/semihosting.inc"

#define STATE_SIZE  (19 * 4)

    .text

function probe
    adr         lr, probe
    sub         sp, lr, #(SECTION_TABLE_SIZE + 0x100)
    stm         sp, {r0-r12, lr}

    mrs         r0, cpsr
    read_cp15   r1, SCTLR
    mov         r2, #0
    mov         r3, #0
    test_for_hyp_mode cpsr, r4
    bne         1f
    read_cp15   r2, HSCTLR
    read_cp15   r3, HVBAR
1:  ldr         r5, .Lwatched_address
    cmp         r5, #0
    ldrne       r5, [r5]
    add         r4, sp, #(14 * 4)
    stm         r4, {r0-r3, r5}

    add         r4, sp, #STATE_SIZE             @ The requests' parameter block.
    adr         r0, .Lname
    mov         r2, #OPEN_FOR_WRITING
    mov         r3, #(.Lname_end - .Lname)
    stm         r4, {r0, r2, r3}
    mov         r1, r4
    request     SYS_OPEN

    mov         r2, sp
    mov         r3, #STATE_SIZE
    stm         r4, {r0, r2, r3}
    mov         r1, r4
    request     SYS_WRITE

    ldr         r1, =EXIT_SUCCESS_REASON
    request     SYS_EXIT
    .ltorg
end probe

.Lname:
    .ascii      "entry_state"
.Lname_end:
    .byte       0
    .balign     4
.Lwatched_address:                              @ The last word; filled in by the host.
    .word       0
