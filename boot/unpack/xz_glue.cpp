// Runs the XZ decoder once over a whole stream. The output is also its dictionary.
#include "boot/unpack/xz_glue.hpp"

#include <xz.h>

#include "boot/unpack/arena.hpp"

namespace {

constexpr std::int32_t stand_in_input_size = 4096;

const char* message_for(xz_ret failure) {
  switch (failure) {
    case XZ_MEM_ERROR: return "XZ decompressor ran out of memory";
    case XZ_FORMAT_ERROR: return "Input is not in the XZ format (wrong magic bytes)";
    case XZ_OPTIONS_ERROR:
      return "Input was encoded with settings that are not supported by this XZ decoder";
    case XZ_DATA_ERROR:
    case XZ_BUF_ERROR: return "XZ-compressed data is corrupt";
    default: return "Bug in the XZ decompressor";
  }
}

xz_ret run(xz_dec* decoder, xz_buf buffers) {
  if (buffers.in == nullptr) {
    buffers.in = static_cast<const std::uint8_t*>(arena_alloc(stand_in_input_size));
    if (buffers.in == nullptr) return XZ_MEM_ERROR;
    // Nothing fills the block, so the decoder sees a stream that is cut short.
    buffers.in_size = 0;
  }
  return xz_dec_run(decoder, &buffers);
}

xz_ret decode(const xz_buf& buffers) {
  xz_crc32_init();
  xz_dec* decoder = xz_dec_init(XZ_SINGLE, 0);
  if (decoder == nullptr) return XZ_MEM_ERROR;
  const xz_ret result = run(decoder, buffers);
  xz_dec_end(decoder);
  return result;
}

}  // namespace

std::int32_t xz_unpack_buffer(const std::uint8_t* input, std::uint32_t input_size,
                              std::uint8_t* output, std::uint32_t capacity,
                              FailureCallback on_failure) {
  const xz_ret result =
      decode({.in = input, .in_size = input_size, .out = output, .out_size = capacity});
  if (result == XZ_STREAM_END) return 0;
  on_failure(message_for(result));
  return -1;
}
