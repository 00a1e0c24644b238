// The words of the command line that the stub itself obeys. All others are the kernel's business.
#pragma once

#include "uefi/base.hpp"

extern bool flag_noinitrd;
extern bool flag_novamap;
extern bool flag_disable_pci_dma;

// Accepted, and without effect on a boot.
extern bool flag_nokaslr;
extern bool flag_nochunk;
extern bool flag_nosoftreserve;

// Sets the flags, log_level_limit and graphics_request. Fails only for lack of pool memory.
EFI_STATUS apply_command_line_options(const char* command_line);

bool soft_reserve_allowed();
