// Picks a graphics output, sets the mode that was asked for, and describes it for the kernel.
#pragma once

#include "efi/tables/framebuffer_info.hpp"

// Owns nothing if there is no usable output.
FramebufferTable prepare_graphics_output();

// `handle_buffer_size` is what a size query for `protocol` reported. A mode that cannot be had is
// reported, and is no failure.
EFI_STATUS configure_framebuffer(framebuffer_info* record, const EFI_GUID* protocol,
                                 UINTN handle_buffer_size);
