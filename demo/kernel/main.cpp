// A kernel that only shows what it was given, on the serial port of QEMU's virt machine.
#include <libfdt.h>

#include <algorithm>
#include <string_view>

#include "arm/registers.h"
#include "efi/firmware/processor.hpp"
#include "efi/text/format.hpp"
#include "hand_over.hpp"

namespace {

constexpr Address uart_data_register = 0x09000000;

void print(const char* format, ...) {
  char line[160];
  va_list arguments;
  va_start(arguments, format);
  format_text_v(line, sizeof line, format, arguments);
  va_end(arguments);

  volatile char& uart = *pointer_to<volatile char>(uart_data_register);
  for (const char character : std::string_view{line}) {
    if (character == '\n') uart = '\r';
    uart = character;
  }
}

const char* name_of_mode(std::uint32_t mode) {
  if (mode == PSR_MODE_HYP) return "HYP";
  return mode == PSR_MODE_SVC ? "Supervisor" : "unexpected";
}

void show_processor_state() {
  const std::uint32_t status = read_cpsr();
  const std::uint32_t mode = status & PSR_MODE_MASK;
  const auto mask = [status](std::uint32_t bit) { return status & bit ? "masked" : "open"; };
  print("  %s mode, IRQ %s, FIQ %s\n", name_of_mode(mode), mask(PSR_I), mask(PSR_F));

  const std::uint32_t control = mode == PSR_MODE_HYP ? read_hsctlr() : read_sctlr();
  const auto state = [control](std::uint32_t bit) { return control & bit ? "on" : "off"; };
  print("  MMU %s, data cache %s, instruction cache %s\n", state(SCTLR_M), state(SCTLR_C),
        state(SCTLR_I));
}

bool is_text(std::string_view value) {
  if (value.size() < 2 || value.back() != '\0') return false;
  return std::all_of(value.begin(), value.end() - 1, [](char c) { return c >= ' ' && c <= '~'; });
}

void show_property(const char* name, std::string_view value) {
  print("    %-26s", name);
  if (is_text(value)) return print("\"%s\"\n", value.data());
  if (value.size() > sizeof(std::uint64_t)) return print("(%u bytes)\n", value.size());

  std::uint64_t number = 0;
  for (const char byte : value) number = number << 8 | static_cast<std::uint8_t>(byte);
  print("%#llx\n", number);
}

void show_chosen(const void* tree) {
  print("  /chosen\n");
  int property = 0;
  fdt_for_each_property_offset(property, tree, fdt_path_offset(tree, "/chosen")) {
    const char* name = nullptr;
    int size = 0;
    const void* value = fdt_getprop_by_offset(tree, property, &name, &size);
    show_property(name, {static_cast<const char*>(value), static_cast<std::size_t>(size)});
  }
}

}  // namespace

extern "C" void demo_main(kernel_entry_registers registers, Address entry) {
  print("Demo kernel entered at 0x%08x\n", entry);
  print("  r0 = 0x%x, r1 = 0x%x, r2 = 0x%x\n", registers.zero, registers.machine_number,
        registers.tree);
  show_processor_state();
  if (const void* tree = pointer_to(registers.tree); fdt_check_header(tree) == 0) show_chosen(tree);
  print("Demo kernel done\n");
}
