// Code page 437: the glyph table against the system's converter for the upper half, the pictures
// of the control range, and the way back from a Unicode character to its code.
#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Checks the code page 437 lookups in three tests that share no state, so they can run in any
// order. The upper half is compared with iconv as an independent source, the lower half with a
// list of literal pairs. The last test feeds the forward lookup's result into the reverse one and
// expects the starting code back.
TEST(Cp437, upper_half_agrees_with_the_system_converter) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
  // An int counter, because a std::uint8_t would wrap from 0xFF to 0 and the loop would not end.
  for (int code = 0x80; code <= 0xFF; ++code) {
    SCOPED_TRACE(code);
    char in[1] = {static_cast<char>(code)};
    char out[8] = {};
    char* in_at = in;
    char* out_at = out;
    std::size_t in_left = 1, out_left = sizeof out;
    // iconv lowers out_left by the bytes it writes: a three-byte character leaves 5 of 8, so the
    // view below is 3 long.
    ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1));
    EXPECT_EQ(platform::cp437_utf8(static_cast<std::uint8_t>(code)),
              std::string_view(out, sizeof out - out_left));
  }
  iconv_close(converter);
}

TEST(Cp437, control_range_and_house_are_pictures) {
  struct Case {
    std::uint8_t code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x07, U'\u2022'},
      {0x08, U'\u25D8'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'}, {0x0E, U'\u266B'}, {0x10, U'\u25BA'},
      {0x13, U'\u203C'}, {0x14, U'\u00B6'}, {0x15, U'\u00A7'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'},
      {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.code});
    EXPECT_EQ(platform::cp437_to_unicode(c.code), c.glyph);
  }
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const std::string_view utf8 = platform::cp437_utf8(static_cast<std::uint8_t>(code));
    ASSERT_FALSE(utf8.empty());
    // Where char is signed, UTF-8 bytes from 0x80 up would compare as negative without the cast.
    for (const char b : utf8) EXPECT_GE(static_cast<unsigned char>(b), 0x20);  // never a control
  }
}

TEST(Cp437, reverse_lookup_inverts_the_table) {
  // Starts at 1 because 0x00 and 0x20 both show a space, and the reverse lookup answers 0x20.
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto back =
        platform::cp437_from_unicode(platform::cp437_to_unicode(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, code);
  }
  EXPECT_EQ(platform::cp437_from_unicode(U' '), 0x20);
  EXPECT_FALSE(platform::cp437_from_unicode(U'\u20AC').has_value());  // €
  EXPECT_FALSE(platform::cp437_from_unicode(U'\u00F8').has_value());  // ø
}

}  // namespace
