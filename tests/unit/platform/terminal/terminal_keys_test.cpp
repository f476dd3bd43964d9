// The terminal key decoder: terminal bytes and a made-up clock in, PC keystrokes out.
#include "platform/terminal/keys.h"
#include "tests/support/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::KeyDecoder;
using platform::Keystroke;
using platform::Milliseconds;

using test_support::describe;

// Makes a case's bytes readable in a failure trace: Escape turns into "ESC ", other control bytes
// and everything from 0x7F up into hex, and the rest stays as it is. The bytes of Ctrl+Left, for
// example, come out as "ESC [1;5D".
std::string printable(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    // Where char is signed, a byte such as 0xC3 would be negative: it would count as below 0x20
    // and be widened to FFFFFFC3 when printed. The cast keeps it in 0 to 255.
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1B) {
      out += "ESC ";
    } else if (b < 0x20 || b >= 0x7F) {
      // The longest text is five characters, such as "\xC3 ", plus the terminating NUL, so eight
      // bytes are enough.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X ", b);
      out += buffer;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// Feeds all bytes in one read at time 0, then lets the Esc wait pass.
std::vector<Keystroke> decode_all(const std::string& bytes) {
  // A new decoder for each call, so that bytes held back by one case cannot change the next.
  KeyDecoder decoder;
  std::vector<Keystroke> keys;
  decoder.feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0, keys);
  // A lone Esc or an unfinished sequence is settled only by time. Without this tick, "Esc Esc"
  // would lack its last key.
  decoder.tick(1000, keys);
  // Checked for every case that comes through here, also those that expect no key: once the wait
  // has passed, no deadline may remain, or a caller would go on waiting for bytes already settled
  // or dropped.
  EXPECT_FALSE(decoder.deadline().has_value());
  return keys;
}

// One row of a table: the bytes as a terminal sends them and the keystrokes they must give, in
// order. An empty list of keystrokes means that the bytes must be dropped without a trace.
struct Case {
  const char* name;
  // A std::string and not a C string, since the NUL case needs a zero byte as content. Such a case
  // has to give its length, as std::string(1, '\0') does; a plain literal would end at the zero.
  std::string bytes;
  std::vector<Keystroke> expected;
};

// Takes the table as a pointer range, so that arrays of different lengths share one function. Both
// sides are compared as describe's output. A mismatch does not stop the loop, so one run reports
// all failing rows.
void check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(std::string(c->name) + ": " + printable(c->bytes));
    EXPECT_EQ(describe(decode_all(c->bytes)), describe(c->expected));
  }
}

// A keystroke is a character and a PC scan code. Keys without a character, such as the arrows,
// have 0 in first place and are told apart by the scan code alone.
const Keystroke up{0, 0x48}, down{0, 0x50}, left{0, 0x4B}, right{0, 0x4D};
// x_key also serves as a marker: many cases put an "x" behind bytes that must be dropped. If it
// comes out alone, the decoder took neither too few bytes nor one too many.
const Keystroke home{0, 0x47}, end{0, 0x4F}, esc{0x1B, 0x01}, x_key{'x', 0x2D};

// The same key must give the same keystroke whichever form the terminal uses: CSI with a letter,
// SS3 with a letter (cursor-key mode), or CSI with a number and a tilde. Shift+Tab has Tab's scan
// code 0x0F, but character 0 instead of 0x09.
TEST(TerminalKeys, cursor_block_in_every_encoding) {
  const Case cases[] = {
      {"Up", "\x1b[A", {up}},
      {"Down", "\x1b[B", {down}},
      {"Right", "\x1b[C", {right}},
      {"Left", "\x1b[D", {left}},
      {"Up, cursor-key mode", "\x1bOA", {up}},
      {"Down, cursor-key mode", "\x1bOB", {down}},
      {"Right, cursor-key mode", "\x1bOC", {right}},
      {"Left, cursor-key mode", "\x1bOD", {left}},
      {"Home xterm", "\x1b[H", {home}},
      {"Home cursor-key mode", "\x1bOH", {home}},
      {"Home VT220", "\x1b[1~", {home}},
      {"Home rxvt", "\x1b[7~", {home}},
      {"End xterm", "\x1b[F", {end}},
      {"End cursor-key mode", "\x1bOF", {end}},
      {"End VT220", "\x1b[4~", {end}},
      {"End rxvt", "\x1b[8~", {end}},
      {"Ins", "\x1b[2~", {{0, 0x52}}},
      {"Del", "\x1b[3~", {{0, 0x53}}},
      {"PgUp", "\x1b[5~", {{0, 0x49}}},
      {"PgDn", "\x1b[6~", {{0, 0x51}}},
      {"Shift+Tab", "\x1b[Z", {{0, 0x0F}}},
  };
  check(std::begin(cases), std::end(cases));
}

// The xterm modifier parameter is 1 plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. So 5 is Ctrl,
// and 7 is 1 + 2 + 4, Ctrl with Alt, where Alt wins and gives 0x9B. Shift alone leaves a cursor
// key unchanged. The rxvt forms carry the modifier in the last byte instead: "^" for Ctrl, "$" for
// Shift, "@" for both, and small letters for arrows, with Shift after CSI and Ctrl after SS3.
TEST(TerminalKeys, modifiers_give_the_pc_scan_codes) {
  const Case cases[] = {
      {"Ctrl+Left", "\x1b[1;5D", {{0, 0x73}}},
      {"Ctrl+Right", "\x1b[1;5C", {{0, 0x74}}},
      {"Ctrl+Up", "\x1b[1;5A", {{0, 0x8D}}},
      {"Ctrl+Down", "\x1b[1;5B", {{0, 0x91}}},
      {"Shift+Left is Left", "\x1b[1;2D", {left}},
      {"Alt+Left", "\x1b[1;3D", {{0, 0x9B}}},
      {"Ctrl+Alt+Left counts as Alt", "\x1b[1;7D", {{0, 0x9B}}},
      {"Meta+Left counts as Alt", "\x1b[1;9D", {{0, 0x9B}}},
      {"Ctrl+Home", "\x1b[1;5H", {{0, 0x77}}},
      {"Ctrl+End", "\x1b[1;5F", {{0, 0x75}}},
      {"Ctrl+Home VT220", "\x1b[1;5~", {{0, 0x77}}},
      {"Ctrl+PgUp", "\x1b[5;5~", {{0, 0x84}}},
      {"Ctrl+PgDn", "\x1b[6;5~", {{0, 0x76}}},
      {"Ctrl+Ins", "\x1b[2;5~", {{0, 0x92}}},
      {"Ctrl+Del", "\x1b[3;5~", {{0, 0x93}}},
      {"Alt+End", "\x1b[1;3F", {{0, 0x9F}}},
      {"Shift+Up rxvt", "\x1b[a", {up}},
      {"Shift+Down rxvt", "\x1b[b", {down}},
      {"Shift+Right rxvt", "\x1b[c", {right}},
      {"Shift+Left rxvt", "\x1b[d", {left}},
      {"Ctrl+Up rxvt", "\x1bOa", {{0, 0x8D}}},
      {"Ctrl+Down rxvt", "\x1bOb", {{0, 0x91}}},
      {"Ctrl+Right rxvt", "\x1bOc", {{0, 0x74}}},
      {"Ctrl+Left rxvt", "\x1bOd", {{0, 0x73}}},
      {"Ctrl+Home rxvt", "\x1b[7^", {{0, 0x77}}},
      {"Ctrl+End rxvt", "\x1b[8^", {{0, 0x75}}},
      {"Ctrl+PgUp rxvt", "\x1b[5^", {{0, 0x84}}},
      {"Shift+Ins rxvt", "\x1b[2$", {{0, 0x52}}},
      {"Ctrl+Shift+Del rxvt", "\x1b[3@", {{0, 0x93}}},
      {"Ctrl+Left, modifier after SS3", "\x1bO5D", {{0, 0x73}}},
  };
  check(std::begin(cases), std::end(cases));
}

// F1 to F10 have scan codes in a row from 0x3B, or from 0x54 with Shift, 0x5E with Ctrl and 0x68
// with Alt; Ctrl+F10 is thus 0x5E + 9 = 0x67. F11 and F12 lie outside these rows, at 0x85 to 0x8C.
// The VT220 numbers have gaps (15 is F5, 17 is F6), so they cannot be turned into scan codes by
// one subtraction. In the Linux console form the second "[" belongs to the introducer: the "A"
// after it means F1, not Up.
TEST(TerminalKeys, function_keys_in_every_encoding) {
  const Case cases[] = {
      {"F1 xterm", "\x1bOP", {{0, 0x3B}}},
      {"F2 xterm", "\x1bOQ", {{0, 0x3C}}},
      {"F3 xterm", "\x1bOR", {{0, 0x3D}}},
      {"F4 xterm", "\x1bOS", {{0, 0x3E}}},
      {"F1 CSI", "\x1b[P", {{0, 0x3B}}},
      {"F2 CSI", "\x1b[Q", {{0, 0x3C}}},
      {"F3 CSI", "\x1b[R", {{0, 0x3D}}},
      {"F4 CSI", "\x1b[S", {{0, 0x3E}}},
      {"F1 VT220", "\x1b[11~", {{0, 0x3B}}},
      {"F2 VT220", "\x1b[12~", {{0, 0x3C}}},
      {"F3 VT220", "\x1b[13~", {{0, 0x3D}}},
      {"F4 VT220", "\x1b[14~", {{0, 0x3E}}},
      {"F1 Linux console", "\x1b[[A", {{0, 0x3B}}},
      {"F2 Linux console", "\x1b[[B", {{0, 0x3C}}},
      {"F3 Linux console", "\x1b[[C", {{0, 0x3D}}},
      {"F4 Linux console", "\x1b[[D", {{0, 0x3E}}},
      {"F5 Linux console", "\x1b[[E", {{0, 0x3F}}},
      {"F5", "\x1b[15~", {{0, 0x3F}}},
      {"F6", "\x1b[17~", {{0, 0x40}}},
      {"F7", "\x1b[18~", {{0, 0x41}}},
      {"F8", "\x1b[19~", {{0, 0x42}}},
      {"F9", "\x1b[20~", {{0, 0x43}}},
      {"F10", "\x1b[21~", {{0, 0x44}}},
      {"F11", "\x1b[23~", {{0, 0x85}}},
      {"F12", "\x1b[24~", {{0, 0x86}}},
      {"Shift+F1", "\x1b[1;2P", {{0, 0x54}}},
      {"Ctrl+F1", "\x1b[1;5P", {{0, 0x5E}}},
      {"Alt+F1", "\x1b[1;3P", {{0, 0x68}}},
      {"Ctrl+F3 (not a position report)", "\x1b[1;5R", {{0, 0x60}}},
      {"Shift+F5", "\x1b[15;2~", {{0, 0x58}}},
      {"Ctrl+F10", "\x1b[21;5~", {{0, 0x67}}},
      {"Alt+F10", "\x1b[21;3~", {{0, 0x71}}},
      {"Shift+F11", "\x1b[23;2~", {{0, 0x87}}},
      {"Shift+F12", "\x1b[24;2~", {{0, 0x88}}},
      {"Ctrl+F11", "\x1b[23;5~", {{0, 0x89}}},
      {"Ctrl+F12", "\x1b[24;5~", {{0, 0x8A}}},
      {"Alt+F11", "\x1b[23;3~", {{0, 0x8B}}},
      {"Alt+F12", "\x1b[24;3~", {{0, 0x8C}}},
      {"Ctrl+F1 rxvt", "\x1b[11^", {{0, 0x5E}}},
      {"Shift+F1 xterm SS3 form", "\x1bO2P", {{0, 0x54}}},
  };
  check(std::begin(cases), std::end(cases));
}

// Keypad digits and signs give the scan codes of the main keys, so keypad 0 is the same as a typed
// 0. CSI u puts the character code before the modifier ("13;5u"), the other-keys form puts it
// after ("27;5;13~"), and both must give the same Ctrl+Enter. Ctrl+Break is the pair {0, 0}, which
// a NUL byte must not produce.
TEST(TerminalKeys, keypad_and_coded_keys) {
  const Case cases[] = {
      {"keypad Enter", "\x1bOM", {{0x0D, 0x1C}}},
      {"keypad 0", "\x1bOp", {{'0', 0x0B}}},
      {"keypad 9", "\x1bOy", {{'9', 0x0A}}},
      {"keypad +", "\x1bOk", {{'+', 0x0D}}},
      {"keypad .", "\x1bOn", {{'.', 0x34}}},
      {"Esc as CSI u", "\x1b[27u", {esc}},
      {"Ctrl+Enter as CSI u", "\x1b[13;5u", {{0x0A, 0x1C}}},
      {"Ctrl+Backspace as CSI u", "\x1b[127;5u", {{0x7F, 0x0E}}},
      {"Ctrl+Pause as CSI u is Ctrl+Break", "\x1b[57362;5u", {{0, 0}}},
      {"Ctrl+Enter, other-keys form", "\x1b[27;5;13~", {{0x0A, 0x1C}}},
  };
  check(std::begin(cases), std::end(cases));
}

// Esc directly before a key means Alt: the character becomes 0 and, for letters, the scan code
// stays, so "a" and "A" both give 0x1E. Digits move to a row of their own: Alt+1 is 0x78, Alt+9 is
// 0x80, Alt+0 is 0x81. Space keeps its character. Before another Esc or Ctrl+U, Esc stays a key of
// its own. Literals such as "\x1b" "a" are split because a hex escape takes in every hex digit
// that follows.
TEST(TerminalKeys, alt_with_a_key) {
  // clang-format off
  const Case cases[] = {
      {"Alt+a", "\x1b" "a", {{0, 0x1E}}},
      {"Alt+Shift+A", "\x1b" "A", {{0, 0x1E}}},
      {"Alt+q", "\x1bq", {{0, 0x10}}},
      {"Alt+p", "\x1bp", {{0, 0x19}}},
      {"Alt+l", "\x1bl", {{0, 0x26}}},
      {"Alt+z", "\x1bz", {{0, 0x2C}}},
      {"Alt+x", "\x1bx", {{0, 0x2D}}},
      {"Alt+m", "\x1bm", {{0, 0x32}}},
      {"Alt+1", "\x1b" "1", {{0, 0x78}}},
      {"Alt+9", "\x1b" "9", {{0, 0x80}}},
      {"Alt+0", "\x1b" "0", {{0, 0x81}}},
      {"Alt+-", "\x1b-", {{0, 0x82}}},
      {"Alt+=", "\x1b=", {{0, 0x83}}},
      {"Alt+! is Alt+1", "\x1b!", {{0, 0x78}}},
      {"Alt+,", "\x1b,", {{0, 0x33}}},
      {"Alt+Space", "\x1b ", {{0x20, 0x39}}},
      {"Alt+Backspace", "\x1b\x7f", {{0, 0x0E}}},
      {"Alt+Enter", "\x1b\r", {{0, 0x1C}}},
      {"Alt+Tab", "\x1b\t", {{0, 0xA5}}},
      {"Alt+a typed twice", "\x1b" "a\x1b" "a", {{0, 0x1E}, {0, 0x1E}}},
      {"Esc Esc", "\x1b\x1b", {esc, esc}},
      {"Esc, then Up", "\x1b\x1b[A", {esc, up}},
      {"Esc, then Ctrl+U", "\x1b\x15", {esc, {0x15, 0x16}}},
      {"Alt with a non-ASCII character is dropped", "\x1b\xC3\xA4x", {x_key}},
  };
  // clang-format on
  check(std::begin(cases), std::end(cases));
}

TEST(TerminalKeys, single_bytes) {
  const Case cases[] = {
      {"DEL is Backspace", "\x7f", {{0x08, 0x0E}}},
      {"NUL is Ctrl+2, never Ctrl+Break", std::string(1, '\0'), {{0x00, 0x03}}},
      {"Ctrl+H", "\x08", {{0x08, 0x23}}},
      {"Tab", "\t", {{0x09, 0x0F}}},
      {"Enter", "\r", {{0x0D, 0x1C}}},
      {"Ctrl+J", "\n", {{0x0A, 0x24}}},
      {"Ctrl+A", "\x01", {{0x01, 0x1E}}},
      {"Ctrl+C", "\x03", {{0x03, 0x2E}}},
      {"Ctrl+O", "\x0f", {{0x0F, 0x18}}},
      {"Ctrl+Q", "\x11", {{0x11, 0x10}}},
      {"Ctrl+S", "\x13", {{0x13, 0x1F}}},
      {"Ctrl+T", "\x14", {{0x14, 0x14}}},
      {"Ctrl+V", "\x16", {{0x16, 0x2F}}},
      {"Ctrl+Z", "\x1a", {{0x1A, 0x2C}}},
      {"Ctrl+Backslash", "\x1c", {{0x1C, 0x2B}}},
      {"Ctrl+]", "\x1d", {{0x1D, 0x1B}}},
      {"Ctrl+6", "\x1e", {{0x1E, 0x07}}},
      {"Ctrl+-", "\x1f", {{0x1F, 0x0C}}},
      {"a", "a", {{'a', 0x1E}}},
      {"A", "A", {{'A', 0x1E}}},
      {"1", "1", {{'1', 0x02}}},
      {"!", "!", {{'!', 0x02}}},
      {"=", "=", {{'=', 0x0D}}},
      {"Space", " ", {{' ', 0x39}}},
      {"~", "~", {{'~', 0x29}}},
      {"/", "/", {{'/', 0x35}}},
      {"a run", "12x", {{'1', 0x02}, {'2', 0x03}, x_key}},
      {"keys between characters", "1\x1b[D2", {{'1', 0x02}, left, {'2', 0x03}}},
      {"two sequences in one read", "\x1b[A\x1b[B", {up, down}},
  };
  check(std::begin(cases), std::end(cases));
}

// Characters beyond ASCII come out as their code page 437 code with scan code 0. Some that have a
// code are dropped all the same: the smiley is 0x01 and the note 0x0D, which would pass for
// control keys, and alpha (0xE0) and identical-to (0xF0) are the bytes that mark extended keys.
// Malformed UTF-8 gives nothing, but must not swallow the character behind it: after a broken-off
// lead byte the "x" still counts.
TEST(TerminalKeys, utf8_characters_become_code_page_437) {
  const Case cases[] = {
      {"a umlaut", "\xC3\xA4", {{0x84, 0}}},
      {"O umlaut", "\xC3\x96", {{0x99, 0}}},
      {"U umlaut", "\xC3\x9C", {{0x9A, 0}}},
      {"sharp s", "\xC3\x9F", {{0xE1, 0}}},
      {"pound sign", "\xC2\xA3", {{0x9C, 0}}},
      {"no-break space", "\xC2\xA0", {{0xFF, 0}}},
      {"light shade", "\xE2\x96\x91", {{0xB0, 0}}},
      {"house", "\xE2\x8C\x82", {{0x7F, 0}}},
      {"squared two", "\xC2\xB2", {{0xFD, 0}}},
      {"euro sign has no code", "\xE2\x82\xAC", {}},
      {"smiley would be Ctrl+A", "\xE2\x98\xBA", {}},
      {"heart would be Ctrl+C", "\xE2\x99\xA5", {}},
      {"note would be Enter", "\xE2\x99\xAA", {}},
      {"alpha would mark an extended key", "\xCE\xB1", {}},
      {"identical-to would mark an extended key", "\xE2\x89\xA1", {}},
      {"four-byte character", "\xF0\x9F\x98\x80x", {x_key}},
      {"stray continuation byte", "\x80x", {x_key}},
      {"overlong form", "\xC0\x80x", {x_key}},
      {"encoded surrogate", "\xED\xA0\x80x", {x_key}},
      {"lead byte broken off", "\xC3x", {x_key}},
      {"lead byte at the end", "\xC3", {}},
  };
  check(std::begin(cases), std::end(cases));
}

// The decoder has to find the end of a sequence even if it does not know its meaning; otherwise
// the rest would appear as typed text. Parameters and intermediates are skipped up to the final
// byte. A control byte in between ends the sequence early and still counts as a key, so "\r" gives
// Enter. A final "R" is F3 in "1;5R", but a cursor position report in "12;40R".
TEST(TerminalKeys, unknown_sequences_are_swallowed_whole) {
  // clang-format off
  const Case cases[] = {
      {"device attributes reply", "\x1b[?1;2cx", {x_key}},
      {"mode report", "\x1b[?2026;2$yx", {x_key}},
      {"keyboard flags reply", "\x1b[?0ux", {x_key}},
      {"unknown key number", "\x1b[99~x", {x_key}},
      {"F13 and up", "\x1b[25~x", {x_key}},
      {"cursor position report", "\x1b[12;40Rx", {x_key}},
      {"paste start", "\x1b[200~x", {x_key}},
      {"keypad 5", "\x1b[Ex", {x_key}},
      {"unknown final", "\x1b[1;5Xx", {x_key}},
      {"unknown SS3", "\x1bO" "Ex", {x_key}},
      {"unknown CSI u", "\x1b[97;5ux", {x_key}},
      {"sequence with an intermediate", "\x1b[1 qx", {x_key}},
      {"sequence broken off by a control byte", "\x1b[1\rx", {{0x0D, 0x1C}, x_key}},
      {"endless parameters", "\x1b[" + std::string(40, '1') + "Ax", {x_key}},
      {"endless intermediates", "\x1b[1" + std::string(40, ' ') + "qx", {x_key}},
      {"endless parameters broken off", "\x1b[" + std::string(40, ';') + "\rx",
       {{0x0D, 0x1C}, x_key}},
  };
  // clang-format on
  check(std::begin(cases), std::end(cases));
}

// A sequence longer than any key's is dropped to its end the same way whether it comes in one
// read or byte by byte (as over a slow line), and the decoder holds back no more than a key's
// length of it meanwhile.
TEST(TerminalKeys, overlong_sequences_byte_by_byte) {
  // Too long in three ways: by digits, by intermediates, and by separators in a private sequence
  // with two closing bytes. Each has its final byte and then an "x", which must be the only key to
  // come out.
  const std::string inputs[] = {
      "\x1b[" + std::string(40, '1') + "Ax",
      "\x1b[1" + std::string(1000, ' ') + "qx",
      "\x1b[?" + std::string(100, ';') + "$yx",
  };
  for (const std::string& bytes : inputs) {
    // Only the start is traced, as one input has a thousand spaces.
    SCOPED_TRACE(printable(bytes.substr(0, 8)));
    KeyDecoder decoder;
    std::vector<Keystroke> keys;
    std::size_t most_held = 0;
    for (const char ch : bytes) {
      const auto b = static_cast<std::uint8_t>(ch);
      // feed takes a pointer to bytes, so each one is copied into a variable of that type. Time
      // stays at 0, so the Esc wait cannot run out between two bytes.
      decoder.feed(&b, 1, 0, keys);
      // The peak has to be taken after every byte, since at the end nothing need be held any more.
      most_held = std::max(most_held, decoder.held());
    }
    decoder.tick(1000, keys);
    EXPECT_EQ(describe(keys), describe({x_key}));
    // Even the shortest input has 42 bytes before its final one, so a decoder that kept the whole
    // sequence would exceed this limit.
    EXPECT_LE(most_held, 40u);
  }
}

// --- Timing: the Esc wait ------------------------------------------------------------------------

struct Arrival {
  Milliseconds at;    // when the bytes come
  std::string bytes;  // empty: only the clock advances (a tick)
};

// A case whose result depends on when the bytes come. Unlike decode_all, no closing tick is added:
// a key still held back after the last arrival is missing from the result, which the case at 29
// relies on.
struct TimedCase {
  const char* name;
  // In order of time, with all times counted from the same zero, not from the arrival before.
  std::vector<Arrival> arrivals;
  // The keys of all arrivals together; which arrival gave which key is not checked.
  std::vector<Keystroke> expected;
};

// The wait is 30 and its end counts: at 29 nothing comes, at 30 Esc does. Every byte starts it
// anew, so six bytes 20 apart still make one Ctrl+Left although 100 have passed. A late byte
// settles the old ones without a tick: Esc at 0 and "a" at 50 give two keys. When time runs out, a
// bare "Esc [" or "Esc O" is Alt with that key, while "Esc [1;5" is dropped and the "D" at 40 is a
// plain letter.
TEST(TerminalKeys, lone_esc_and_split_sequences) {
  // clang-format off
  const TimedCase cases[] = {
      {"lone Esc before the wait is over", {{0, "\x1b"}, {29, ""}}, {}},
      {"lone Esc once the wait is over", {{0, "\x1b"}, {30, ""}}, {esc}},
      {"Esc split from [D", {{0, "\x1b"}, {10, "[D"}}, {left}},
      {"Esc [ split from D", {{0, "\x1b["}, {10, "D"}}, {left}},
      {"each byte within the wait of the one before",
       {{0, "\x1b"}, {20, "["}, {40, "1"}, {60, ";"}, {80, "5"}, {100, "D"}},
       {{0, 0x73}}},
      {"Esc and a letter in one read is Alt", {{0, "\x1b" "a"}}, {{0, 0x1E}}},
      {"Esc, then a letter within the wait, is Alt", {{0, "\x1b"}, {5, "a"}}, {{0, 0x1E}}},
      {"Esc, then a letter after the wait, is Esc and the letter",
       {{0, "\x1b"}, {50, "a"}},
       {esc, {'a', 0x1E}}},
      {"Esc and a letter after a tick", {{0, "\x1b"}, {31, ""}, {40, "a"}}, {esc, {'a', 0x1E}}},
      {"Esc [ with nothing after is Alt+[", {{0, "\x1b["}, {30, ""}}, {{0, 0x1A}}},
      {"Esc O with nothing after is Alt+O", {{0, "\x1bO"}, {30, ""}}, {{0, 0x18}}},
      {"sequence cut off by the wait is swallowed",
       {{0, "\x1b[1;5"}, {30, ""}, {40, "D"}},
       {{'D', 0x20}}},
      {"UTF-8 split across reads", {{0, "\xC3"}, {5, "\xA4"}}, {{0x84, 0}}},
      {"UTF-8 cut off by the wait is dropped", {{0, "\xC3"}, {30, ""}, {40, "x"}}, {x_key}},
  };
  // clang-format on
  for (const TimedCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::vector<Keystroke> keys;
    for (const Arrival& a : c.arrivals) {
      if (a.bytes.empty()) {
        decoder.tick(a.at, keys);
      } else {
        decoder.feed(reinterpret_cast<const std::uint8_t*>(a.bytes.data()), a.bytes.size(), a.at,
                     keys);
      }
    }
    EXPECT_EQ(describe(keys), describe(c.expected));
  }
}

TEST(TerminalKeys, deadline_follows_the_last_byte) {
  // The wait is given here, so that the sums below do not depend on the default.
  KeyDecoder decoder(30);
  std::vector<Keystroke> keys;
  EXPECT_FALSE(decoder.deadline().has_value());
  const std::uint8_t esc_byte = 0x1B, bracket = '[', d = 'D';
  decoder.feed(&esc_byte, 1, 100, keys);
  // 100 + 30. The next byte at 120 moves the deadline to 150, counted from that byte and not from
  // the Esc.
  EXPECT_EQ(decoder.deadline(), Milliseconds{130});
  decoder.feed(&bracket, 1, 120, keys);
  EXPECT_EQ(decoder.deadline(), Milliseconds{150});
  decoder.feed(&d, 1, 125, keys);
  // "D" completes the sequence, so nothing is left to wait for, and the key is out without any
  // tick.
  EXPECT_FALSE(decoder.deadline().has_value());
  EXPECT_EQ(describe(keys), describe({left}));
}

// Without the reset, the tick at 1000 would turn the held Esc into a keystroke. The deadline must
// go with the bytes, or a caller would still wake up for it.
TEST(TerminalKeys, reset_forgets_bytes_held_back) {
  KeyDecoder decoder;
  std::vector<Keystroke> keys;
  const std::uint8_t esc_byte = 0x1B;
  decoder.feed(&esc_byte, 1, 0, keys);
  decoder.reset();
  decoder.tick(1000, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(decoder.deadline().has_value());
}

}  // namespace
