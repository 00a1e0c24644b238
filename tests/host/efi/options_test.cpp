// From the load options to the command line, and from there to the stub's settings.
#include "efi/options/options.hpp"

#include "efi/firmware/console.hpp"
#include "efi/options/command_line.hpp"
#include "efi/options/graphics_request.hpp"
#include "efi/options/words.hpp"
#include "tests/host/firmware/firmware.hpp"

namespace {

using namespace std::string_literals;

TEST(CommandLine, IsTheLoadOptionsInUtf8CutBetweenWords) {
  // With 1018 letters, " bcde" brings the text to 1023 bytes, or 1024 with the terminator, and
  // that still fits. One byte more, as in " bcdef" or in the two-byte last letter of " bcdé", cuts
  // the text back to the last blank outside quotes.
  const std::u16string wide(1018, 'a');
  const std::string narrow(1018, 'a');
  const struct {
    std::u16string options;
    std::string text;
    bool is_cut = false;
  } cases[] = {
      {u"", ""},
      {u"quiet\nnoinitrd", "quiet"},
      {u"a\0b"s, "a"},
      {u"\u00E9\u20AC\U0001F600", "\u00E9\u20AC\U0001F600"},
      {{0xDC00, 0xD800, 'a', 'b', 0xD800}, "\uFFFD\uFFFDab"},
      {wide + u" bcde", narrow + " bcde"},
      {wide + u"\tbcdef", narrow, true},
      {wide + u" bcd\u00E9", narrow, true},
      {u"x \"" + wide + u" b c\"", "x", true},
      {u"x \"a b\" " + wide + u"\u00A0b", "x \"a b\"", true},
      {wide + wide, "", true},
  };
  Firmware firmware;
  for (const auto& [options, text, is_cut] : cases) {
    firmware.set_load_options(options);
    // set_load_options writes the size afresh for each case, so this odd byte doesn't add up over
    // the loop.
    ++firmware.image.LoadOptionsSize;  // Half a unit is none.
    std::int32_t size = 0;
    EXPECT_EQ(build_command_line(firmware.image, size).get(), text);
    EXPECT_EQ(size, text.size() + 1);
    const std::string cut_at = std::to_string(text.size());
    // The message counts the bytes that were kept without the terminator, while size above
    // includes it.
    EXPECT_EQ(firmware.console(),
              is_cut ? error("Command line is too long: truncated to " + cut_at + " bytes") : "");
  }
}

// EXPECT_STREQ tells null from "", so the result has to be a real, empty string.
TEST(CommandLine, NullOptionsAreEmptyWhateverTheirSize) {
  Firmware firmware;
  firmware.image.LoadOptionsSize = 100;
  std::int32_t size = 0;
  EXPECT_STREQ(build_command_line(firmware.image, size).get(), "");
}

// The first '=' ends the name unless it starts the word: "x=y=z" gives "x" and "y=z", but "=ab=cd"
// gives "=ab" and "cd". A quote inside a value still protects blanks and stays in the text, as in
// `v" w`. The last case holds the byte 0xA0 within a UTF-8 letter, which must not count as a
// blank.
TEST(Words, SplitAtBlanksOutsideQuotes) {
  const std::tuple<std::string, const char*, const char*, const char*> cases[] = {
      {"abc \t\v d", "abc", nullptr, "d"},
      {"x=y=z", "x", "y=z", ""},
      {"=ab=cd", "=ab", "cd", ""},
      {"\"a b\" c", "a b", nullptr, "c"},
      {"key=\"a b\" c", "key", "a b", "c"},
      {"\"a=b c\"", "a", "b c", ""},
      {"k=v\" w", "k", "v\" w", ""},
      {"\"", "", nullptr, ""},
      {"k=\"", "k", "", ""},
      {"\u00E0b", "\u00E0b", nullptr, ""},
  };
  // Each case is copied, since the splitter needs writable text and the resulting pointers lead
  // into it.
  for (auto [text, expected_parameter, expected_value, rest] : cases) {
    SCOPED_TRACE(text);
    const char* parameter = nullptr;
    // A word without '=' has to set this to null, so a leftover "stale" would show.
    const char* value = "stale";
    EXPECT_STREQ(split_next_word(text.data(), parameter, value), rest);
    EXPECT_STREQ(parameter, expected_parameter);
    EXPECT_STREQ(value, expected_value);
  }
}

std::string settings() {
  return std::to_string(log_level_limit) + (flag_noinitrd ? " noinitrd" : "") +
         (flag_novamap ? " novamap" : "") + (flag_nochunk ? " nochunk" : "") +
         (flag_disable_pci_dma ? " no-dma" : "");
}

// Names must match in full and in case, and a value such as "quiet=0" changes nothing. A later
// efi= decides novamap anew, so an empty one clears it, while no-dma stays set. Here, too, 1023
// bytes are read whole, and at 1024 the last word is lost.
TEST(Options, LaterWordsOverrideEarlierOnes) {
  const std::pair<std::string, const char*> cases[] = {
      {"QUIET efi efi=novamapx,xnovamap quietly nokaslr", "7"},
      {" \tquiet=0   noinitrd=0 ", "4 noinitrd"},
      {"quiet -- noinitrd", "4"},
      {"quiet --=x noinitrd", "4 noinitrd"},
      {"quiet efi=\"novamap,,debug,nochunk\"", "10 novamap nochunk"},
      {"efi=novamap,debug,disable_early_pci_dma efi= quiet", "4 no-dma"},
      {"efi=no_disable_early_pci_dma,disable_early_pci_dma", "7"},
      {std::string(1017, 'a') + " quiet", "4"},
      {std::string(1018, 'a') + " quiet", "7"},
  };
  for (const auto& [command_line, expected] : cases) {
    // The constructor puts the stub's settings back to their first values, or one case's "quiet"
    // would carry over to the next.
    const Firmware firmware;
    EXPECT_EQ(apply_command_line_options(command_line.c_str()), EFI_SUCCESS);
    EXPECT_EQ(settings(), expected) << command_line;
    EXPECT_TRUE(flag_nokaslr && soft_reserve_allowed());
    EXPECT_NO_LEAKS(firmware);
  }
  EXPECT_EQ(apply_command_line_options(nullptr), EFI_SUCCESS);
}

// Invalid items leave the request as it was. "mode=010,auto" ends as kind 3 but keeps the 8 that
// octal 010 stored, since "auto" replaces the kind alone. "8x6-288" gives a depth of 32, which is
// 288 less 256.
TEST(Options, TheLastValidGraphicsItemWins) {
  using Fields = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, int>;
  const std::pair<const char*, Fields> cases[] = {
      {",,mode=08,mode=9a,mode=-1,MODE=2,autox,lists", {}},
      {"8X6,8x6-,8x6-rgbx,8x6-RGB,x6,8x,8x6x video=efifb video=vesa:auto", {}},
      {"mode=0x1f", {1, 31, 0, 0, 0}},
      {"list,mode=", {1, 0, 0, 0, 0}},
      {"auto,1024x0768", {2, 1024, 768, -1, 0}},
      {"8x6-24,8x6-rgb", {2, 8, 6, 0, 0}},
      {"8x6-bgr,junk", {2, 8, 6, 1, 0}},
      {"8x6-288", {2, 8, 6, -1, 32}},
      {"mode=010,auto", {3, 8, 0, 0, 0}},
      {"auto video=efifb:list", {4, 0, 0, 0, 0}},
  };
  for (const auto& [items, expected] : cases) {
    const Firmware firmware;
    EXPECT_EQ(apply_command_line_options(("video=efifb:"s + items).c_str()), EFI_SUCCESS);
    const auto [kind, width, height, format, depth] = graphics_request;
    EXPECT_EQ((Fields{kind, width, height, format, depth}), expected) << items;
  }
}

}  // namespace
