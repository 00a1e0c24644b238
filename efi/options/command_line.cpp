#include "efi/options/command_line.hpp"

#include "efi/firmware/console.hpp"
#include "efi/text/characters.hpp"
#include "efi/text/format.hpp"
#include "efi/text/unicode.hpp"

namespace {

// The UTF-8 size of the part that we keep.
std::uint32_t measure(std::u16string_view options) {
  std::uint32_t bytes = 0;
  std::uint32_t cut_point = 0;
  bool quoted = false;

  for (std::size_t i = 0; i < options.size(); ++i) {
    char32_t character = options[i];
    if (character == 0 || character == '\n') break;
    if (is_high_surrogate(character)) {
      if (i + 1 == options.size()) break;
      if (is_low_surrogate(options[i + 1])) character = join_surrogates(character, options[++i]);
    }

    const std::uint32_t length = utf8_length(character);
    if (character == '"') quoted = !quoted;
    if (!quoted && length == 1 && is_blank(static_cast<char>(character))) cut_point = bytes;

    bytes += length;
    if (bytes > longest_command_line) {
      log_message(LEVEL_ERROR "ERROR: Command line is too long: truncated to %d bytes\n",
                  cut_point);
      return cut_point;
    }
  }
  return bytes;
}

}  // namespace

PoolBlock<char> build_command_line(const EFI_LOADED_IMAGE_PROTOCOL& image, std::int32_t& size) {
  const std::u16string_view options = load_options_text(image.LoadOptions, image.LoadOptionsSize);
  const std::uint32_t bytes = measure(options);

  PoolBlock<char> command_line;
  if (!failed(command_line.allocate(bytes + 1))) {
    format_text(command_line.get(), bytes + 1, "%.*ls", bytes, options.data());
    size = static_cast<std::int32_t>(bytes + 1);
  }
  return command_line;
}
