// The TPM's event log, as the TCG EFI Protocol Specification offers it.
#pragma once

#include "uefi/base.hpp"

constexpr EFI_GUID EFI_TCG2_PROTOCOL_GUID{
    0x607F766C, 0x7455, 0x42BE, {0x93, 0x0B, 0xE4, 0xD7, 0x6D, 0xB2, 0x72, 0x0F}};
constexpr EFI_GUID EFI_TCG2_FINAL_EVENTS_TABLE_GUID{
    0x1E2ED096, 0x30E2, 0x4254, {0xBD, 0x89, 0x86, 0x3B, 0xBE, 0xF8, 0x23, 0x25}};

enum EFI_TCG2_EVENT_LOG_FORMAT : std::uint32_t {
  EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 = 1,
  EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 = 2,
};

struct EFI_TCG2_PROTOCOL {
  static constexpr const EFI_GUID& guid = EFI_TCG2_PROTOCOL_GUID;
  void* GetCapability;
  EFI_STATUS (*GetEventLog)(EFI_TCG2_PROTOCOL*, EFI_TCG2_EVENT_LOG_FORMAT,
                            EFI_PHYSICAL_ADDRESS* first_entry, EFI_PHYSICAL_ADDRESS* last_entry,
                            BOOLEAN* truncated);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_TCG2_PROTOCOL, GetEventLog) == 4);

// The events follow, back to back.
struct EFI_TCG2_FINAL_EVENTS_TABLE {
  std::uint64_t Version;
  std::uint64_t NumberOfEvents;
};
static_assert(sizeof(EFI_TCG2_FINAL_EVENTS_TABLE) == 16);

// The log's entries, from the TCG PC Client Platform Firmware Profile Specification. They lie at
// any address, and each structure stops where its part of variable length begins.
constexpr std::uint32_t EV_NO_ACTION = 3;

struct [[gnu::packed]] TCG_PCR_EVENT {
  std::uint32_t pcrIndex;
  std::uint32_t eventType;
  std::uint8_t digest[20];
  std::uint32_t eventDataSize;
};
static_assert(sizeof(TCG_PCR_EVENT) == 32);

struct [[gnu::packed]] TCG_PCR_EVENT2 {
  std::uint32_t pcrIndex;
  std::uint32_t eventType;
  std::uint32_t digestCount;
};

struct [[gnu::packed]] TCG_EfiSpecIdEvent {
  char signature[16];
  std::uint8_t platformAndVersion[8];
  std::uint32_t numberOfAlgorithms;
};
static_assert(sizeof(TCG_EfiSpecIdEvent) == 28);

struct [[gnu::packed]] TCG_EfiSpecIdEventAlgorithmSize {
  std::uint16_t algorithmId;
  std::uint16_t digestSize;
};
