// A copy of the firmware's TPM event log, which itself does not outlive boot services.
#pragma once

#include <cstdint>

#include "address.hpp"
#include "uefi/base.hpp"

constexpr EFI_GUID DORVU_EVENT_LOG_CONFIG_TABLE_GUID{
    0xB7799CB0, 0xECA2, 0x4943, {0x96, 0x67, 0x1F, 0xAE, 0x07, 0xB7, 0x47, 0xFA}};

// The log begins directly after log_format, so this structure's padding ends up behind the log.
struct event_log_record {
  std::uint32_t log_size;
  std::uint32_t final_events_bytes;  // How much of the final-events table the log already holds.
  std::uint8_t log_format;

  std::uint8_t* log() { return &log_format + 1; }
};
static_assert(sizeof(event_log_record) == 12);

void publish_tpm_event_log();

// The size of a TCG_PCR_EVENT2, by the digest sizes that the log's first entry announces; 0 if it
// cannot be measured.
std::uint32_t crypto_agile_event_size(Address event, Address first_entry);
