@ See processor.hpp.

#include "arm/assembler.inc"

.macro cp15_reader name, encoding:vararg
function \name
    read_cp15   r0, \encoding
    return
end \name
.endm

    .text

function read_cpsr
    mrs         r0, cpsr
    return
end read_cpsr

    cp15_reader read_sctlr, SCTLR
    cp15_reader read_hsctlr, HSCTLR
    cp15_reader read_id_mmfr0, ID_MMFR0
