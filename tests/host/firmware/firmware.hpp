// One fake firmware for all host tests of the stub, with real function tables and real state. It is
// strict where firmware is lenient: what UEFI forbids fails the test.
#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <functional>
#include <optional>

#include "hand_over.hpp"
#include "tests/host/firmware/memory.hpp"
#include "tests/support/samples.hpp"
#include "uefi/loaded_image.hpp"
#include "uefi/system_table.hpp"

// What the stub prints for a levelled message.
inline std::string info(const std::string& text) { return "EFI stub: " + text + "\n"; }
inline std::string error(const std::string& text) { return info("ERROR: " + text); }

// While one exists it is the stub's firmware. Making one resets the stub's variables.
class Firmware {
 public:
  Firmware();
  Firmware(const Firmware&) = delete;
  Firmware& operator=(const Firmware&) = delete;

  static Firmware& current();

  // Setting the scene.

  struct Handle {
    std::vector<std::pair<EFI_GUID, void*>> protocols;
    bool disconnected = false;

    [[nodiscard]] std::optional<void*> find(const EFI_GUID& guid) const;
  };
  Handle& add_handle(const EFI_GUID& guid, void* interface);

  // Without a NUL, and with nothing readable behind them.
  void set_load_options(std::u16string_view text);

  void* add_table(const EFI_GUID& guid, const Bytes& contents, bool given_away = false);

  struct Variable {
    Bytes value;
    std::uint32_t attributes = 6;
  };
  std::map<std::u16string, Variable> variables;

  void fail(const std::string& service, EFI_STATUS status, std::size_t occurrence = 1);
  std::optional<std::size_t> failing_call;  // By its place in `calls`.

  // Runs within the first ExitBootServices, as an event would, and makes its key stale.
  std::function<void()> event_before_exit;

  FakeMemory memory;
  UINTN descriptor_size = 48;
  bool key_is_pressed = false;
  std::uint32_t cpsr = 0x60000153;
  std::uint32_t sctlr = 0x00C5187D;
  std::uint32_t hsctlr = 0x30C5183C;
  std::uint32_t id_mmfr0 = 0x10201105;
  static void set_kernel_size(std::uint32_t size);

  EFI_SYSTEM_TABLE* system_table;
  EFI_LOADED_IMAGE_PROTOCOL image{};
  Handle* image_handle = nullptr;

  // Running the stub. EFI_SUCCESS says that it reached the decompressor.
  EFI_STATUS boot();

  // Looking at the outcome.

  // Without carriage returns. Each call begins where the last one ended.
  std::string console();
  [[nodiscard]] void* table(const EFI_GUID& guid) const;
  [[nodiscard]] Bytes table_contents(const EFI_GUID& guid) const;
  [[nodiscard]] std::size_t count(const std::string& service) const;

  // What the stub still holds, apart from installed tables.
  [[nodiscard]] std::vector<std::string> leaks() const;

  std::vector<std::string> calls;
  std::vector<std::u16string> console_writes;
  std::optional<stub_handover_registers> handed_over;
  bool has_exited = false;
  Bytes map_at_exit;
  std::optional<std::vector<EFI_MEMORY_DESCRIPTOR>> virtual_map;
  std::uint64_t microseconds_waited = 0;

  // For the services themselves: notes the call, and returns the failure that it is to answer with.
  static EFI_STATUS enter(const std::string& service);
  int open_objects = 0;  // Files and events.

 private:
  void offer_memory_services();
  void offer_handle_services();
  void offer_device_and_table_services();
  void offer_exit_services();
  void offer_console_and_timer();
  EFI_STATUS install_table(const EFI_GUID& guid, void* table);

  EFI_BOOT_SERVICES boot_services_{};
  EFI_RUNTIME_SERVICES runtime_services_{};
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL output_{};
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL input_{};
  std::deque<Handle> handles_;
  std::vector<EFI_CONFIGURATION_TABLE> tables_;
  std::map<std::pair<std::string, std::size_t>, EFI_STATUS> failures_;
  std::size_t console_writes_read_ = 0;
  std::uint64_t timer_ = 0;
  void* last_map_ = nullptr;
  UINTN last_map_size_ = 0;
  bool half_shut_down_ = false;
};

#define EXPECT_NO_LEAKS(firmware) EXPECT_THAT((firmware).leaks(), testing::IsEmpty())
