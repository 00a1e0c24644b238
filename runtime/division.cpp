/*
 * Divides 32-bit integers by shifting and subtracting, without `/` or `%`, which could turn into
 * calls back to these very functions. The signed entry points divide the magnitudes through the
 * unsigned routine and then restore the signs. A zero divisor is reported before the loop starts.
 */
#include "runtime/division.hpp"

#include "fatal_reports.hpp"

namespace {

struct Division {
  std::uint32_t quotient;
  std::uint32_t remainder;

  [[nodiscard]] std::uint64_t in_registers() const {
    return std::uint64_t{remainder} << 32 | quotient;
  }
};

Division divide_unsigned(std::uint32_t dividend, std::uint32_t divisor) {
  if (divisor == 0) report_divide_by_zero();
  Division result{.quotient = 0, .remainder = dividend};
  for (int bit = 31; bit >= 0; --bit) {
    // Shifting the remainder down, not the divisor up, avoids overflow: once the test holds,
    // `divisor << bit` is at most the remainder. For 7 / 2, bit 1 leaves 3 and bit 0 leaves 1, so
    // the quotient is 3.
    if (result.remainder >> bit >= divisor) {
      result.remainder -= divisor << bit;
      result.quotient |= 1U << bit;
    }
  }
  return result;
}

// Unsigned negation wraps, so INT32_MIN has the magnitude 0x80000000 without signed overflow.
std::uint32_t negated_if(bool negate, std::uint32_t value) { return negate ? 0 - value : value; }

std::uint32_t magnitude(std::int32_t value) {
  return negated_if(value < 0, static_cast<std::uint32_t>(value));
}

// Rounds towards zero, so the remainder has the dividend's sign.
Division divide_signed(std::int32_t dividend, std::int32_t divisor) {
  const Division result = divide_unsigned(magnitude(dividend), magnitude(divisor));
  // -7 / 2 gives 3 and 1 as magnitudes, hence -3 and -1.
  return {.quotient = negated_if((dividend < 0) != (divisor < 0), result.quotient),
          .remainder = negated_if(dividend < 0, result.remainder)};
}

}  // namespace

std::uint32_t __aeabi_uidiv(std::uint32_t dividend, std::uint32_t divisor) {
  return divide_unsigned(dividend, divisor).quotient;
}

std::int32_t __aeabi_idiv(std::int32_t dividend, std::int32_t divisor) {
  return static_cast<std::int32_t>(divide_signed(dividend, divisor).quotient);
}

std::uint64_t __aeabi_uidivmod(std::uint32_t dividend, std::uint32_t divisor) {
  return divide_unsigned(dividend, divisor).in_registers();
}

std::uint64_t __aeabi_idivmod(std::int32_t dividend, std::int32_t divisor) {
  return divide_signed(dividend, divisor).in_registers();
}
