#include "efi/tables/random_seed.hpp"

#include <cstring>

#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"
#include "efi/memory/pool.hpp"
#include "uefi/rng.hpp"

namespace {

constexpr std::uint32_t fresh_size = 32;
constexpr std::uint32_t largest_carried_size = 512;

// Volatile, or the compiler could drop stores to memory that is about to be freed.
void wipe(void* secret, std::uint32_t size) {
  auto* bytes = static_cast<volatile std::uint8_t*>(secret);
  for (std::uint32_t i = 0; i < size; ++i) bytes[i] = 0;
}

EFI_STATUS read_fresh_bytes(EFI_RNG_PROTOCOL* rng, std::uint8_t* bytes) {
  const EFI_STATUS status = rng->GetRNG(rng, &EFI_RNG_ALGORITHM_RAW, fresh_size, bytes);
  return status == EFI_UNSUPPORTED ? rng->GetRNG(rng, nullptr, fresh_size, bytes) : status;
}

EFI_STATUS install_record(EFI_RNG_PROTOCOL* rng, random_seed_record* earlier,
                          std::uint32_t carried_size) {
  const UINTN record_size = UINTN{sizeof(random_seed_record)} + fresh_size + carried_size;
  PoolBlock<random_seed_record> record;
  if (auto status = record.allocate(record_size, EfiACPIReclaimMemory); failed(status)) {
    return fail_with(status, LEVEL_WARNING "WARNING: Failed to allocate memory for RNG seed.\n");
  }

  EFI_STATUS status = read_fresh_bytes(rng, record->seed_bytes());
  if (!failed(status)) {
    record->seed_size = fresh_size + carried_size;
    if (carried_size != 0) {
      std::memcpy(record->seed_bytes() + fresh_size, earlier->seed_bytes(), carried_size);
    }
    status = install_configuration_table(DORVU_SEED_CONFIG_TABLE_GUID, record.get());
  }
  if (failed(status)) {
    wipe(record.get(), record_size);
    record.reset();
    return fail_with(status,
                     LEVEL_WARNING "WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL\n");
  }
  record.leave_to_kernel();
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS publish_random_seed() {
  EFI_RNG_PROTOCOL* rng = nullptr;
  if (auto status = locate_protocol(rng); failed(status)) return status;

  auto* earlier =
      static_cast<random_seed_record*>(lookup_configuration_table(DORVU_SEED_CONFIG_TABLE_GUID));
  const bool is_plausible = earlier != nullptr && earlier->seed_size <= largest_carried_size;
  const std::uint32_t carried_size = is_plausible ? earlier->seed_size : 0;

  if (auto status = install_record(rng, earlier, carried_size); failed(status)) {
    if (earlier != nullptr) {
      log_message(LEVEL_WARNING "WARNING: Retaining bootloader-supplied seed only");
    }
    return status;
  }

  if (carried_size != 0) {
    wipe(earlier->seed_bytes(), carried_size);
    free_pool(earlier);
  }
  return EFI_SUCCESS;
}

EFI_STATUS fetch_random_bytes(std::uint32_t count, std::uint8_t* bytes) {
  EFI_RNG_PROTOCOL* rng = nullptr;
  if (auto status = locate_protocol(rng); failed(status)) return status;
  return rng->GetRNG(rng, nullptr, count, bytes);
}
