// Code page 437: the PC text display's 256 glyphs and their Unicode characters.
//
// Every byte has a glyph, the control range included: 0x01 is ☺, 0x03 ♥, 0x0D ♪, 0x7F ⌂; 0x00
// shows as a blank. The terminal layer writes each cell's glyph in UTF-8 and turns typed UTF-8
// characters back into their code page 437 codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The Unicode character shown for code page 437 byte `code` (0x84 -> U+00E4 ä).
char32_t cp437_to_unicode(std::uint8_t code);

// The same character encoded in UTF-8, 1 to 3 bytes (0x41 -> "A", 0x84 -> "\xC3\xA4",
// 0xC9 -> "\xE2\x95\x94" ╔).
std::string_view cp437_utf8(std::uint8_t code);

// The code page 437 byte whose glyph is `character`, or nothing when code page 437 has no such
// glyph. U+0020 gives 0x20 (not 0x00, which also shows as a blank); U+00E4 gives 0x84; U+263A ☺
// gives 0x01; U+20AC € gives nothing.
std::optional<std::uint8_t> cp437_from_unicode(char32_t character);

// The character code with which a typed `character` reaches the program as a keystroke: its code
// page 437 byte, or nothing when it has none or when that byte would act as a control key (the
// glyphs of 0x01-0x1F: a typed ♪ is no Enter, a typed ♥ no Ctrl+C) or mark an extended key (0xE0
// α and 0xF0 ≡, with the enhanced keyboard functions). U+00E4 gives 0x84; U+266A ♪ gives nothing.
std::optional<std::uint8_t> cp437_typed_character(char32_t character);

}  // namespace platform
