// A bounded wait for a key, so that the mode list can be read and a board without a keyboard boots.
#include "efi/graphics/key_wait.hpp"

#include <iterator>

#include "efi/firmware/services.hpp"

namespace {

// SetTimer counts in units of 100 nanoseconds.
constexpr std::uint64_t timer_units_per_microsecond = 10;

// Owns one timer event and closes it on every way out of the wait. It cannot be copied, since two
// owners would close the same event twice.
class Timer {
 public:
  Timer() = default;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() {
    if (event_ != nullptr) (void)boot_services().CloseEvent(event_);
  }

  EFI_STATUS start(std::uint32_t microseconds) {
    EFI_EVENT created = nullptr;
    const EFI_STATUS status = boot_services().CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &created);
    if (failed(status)) return status;
    // Stored before the timer is set, so the destructor closes the event even if SetTimer fails.
    event_ = created;
    return boot_services().SetTimer(event_, TimerRelative,
                                    microseconds * timer_units_per_microsecond);
  }

  [[nodiscard]] EFI_EVENT event() const { return event_; }

 private:
  EFI_EVENT event_ = nullptr;
};

}  // namespace

EFI_STATUS wait_for_key_or_timeout(std::uint32_t microseconds, EFI_INPUT_KEY* key) {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* input = saved_system_table->ConIn;
  if (input == nullptr) return EFI_UNSUPPORTED;

  Timer timer;
  if (auto status = timer.start(microseconds); failed(status)) return status;

  // The key comes first because the index decides the result below. WaitForEvent checks the events
  // in order, so a key wins if the time has run out as well.
  const EFI_EVENT events[] = {input->WaitForKey, timer.event()};
  UINTN index = 0;
  if (auto status = boot_services().WaitForEvent(std::size(events), events, &index);
      failed(status)) {
    return status;
  }
  return index == 0 ? input->ReadKeyStroke(input, key) : EFI_TIMEOUT;
}
