@ The smallest boot loader: enters a mode, loads three registers and jumps. See ../probe.hpp.
@ It lies at address 0, so every exception lands here instead of sliding through empty RAM.

#include "tools/emulator/guests/semihosting.inc"

    .text

function vectors
    b           reset
    b           trap
    b           debug_monitor
    .rept 5
    b           trap
    .endr
end vectors

.Lstart:                                        @ Filled in by the host.
    .word       0, 0, 0, 0, 0

function reset
    test_for_hyp_mode cpsr, r0
    bne         1f
    adr         r0, vectors
    write_cp15  r0, HVBAR
1:  adr         r5, .Lstart
    ldr         r3, [r5], #4
    ldm         r5, {r0-r2, r4}
    msr         cpsr_c, r4
    mov         pc, r3
end reset

@ Answers one request from User mode, by staying in Supervisor mode.
function debug_monitor
    ldr         sp, [lr, #-4]
    bic         sp, sp, #0xFF000000
    ldr         r1, =SEMIHOSTING_SVC
    cmp         sp, r1
    cmpeq       r0, #SYS_ENTER_SVC
    bne         trap
    return
end debug_monitor

function trap
    ldr         r1, =EXIT_FAILURE_REASON
    request     SYS_EXIT
end trap
