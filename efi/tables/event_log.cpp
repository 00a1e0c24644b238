#include "efi/tables/event_log.hpp"

#include <cstring>
#include <optional>
#include <span>

#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"
#include "efi/memory/pool.hpp"
#include "uefi/tcg2.hpp"
#include "unaligned.hpp"

namespace {

struct FirmwareLog {
  EFI_TCG2_EVENT_LOG_FORMAT format;
  Address first_entry;
  std::optional<Address> last_entry;  // None in an empty log.
};

using Algorithms = std::span<const TCG_EfiSpecIdEventAlgorithmSize>;

// Empty unless the entry is a Spec ID event.
Algorithms algorithms_announced_by(Address first_entry) {
  constexpr char signature[] = "Spec ID Event03";
  const auto* entry = pointer_to<const TCG_PCR_EVENT>(first_entry);
  if (entry->pcrIndex != 0 || entry->eventType != EV_NO_ACTION) return {};
  for (const std::uint8_t byte : entry->digest) {
    if (byte != 0) return {};
  }

  const auto* spec_id = reinterpret_cast<const TCG_EfiSpecIdEvent*>(entry + 1);
  if (std::memcmp(spec_id->signature, signature, sizeof signature) != 0) return {};
  return {reinterpret_cast<Algorithms::pointer>(spec_id + 1), spec_id->numberOfAlgorithms};
}

std::optional<std::uint16_t> digest_size(Algorithms algorithms, std::uint16_t id) {
  for (const auto& algorithm : algorithms) {
    if (algorithm.algorithmId == id) return algorithm.digestSize;
  }
  return std::nullopt;
}

// Walks over the fields of an event, and notices when they run off the top of memory.
class EventCursor {
 public:
  explicit EventCursor(Address position) : position_{position} {}

  // The field that was stepped over, or null.
  const std::uint8_t* take(std::uint32_t size) {
    if (size > highest_address - position_) return nullptr;
    return pointer_to<const std::uint8_t>(std::exchange(position_, position_ + size));
  }

  [[nodiscard]] Address position() const { return position_; }

 private:
  Address position_;
};

std::optional<FirmwareLog> find_log() {
  EFI_TCG2_PROTOCOL* tcg2 = nullptr;
  if (failed(locate_protocol(tcg2))) return std::nullopt;

  EFI_PHYSICAL_ADDRESS first = 0;
  EFI_PHYSICAL_ADDRESS last = 0;
  BOOLEAN truncated = 0;
  for (const auto format : {EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2}) {
    if (failed(tcg2->GetEventLog(tcg2, format, &first, &last, &truncated)) || first == 0) continue;
    FirmwareLog log{.format = format, .first_entry = static_cast<Address>(first)};
    if (last != 0) log.last_entry = static_cast<Address>(last);
    return log;
  }
  return std::nullopt;
}

// Nothing for a log that cannot be: one that ends before it begins, or beyond 4 GiB.
std::optional<std::uint32_t> measure_log(const FirmwareLog& log) {
  if (!log.last_entry) return 0;
  const Address last = *log.last_entry;
  if (last < log.first_entry) return std::nullopt;

  std::uint64_t end = last;
  if (log.format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2) {
    end += crypto_agile_event_size(last, log.first_entry);
  } else {
    end += sizeof(TCG_PCR_EVENT);
    end += pointer_to<const TCG_PCR_EVENT>(last)->eventDataSize;
  }
  const std::uint64_t size = end - log.first_entry;
  if (end > highest_address || size + sizeof(event_log_record) > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(size);
}

std::uint32_t measure_final_events(const FirmwareLog& log) {
  if (log.format != EFI_TCG2_EVENT_LOG_FORMAT_TCG_2) return 0;
  const auto* table = static_cast<const EFI_TCG2_FINAL_EVENTS_TABLE*>(
      lookup_configuration_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID));
  if (table == nullptr) return 0;

  std::uint32_t bytes = 0;
  for (auto left = static_cast<std::int32_t>(table->NumberOfEvents); left > 0; --left) {
    const std::uint32_t size =
        crypto_agile_event_size(address_of(table + 1) + bytes, log.first_entry);
    if (size == 0) break;
    bytes += size;
  }
  return bytes;
}

}  // namespace

std::uint32_t crypto_agile_event_size(Address event, Address first_entry) {
  const Algorithms algorithms = algorithms_announced_by(first_entry);
  EventCursor cursor{event};
  const auto* header = reinterpret_cast<const TCG_PCR_EVENT2*>(cursor.take(sizeof(TCG_PCR_EVENT2)));
  if (algorithms.empty() || header == nullptr || header->digestCount != algorithms.size()) return 0;

  for (std::size_t digest = 0; digest < algorithms.size(); ++digest) {
    const std::uint8_t* id = cursor.take(sizeof(std::uint16_t));
    if (id == nullptr) return 0;
    const auto size = digest_size(algorithms, load_le16(id));
    if (!size || cursor.take(*size) == nullptr) return 0;
  }

  const std::uint8_t* size_field = cursor.take(sizeof(std::uint32_t));
  if (size_field == nullptr) return 0;
  const std::uint32_t data_size = load_le32(size_field);
  if (cursor.take(data_size) == nullptr || (header->eventType == 0 && data_size == 0)) return 0;
  return cursor.position() - event;
}

void publish_tpm_event_log() {
  const std::optional<FirmwareLog> log = find_log();
  if (!log) return;

  const std::optional<std::uint32_t> log_size = measure_log(*log);
  const UINTN record_size = UINTN{sizeof(event_log_record)} + log_size.value_or(0);
  PoolBlock<event_log_record> record;
  if (!log_size || failed(record.allocate(record_size))) {
    log_message(LEVEL_ERROR "ERROR: Unable to allocate memory for event log\n");
    return;
  }

  std::memset(record.get(), 0, record_size);
  record->log_size = *log_size;
  record->final_events_bytes = measure_final_events(*log);
  record->log_format = static_cast<std::uint8_t>(log->format);
  std::memcpy(record->log(), pointer_to(log->first_entry), *log_size);
  if (!failed(install_configuration_table(DORVU_EVENT_LOG_CONFIG_TABLE_GUID, record.get()))) {
    record.leave_to_kernel();
  }
}
