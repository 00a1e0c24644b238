/*
 * Runs publish_tpm_event_log against a fake TPM whose log is assembled byte by byte, and compares
 * the published table with the expected record as a whole. Small builders produce entries in the
 * older and the newer format, and damaged variants differ from a sound entry in a single byte. A
 * Firmware must exist before the TPM is set up and before publishing, because the result is read
 * back from the current one. The TPM is declared after it and so is destroyed first.
 */
#include "efi/tables/event_log.hpp"

#include "tests/host/firmware/devices.hpp"

namespace {

constexpr auto format1 = EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2;
constexpr auto format2 = EFI_TCG2_EVENT_LOG_FORMAT_TCG_2;
constexpr std::uint16_t sha1 = 4;
constexpr std::uint16_t sha256 = 11;

// PCR index, type, a zero 20-byte digest and the data size make a 32-byte header, so ten bytes of
// data give an entry of 42.
Bytes sha1_event(std::uint32_t type, const Bytes& data) {
  return le32(0) + le32(type) + Bytes(20) + le32(static_cast<std::uint32_t>(data.size())) + data;
}

// Of odd length, so that what follows is not aligned.
const Bytes first_entry =
    sha1_event(3, bytes_of("Spec ID Event03") + Bytes(9) + le32(2) + le16(sha1) + le16(20) +
                      le16(sha256) + le16(32) + Bytes(1));

// Without its data: 72 bytes.
Bytes event_head(std::uint32_t type, std::uint32_t data_size, std::uint16_t first_digest = sha256) {
  // The digest count sits at offset 8, after the PCR index and the type. The first digest is 32
  // bytes long whatever its algorithm id says.
  return le32(7) + le32(type) + le32(2) + le16(first_digest) + Bytes(32, 0xD2) + le16(sha1) +
         Bytes(20, 0xD1) + le32(data_size);
}

// 72 + 5 = 77 bytes, the unit in which the final events are counted below.
const Bytes event = event_head(13, 5) + bytes_of("hello");

// Takes its own copy, so the shared constants stay intact for the other rows.
Bytes changed(Bytes bytes, std::size_t offset, std::uint8_t value) {
  bytes.at(offset) = value;
  return bytes;
}

// Nine bytes of header come before the log and three zero bytes after it, so even an empty log
// gives a table of 12 bytes.
Bytes record(std::uint8_t format, const Bytes& log, std::uint32_t final_events_bytes = 0) {
  return le32(static_cast<std::uint32_t>(log.size())) + le32(final_events_bytes) + Bytes{format} +
         log + Bytes(3);
}

Bytes publish() {
  publish_tpm_event_log();
  EXPECT_NO_LEAKS(Firmware::current());
  return Firmware::current().table_contents(DORVU_EVENT_LOG_CONFIG_TABLE_GUID);
}

TEST(EventLog, ALastEntryThatCannotBeMeasuredIsLeftOut) {
  // In first_entry, offset 0 is the PCR index, 4 the type, 27 the last digest byte, 47 the end of
  // the signature and 56 the algorithm count. The size that wraps is 72 + 0xFFFFFFF0, which is 56
  // in 32 bits and would pass for a short entry.
  const std::tuple<const char*, Bytes, Bytes, bool> cases[] = {
      {"sound", first_entry + event, event, true},
      {"type 0 with data", first_entry, event_head(0, 1) + Bytes{9}, true},
      {"type 0 without", first_entry, event_head(0, 0), false},
      {"unknown algorithm", first_entry, event_head(13, 0, 12), false},
      {"size that wraps", first_entry, event_head(13, 0xFFFFFFF0), false},
      {"digest count", first_entry, changed(event, 8, 1), false},
      {"PCR index", changed(first_entry, 0, 1), event, false},
      {"event type", changed(first_entry, 4, 4), event, false},
      {"digest", changed(first_entry, 27, 1), event, false},
      {"signature", changed(first_entry, 47, ' '), event, false},
      {"no algorithms", changed(first_entry, 56, 0), changed(event, 8, 0), false},
  };
  for (const auto& [what, earlier, last, is_copied] : cases) {
    const Firmware firmware;
    const FakeTpm tpm{format2, earlier, last};
    EXPECT_EQ(publish(), record(2, is_copied ? earlier + last : earlier)) << what;
  }
}

TEST(EventLog, TheOlderFormatHasNoFinalEvents) {
  Firmware firmware;
  // No TPM exists yet, so there is no table to read.
  EXPECT_EQ(publish(), Bytes{});
  const Bytes entry = sha1_event(13, bytes_of("0123456789"));
  const FakeTpm tpm{format1, first_entry, entry};
  // Holds one sound event, yet the record must count 0 bytes of final events for this format.
  firmware.add_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID, Bytes(8) + le32(1) + le32(0) + event);
  EXPECT_EQ(publish(), record(1, first_entry + entry));
}

TEST(EventLog, AnEmptyLogIsPublishedToo) {
  const Firmware firmware;
  FakeTpm tpm{format2, first_entry, event};
  // The log has a first entry but no last one, which means that it is empty.
  tpm.last = 0;
  EXPECT_EQ(publish(), record(2, {}));
}

TEST(EventLog, CountsTheFinalEventsUpToTheFirstThatCannotBeMeasured) {
  // The count is 64 bits, written as two halves. Two of three events give 2 * 77 = 154, and an
  // event that cannot be measured stops the sum at 77 although the count says 3. Counts of 2^32
  // and 2^31 give 0 even with a sound event in place.
  const std::tuple<Bytes, Bytes, std::uint32_t> cases[] = {
      {le32(2) + le32(0), event + event + event, 154},
      {le32(3) + le32(0), event + event_head(0, 0) + event, 77},
      {le32(0) + le32(1), event, 0},
      {le32(1U << 31) + le32(0), event, 0},
  };
  for (const auto& [count, events, size] : cases) {
    Firmware firmware;
    const FakeTpm tpm{format2, first_entry, event};
    firmware.add_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID, Bytes(8) + count + events);
    EXPECT_EQ(publish(), record(2, first_entry + event, size));
  }
}

TEST(EventLog, AnImpossibleLogIsTreatedAsAFailedAllocation) {
  for (const bool ends_before_it_begins : {false, true}) {
    Firmware firmware;
    // The data size is at offset 28 of this 32-byte header: 32 + 0xFFFFFFE0 is exactly 2^32, which
    // wraps to 0 in 32 bits.
    FakeTpm tpm{format1, first_entry, Bytes(28) + le32(ends_before_it_begins ? 0 : 0xFFFFFFE0)};
    if (ends_before_it_begins) std::swap(tpm.first, tpm.last);
    EXPECT_EQ(publish(), Bytes{});
    EXPECT_EQ(firmware.console(), error("Unable to allocate memory for event log"));
  }
}

}  // namespace
