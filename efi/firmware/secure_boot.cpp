// Whether Secure Boot is in force, by three firmware variables.
#include "efi/firmware/secure_boot.hpp"

#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"

namespace {

constexpr EFI_GUID MOK_VARIABLE_GUID{
    0x605DAB50, 0xE046, 0x4300, {0xAB, 0xB6, 0x3D, 0xD8, 0x10, 0xDD, 0x8B, 0x23}};

// The size offered is one byte, so a longer variable makes the call fail instead of writing past
// `value`.
EFI_STATUS read_byte_variable(const char16_t* name, const EFI_GUID& vendor, std::uint8_t& value,
                              std::uint32_t* attributes = nullptr) {
  UINTN size = sizeof value;
  return runtime_services().GetVariable(name, &vendor, attributes, &size, &value);
}

// Only a volatile variable was set during this boot; a stored one could have been planted.
bool owner_has_switched_validation_off() {
  std::uint8_t state = 0;
  std::uint32_t attributes = 0;
  return !failed(read_byte_variable(u"MokSBStateRT", MOK_VARIABLE_GUID, state, &attributes)) &&
         (attributes & EFI_VARIABLE_NON_VOLATILE) == 0 && state == 1;
}

}  // namespace

secure_boot_state read_secure_boot_state() {
  std::uint8_t secure_boot = 0;
  const EFI_STATUS status = read_byte_variable(u"SecureBoot", EFI_GLOBAL_VARIABLE, secure_boot);
  // A missing variable is a clear no, while any other failure leaves the question open and is
  // reported as unknown.
  if (status == EFI_NOT_FOUND) return secure_boot_state::disabled;
  if (failed(status)) {
    log_message(LEVEL_ERROR "ERROR: Could not determine UEFI Secure Boot status.\n");
    return secure_boot_state::unknown;
  }

  // Stays 0 if the read fails, so a missing SetupMode cannot turn the answer into disabled.
  std::uint8_t setup_mode = 0;
  (void)read_byte_variable(u"SetupMode", EFI_GLOBAL_VARIABLE, setup_mode);
  // In setup mode no platform key is enrolled, so signatures are not enforced. The owner's
  // variable comes last, and is read only if the firmware's own two say that validation is on.
  if (secure_boot == 0 || setup_mode == 1 || owner_has_switched_validation_off()) {
    return secure_boot_state::disabled;
  }

  log_message(LEVEL_INFO "UEFI Secure Boot is enabled.\n");
  return secure_boot_state::enabled;
}
