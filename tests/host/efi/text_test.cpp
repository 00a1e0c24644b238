// The formatter, the console and the number readers.
#include <array>
#include <climits>

#include "efi/firmware/console.hpp"
#include "efi/text/format.hpp"
#include "efi/text/numbers.hpp"
#include "tests/host/firmware/firmware.hpp"

namespace {

using namespace std::string_literals;

// The result takes its length from the formatter's answer, not from a terminator, so a NUL printed
// by %c survives. The answer may exceed what was stored, so use this only for texts shorter than
// the buffer.
template <typename... Values>
std::string formatted(const std::string& format, Values... values) {
  std::array<char, 100> buffer{};
  const std::int32_t length = format_text(buffer.data(), buffer.size(), format.c_str(), values...);
  return {buffer.data(), static_cast<std::size_t>(length)};
}

template <typename Value>
std::string by_the_host(const std::string& format, Value value) {
  std::array<char, 100> buffer{};
  std::snprintf(buffer.data(), buffer.size(), format.c_str(), value);
  return buffer.data();
}

// The modifiers hh and h cut the int first: 511 under %hhd is -1, and under %hhu it is 255. The
// int and long long cases are passed separately because a variadic argument must have the very
// type that its format names.
TEST(Format, NumbersAgreeWithTheHostsPrintf) {
  const long long values[] = {0,     1,         -1,        31,        511,       98304,    9999,
                              10000, INT32_MIN, 1LL << 32, 1LL << 48, LLONG_MAX, LLONG_MIN};
  for (const char* flags : {"", "-", "+", " ", "+ ", "0", "-0", "#", "#0"}) {
    for (const char* size : {"", "8", "26", ".", ".5", "9.3"}) {
      // The s makes this a std::string, so the loop doesn't run over the literal's terminator.
      for (const char conversion : "diuoxX"s) {
        for (const long long value : values) {
          const std::string field = "%"s + flags + size;
          // The mask catches values that become 0 only under hh, such as 98304, which is 0x18000.
          if (*flags == '#' && (value & 0xFF) == 0) continue;  // We differ for 0: see below.
          for (const char* modifier : {"hh", "h", ""}) {
            const std::string format = field + modifier + conversion;
            ASSERT_EQ(formatted(format, int(value)), by_the_host(format, int(value))) << format;
          }
          const std::string format = field + "ll" + conversion;
          ASSERT_EQ(formatted(format, value), by_the_host(format, value)) << format;
        }
      }
    }
  }
}

// Width and precision count bytes of UTF-8: the wide text takes 1+2+3+4+1 = 11, so %13ls adds two
// blanks. A character that doesn't fit whole is left out, and a lone high surrogate needs room for
// four bytes though its replacement takes three. "(null)" appears only if all six letters fit. A
// negative precision counts as none, and an unknown or unfinished conversion ends the output.
TEST(Format, HasItsOwnRulesForTheRest) {
  const char16_t* wide = u"A\u00E9\u20AC\U0001F600B";
  const char16_t lone_high[] = {0xD800, 'A', 0};
  const char* null = nullptr;
  const std::pair<std::string, std::string> cases[] = {
      {formatted("%#x|%#.0x|%#o|%#.0o", 0, 0, 0, 0), "0x0||0|0"},
      {formatted("%p|%#p|%012p|%.0p", 0x12AB, 1, 2, 0), "000012ab|0x00000001|000000000002|"},
      {formatted("%lu %lx", -3, 10), "4294967293 a"},
      {formatted("%*d|%.*d|%04.*d", -5, 42, -3, 7, -1, 8), "42   |7|0008"},
      {formatted("%s|%.5s|%.6ls|%-4.2s|", null, null, null, "abc"), "(null)||(null)|ab  |"},
      {formatted("%c|%lc|%lc|%03c", 0, 0, 0xD800, 'x'), "\0||\uFFFD|  x"s},
      {formatted("%13ls", wide), "  A\u00E9\u20AC\U0001F600B"},
      {formatted("%.2ls|%.9ls|%.10ls", wide, wide, wide),
       "A|A\u00E9\u20AC|A\u00E9\u20AC\U0001F600"},
      {formatted("%.3ls|%.4ls", lone_high, lone_high), "|\uFFFDA"},
      {formatted("100%% a%yb"), "100% a"},
      {formatted("a%5%x") + formatted("b%hld", 1) + formatted("c%"), "abc"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// The two units fill all three bytes of the precision. Looking for a terminator after that would
// read past the vector.
TEST(Format, ReadsNoUnitBeyondItsPrecision) {
  const std::vector<char16_t> unterminated{'a', 0xE9};
  EXPECT_EQ(formatted("%.*ls", 3, unterminated.data()), "a\u00E9");
}

// The answer is the full length, whatever was stored. With 6 bytes of room, the euro sign would
// leave none for the terminator, so it is dropped whole. A NUL follows the text and another goes
// in the last byte of the room; the byte between them keeps its '#'.
TEST(Format, StoresWhatFitsAndNeverHalfACharacter) {
  std::string buffer(7, '#');
  EXPECT_EQ(format_text(buffer.data(), 0, "%d", 123), 3);
  EXPECT_EQ(buffer, "#######");
  EXPECT_EQ(format_text(buffer.data(), 6, "%ls", u"A\u00E9\u20AC"), 6);
  EXPECT_EQ(buffer, "A\u00E9\0#\0#"s);
  EXPECT_EQ(format_text(buffer.data(), 4, "%-300d", 1), 300);
  EXPECT_EQ(buffer, "1  \0#\0#"s);
}

// A limit of 4 hides warnings and passes errors. "\001c" prints without the prefix, and "\0018" is
// no level, so it is shown as it stands. An octal escape ends after three digits, so the 'c' and
// the '8' are characters of their own.
TEST(Console, ShowsAMessageByItsLevel) {
  const struct {
    std::int32_t limit;
    const char* format;
    const char* shown;
  } cases[] = {
      {7, LEVEL_INFO "%d", "EFI stub: 5"},
      {7, LEVEL_DEBUG "%d", ""},
      {10, LEVEL_DEBUG "%d", "EFI stub: 5"},
      {4, LEVEL_WARNING "%d", ""},
      {4, LEVEL_ERROR "%d", "EFI stub: 5"},
      {4, "%d", "5"},
      {4, "\001c%d", "5"},
      {10, "\0018%d", "\00185"},
  };
  Firmware firmware;
  for (const auto& [limit, format, shown] : cases) {
    log_level_limit = limit;
    // The answer is zero exactly when the message was held back.
    EXPECT_EQ(log_message(format, 5) != 0, *shown != '\0');
    EXPECT_EQ(firmware.console(), shown);
  }
}

// 255 characters are the most that fit. One more gives -1, and the 255 that fit are still shown,
// with the mark after them.
TEST(Console, CutsALongMessage) {
  Firmware firmware;
  EXPECT_EQ(log_message("%255s", ""), 255);
  EXPECT_EQ(firmware.console(), std::string(255, ' '));
  EXPECT_EQ(log_message("%256s", ""), -1);
  EXPECT_EQ(firmware.console(), std::string(255, ' ') + "[Message truncated]\n");
}

// A piece goes out once it holds 126 units, so 253 letters make 126, 126 and 1. A newline takes
// two units and is never split: after 125 letters the piece grows to 127. Bytes that are not valid
// UTF-8, such as overlong forms, encoded surrogates or a cut sequence, each become one unit of the
// same value.
TEST(Console, WritesUtf16InPieces) {
  const std::u16string full(125, 'a');
  const std::pair<std::string, std::vector<std::u16string>> cases[] = {
      {"", {}},
      {"a\r\nb", {u"a\r\r\nb"}},
      {"\u00E9\u20AC\U0001F600", {u"\u00E9\u20AC\U0001F600"}},
      {"\xA0\xC3\x41\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82",
       {u"\xA0\xC3\x41\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82"}},
      {std::string(253, 'a'), {full + u"a", full + u"a", u"a"}},
      {std::string(125, 'a') + "\nb", {full + u"\r\n", u"b"}},
  };
  Firmware firmware;
  for (const auto& [text, writes] : cases) {
    console_write_utf8(text.c_str());
    EXPECT_EQ(std::exchange(firmware.console_writes, {}), writes);
  }

  // Without a console the message is still formatted and its length returned.
  firmware.system_table->ConOut = nullptr;
  EXPECT_EQ(log_message("unseen"), 6);
}

// The prefix picks the base: "0x1Fk" is 31 times 1024, and 010 is octal 8. Reading stops at the
// first digit that the base lacks, so "089" gives 0 and leaves "89". An x without a hex digit
// after it is not consumed.
TEST(Numbers, SizesTakeABaseAndASuffix) {
  const std::tuple<const char*, std::uint64_t, std::string> cases[] = {
      {"12,", 12, ","},       {"0x1Fk", 31 << 10, ""}, {"010Mb", 8 << 20, "b"},
      {"089", 0, "89"},       {"0xz", 0, "xz"},        {"3G", 3ULL << 30, ""},
      {"1t", 1ULL << 40, ""}, {"1P", 1ULL << 50, ""},  {"2e", 2ULL << 60, ""},
  };
  for (const auto& [text, value, rest] : cases) {
    const char* end = nullptr;
    EXPECT_EQ(parse_size_with_suffix(text, &end), value) << text;
    EXPECT_EQ(end, rest);
  }
}

// The answer is 0 for no number, 1 for a number alone, 2 if a comma followed and was consumed, and
// 3 if a hyphen followed, which is left in place. Empty text leaves the value alone, but "x" sets
// it to 0.
TEST(Numbers, AnIntegerTellsWhatFollowsIt) {
  const std::tuple<const char*, int, std::int32_t, std::string> cases[] = {
      {"", 0, 99, ""},    {"x", 0, 0, "x"},    {"-0x10 ", 1, -16, " "},
      {"7,8", 2, 7, "8"}, {"7-8", 3, 7, "-8"},
  };
  for (auto [cursor, answer, expected, rest] : cases) {
    std::int32_t value = 99;
    EXPECT_EQ(take_int_option(&cursor, &value), answer);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(cursor, rest);
  }
}

// Element 0 receives the count, so an array of four holds three numbers, and "1-1000" stores 3, 1,
// 2, 3. A backward range or a word ends the list, with the numbers before it kept.
TEST(Numbers, AListExpandsRangesWithinItsArray) {
  const std::tuple<const char*, std::vector<std::int32_t>> cases[] = {
      {"1,4-6 9", {4, 1, 4, 5, 6, 0}}, {"1,2,3", {2, 1, 2}},    {"1-1000", {3, 1, 2, 3}},
      {"1,5-3", {1, 1, 0, 0}},         {"1,x,2", {1, 1, 0, 0}},
  };
  for (const auto& [text, expected] : cases) {
    std::vector<std::int32_t> array(expected.size());
    take_int_list(text, static_cast<std::uint32_t>(array.size()), array.data());
    EXPECT_EQ(array, expected) << text;
  }

  // With a size of 0 the numbers are only counted: 100 from the range and one more. The count is
  // still written, so even then there must be room for one integer.
  std::int32_t count = 0;
  EXPECT_STREQ(take_int_list("1-100,7;", 0, &count), ";");
  EXPECT_EQ(count, 101);
}

}  // namespace
