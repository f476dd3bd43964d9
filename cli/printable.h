// Any text as it can stand inside a one-line UTF-8 message: an argument or an input line named
// by an error message may hold anything, and must neither break the line nor the encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

// `text` with every byte that is not part of a printable UTF-8 character written as \xNN: the
// control characters (C0, DEL and the C1 range U+0080..U+009F, which terminals may act on) and
// every byte that is not UTF-8 (a stray continuation byte, an overlong form, a surrogate, a code
// point above U+10FFFF, a sequence cut short). Printable UTF-8 stands as it is.
//   printable("Zähler")    -> "Zähler"
//   printable("a\nb")      -> "a\x0Ab"
//   printable("\x84\xFF")  -> "\x84\xFF"   (code page 437 bytes are not UTF-8)
std::string printable(std::string_view text);

// printable() of the first `most` characters of `text` (a UTF-8 character and a byte that is
// none count one each), with "…" behind them when `text` has more: a message names the start
// of an input that may be of any length.
//   printable_start("1234567", 4) -> "1234…",  printable_start("a\nb", 3) -> "a\x0Ab"
std::string printable_start(std::string_view text, std::size_t most);

// The columns a UTF-8 text takes at a terminal: one per character. columns_of("Zähler") -> 6.
std::size_t columns_of(std::string_view text);

// The length of the well-formed UTF-8 sequence at the start of `text` (1 to 4), or 0 when it
// starts with a byte that begins none. `text` is not empty.
std::size_t utf8_sequence_length(std::string_view text);

// How an error line names an input or an argument: printable, in German quotation marks, and of
// a long one only its first quoted_characters characters, with "…".
//   quoted_input("12 x") -> "„12 x“", quoted_input("1\0") -> "„1\x00“",
//   quoted_input(<a million "7">) -> "„7777777777777777777777777777777777777777…“"
inline constexpr std::size_t quoted_characters = 40;
std::string quoted_input(std::string_view input);

// The message of runtime error `number` from the run-time's message table, in UTF-8:
// runtime_error_text(6) -> "Überlauf".
std::string runtime_error_text(std::uint8_t number);

}  // namespace cli
