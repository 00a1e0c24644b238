#include "efi/options/options.hpp"

#include <cstring>

#include "efi/firmware/console.hpp"
#include "efi/memory/pool.hpp"
#include "efi/options/command_line.hpp"
#include "efi/options/graphics_request.hpp"
#include "efi/options/words.hpp"
#include "efi/text/characters.hpp"

bool flag_noinitrd = false;
bool flag_novamap = false;
bool flag_disable_pci_dma = false;
bool flag_nokaslr = true;
bool flag_nochunk = false;
bool flag_nosoftreserve = false;

namespace {

bool equals(const char* left, const char* right) { return std::strcmp(left, right) == 0; }

void apply_efi_list(const char* list) {
  flag_nochunk = option_list_contains(list, "nochunk");
  flag_novamap = option_list_contains(list, "novamap");
  flag_nosoftreserve = false;
  if (option_list_contains(list, "disable_early_pci_dma")) flag_disable_pci_dma = true;
  if (option_list_contains(list, "no_disable_early_pci_dma")) flag_disable_pci_dma = false;
  if (option_list_contains(list, "debug")) log_level_limit = debug_log_limit;
}

void apply_word(const char* parameter, const char* value) {
  if (equals(parameter, "nokaslr")) flag_nokaslr = true;
  if (equals(parameter, "quiet")) log_level_limit = quiet_log_limit;
  if (equals(parameter, "noinitrd")) flag_noinitrd = true;
  if (value == nullptr) return;
  if (equals(parameter, "efi")) apply_efi_list(value);
  if (equals(parameter, "video") && skip_prefix(value, "efifb:")) parse_efifb_options(value);
}

}  // namespace

EFI_STATUS apply_command_line_options(const char* command_line) {
  if (command_line == nullptr) return EFI_SUCCESS;

  // Splitting writes into the text, and the kernel is to get it whole.
  const auto length = static_cast<UINTN>(strnlen(command_line, longest_command_line));
  PoolBlock<char> copy;
  if (auto status = copy.allocate(length + 1); failed(status)) return status;
  std::memcpy(copy.get(), command_line, length);
  copy.get()[length] = '\0';

  for (char* cursor = skip_blanks(copy.get()); *cursor != '\0';) {
    const char* parameter = nullptr;
    const char* value = nullptr;
    cursor = split_next_word(cursor, parameter, value);
    if (value == nullptr && equals(parameter, "--")) break;
    apply_word(parameter, value);
  }
  return EFI_SUCCESS;
}

bool soft_reserve_allowed() { return !flag_nosoftreserve; }
