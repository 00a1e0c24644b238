/*
 * Turns a buffer into an XZ stream with one liblzma call, through an optional branch filter and
 * then LZMA2, and throws if liblzma reports an error.
 */
#include "tools/image/xz_encoder.hpp"

#include <stdexcept>

#include "address.hpp"

Bytes xz_compress(std::span<const std::uint8_t> data, const XzSettings& settings) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
  options.dict_size = 32 * MiB;  // Costs the decoder nothing: its output is its dictionary.

  // Filters run in list order: LZMA2 must come last, and LZMA_VLI_UNKNOWN ends the list.
  std::vector<lzma_filter> filters;
  if (settings.branch_filter) filters.push_back({*settings.branch_filter, nullptr});
  filters.push_back({LZMA_FILTER_LZMA2, &options});
  filters.push_back({LZMA_VLI_UNKNOWN, nullptr});

  // The bound covers data that does not compress; resize then cuts the buffer to what was written.
  Bytes stream(lzma_stream_buffer_bound(data.size()));
  std::size_t size = 0;
  const lzma_ret result =
      lzma_stream_buffer_encode(filters.data(), settings.check, nullptr, data.data(), data.size(),
                                stream.data(), &size, stream.size());
  if (result != LZMA_OK) {
    throw std::runtime_error{"compression failed with liblzma error " + std::to_string(result)};
  }
  stream.resize(size);
  return stream;
}
