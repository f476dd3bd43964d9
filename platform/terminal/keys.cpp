#include "platform/terminal/keys.h"

#include <array>
#include <cassert>

#include "platform/cp437.h"

namespace platform {

namespace {

namespace scan = platform::scan;

// --- The PC keys ------------------------------------------------------------------------------

// The keys that terminals send as escape sequences.
// clang-format off
enum class PcKey : std::uint8_t {
  up, down, left, right, home, end, page_up, page_down, insert, del,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  shift_tab, esc,
  count
};
// clang-format on

// What the PC keyboard service reports for each key alone and with Shift, Ctrl or Alt (with
// several of them Alt counts first, then Ctrl, then Shift, as on the PC). Shift with a cursor key
// gives the key itself.
struct PcKeyCodes {
  PcKey key;
  Keystroke plain, shift, ctrl, alt;
};

// An extended key: character code 0 and each scan code.
constexpr PcKeyCodes extended(PcKey key, std::uint8_t plain, std::uint8_t shift, std::uint8_t ctrl,
                              std::uint8_t alt) {
  return {key, {0, plain}, {0, shift}, {0, ctrl}, {0, alt}};
}

// Function key F`number`.
constexpr PcKeyCodes function(PcKey key, int number) {
  using scan::Held;
  return extended(key, scan::function_key(number, Held::nothing),
                  scan::function_key(number, Held::shift), scan::function_key(number, Held::ctrl),
                  scan::function_key(number, Held::alt));
}

constexpr std::array<PcKeyCodes, static_cast<std::size_t>(PcKey::count)> pc_key_codes = {{
    extended(PcKey::up, scan::up, scan::up, scan::ctrl_up, scan::alt_up),
    extended(PcKey::down, scan::down, scan::down, scan::ctrl_down, scan::alt_down),
    extended(PcKey::left, scan::left, scan::left, scan::ctrl_left, scan::alt_left),
    extended(PcKey::right, scan::right, scan::right, scan::ctrl_right, scan::alt_right),
    extended(PcKey::home, scan::home, scan::home, scan::ctrl_home, scan::alt_home),
    extended(PcKey::end, scan::end, scan::end, scan::ctrl_end, scan::alt_end),
    extended(PcKey::page_up, scan::page_up, scan::page_up, scan::ctrl_page_up, scan::alt_page_up),
    extended(PcKey::page_down, scan::page_down, scan::page_down, scan::ctrl_page_down,
             scan::alt_page_down),
    extended(PcKey::insert, scan::insert, scan::insert, scan::ctrl_insert, scan::alt_insert),
    extended(PcKey::del, scan::del, scan::del, scan::ctrl_del, scan::alt_del),
    function(PcKey::f1, 1),
    function(PcKey::f2, 2),
    function(PcKey::f3, 3),
    function(PcKey::f4, 4),
    function(PcKey::f5, 5),
    function(PcKey::f6, 6),
    function(PcKey::f7, 7),
    function(PcKey::f8, 8),
    function(PcKey::f9, 9),
    function(PcKey::f10, 10),
    function(PcKey::f11, 11),
    function(PcKey::f12, 12),
    extended(PcKey::shift_tab, scan::tab, scan::tab, scan::tab, scan::tab),
    {PcKey::esc, {0x1B, scan::esc}, {0x1B, scan::esc}, {0x1B, scan::esc}, {0, scan::esc}},
}};

// --- The terminal's sequences ------------------------------------------------------------------

enum class Intro : std::uint8_t {
  csi,    // ESC [
  ss3,    // ESC O
  linux,  // ESC [ [ (the Linux console's F1-F5)
};

// The xterm modifier parameter is 1 + the sum of these.
constexpr int mod_shift = 1;
constexpr int mod_alt = 2;
constexpr int mod_ctrl = 4;
constexpr int mod_meta = 8;

constexpr int no_number = -1;  // the sequence carries no key number (CSI A, SS3 P)

// One encoding of a key: the introducer, the final byte, the key number before the final ('~'
// forms) and the modifiers the form implies by itself (rxvt's lower-case cursor keys).
struct SequenceRow {
  Intro intro;
  char final;
  int number;
  PcKey key;
  int implied;  // modifier bits the form stands for
};

constexpr SequenceRow sequence_table[] = {
    {Intro::csi, 'A', no_number, PcKey::up, 0},             // CSI A        Up (xterm)
    {Intro::csi, 'B', no_number, PcKey::down, 0},           // CSI B        Down
    {Intro::csi, 'C', no_number, PcKey::right, 0},          // CSI C        Right
    {Intro::csi, 'D', no_number, PcKey::left, 0},           // CSI D        Left
    {Intro::ss3, 'A', no_number, PcKey::up, 0},             // SS3 A        Up (cursor-key mode)
    {Intro::ss3, 'B', no_number, PcKey::down, 0},           // SS3 B        Down
    {Intro::ss3, 'C', no_number, PcKey::right, 0},          // SS3 C        Right
    {Intro::ss3, 'D', no_number, PcKey::left, 0},           // SS3 D        Left
    {Intro::csi, 'a', no_number, PcKey::up, mod_shift},     // CSI a        Shift+Up (rxvt)
    {Intro::csi, 'b', no_number, PcKey::down, mod_shift},   // CSI b        Shift+Down
    {Intro::csi, 'c', no_number, PcKey::right, mod_shift},  // CSI c        Shift+Right
    {Intro::csi, 'd', no_number, PcKey::left, mod_shift},   // CSI d        Shift+Left
    {Intro::ss3, 'a', no_number, PcKey::up, mod_ctrl},      // SS3 a        Ctrl+Up (rxvt)
    {Intro::ss3, 'b', no_number, PcKey::down, mod_ctrl},    // SS3 b        Ctrl+Down
    {Intro::ss3, 'c', no_number, PcKey::right, mod_ctrl},   // SS3 c        Ctrl+Right
    {Intro::ss3, 'd', no_number, PcKey::left, mod_ctrl},    // SS3 d        Ctrl+Left
    {Intro::csi, 'H', no_number, PcKey::home, 0},           // CSI H        Home (xterm)
    {Intro::ss3, 'H', no_number, PcKey::home, 0},           // SS3 H        Home
    {Intro::csi, '~', 1, PcKey::home, 0},                   // CSI 1 ~      Home (VT220, tmux)
    {Intro::csi, '~', 7, PcKey::home, 0},                   // CSI 7 ~      Home (rxvt)
    {Intro::csi, 'F', no_number, PcKey::end, 0},            // CSI F        End (xterm)
    {Intro::ss3, 'F', no_number, PcKey::end, 0},            // SS3 F        End
    {Intro::csi, '~', 4, PcKey::end, 0},                    // CSI 4 ~      End (VT220, tmux)
    {Intro::csi, '~', 8, PcKey::end, 0},                    // CSI 8 ~      End (rxvt)
    {Intro::csi, '~', 2, PcKey::insert, 0},                 // CSI 2 ~      Ins
    {Intro::csi, '~', 3, PcKey::del, 0},                    // CSI 3 ~      Del
    {Intro::csi, '~', 5, PcKey::page_up, 0},                // CSI 5 ~      PgUp
    {Intro::csi, '~', 6, PcKey::page_down, 0},              // CSI 6 ~      PgDn
    {Intro::ss3, 'P', no_number, PcKey::f1, 0},             // SS3 P        F1 (xterm)
    {Intro::ss3, 'Q', no_number, PcKey::f2, 0},             // SS3 Q        F2
    {Intro::ss3, 'R', no_number, PcKey::f3, 0},             // SS3 R        F3
    {Intro::ss3, 'S', no_number, PcKey::f4, 0},             // SS3 S        F4
    {Intro::csi, 'P', no_number, PcKey::f1, 0},             // CSI 1;m P    F1 with modifiers
    {Intro::csi, 'Q', no_number, PcKey::f2, 0},             // CSI 1;m Q    F2 with modifiers
    {Intro::csi, 'R', no_number, PcKey::f3, 0},             // CSI 1;m R    F3 with modifiers
    {Intro::csi, 'S', no_number, PcKey::f4, 0},             // CSI 1;m S    F4 with modifiers
    {Intro::csi, '~', 11, PcKey::f1, 0},                    // CSI 11 ~     F1 (VT220, rxvt)
    {Intro::csi, '~', 12, PcKey::f2, 0},                    // CSI 12 ~     F2
    {Intro::csi, '~', 13, PcKey::f3, 0},                    // CSI 13 ~     F3
    {Intro::csi, '~', 14, PcKey::f4, 0},                    // CSI 14 ~     F4
    {Intro::linux, 'A', no_number, PcKey::f1, 0},           // CSI [ A      F1 (Linux console)
    {Intro::linux, 'B', no_number, PcKey::f2, 0},           // CSI [ B      F2
    {Intro::linux, 'C', no_number, PcKey::f3, 0},           // CSI [ C      F3
    {Intro::linux, 'D', no_number, PcKey::f4, 0},           // CSI [ D      F4
    {Intro::linux, 'E', no_number, PcKey::f5, 0},           // CSI [ E      F5
    {Intro::csi, '~', 15, PcKey::f5, 0},                    // CSI 15 ~     F5
    {Intro::csi, '~', 17, PcKey::f6, 0},                    // CSI 17 ~     F6
    {Intro::csi, '~', 18, PcKey::f7, 0},                    // CSI 18 ~     F7
    {Intro::csi, '~', 19, PcKey::f8, 0},                    // CSI 19 ~     F8
    {Intro::csi, '~', 20, PcKey::f9, 0},                    // CSI 20 ~     F9
    {Intro::csi, '~', 21, PcKey::f10, 0},                   // CSI 21 ~     F10
    {Intro::csi, '~', 23, PcKey::f11, 0},                   // CSI 23 ~     F11
    {Intro::csi, '~', 24, PcKey::f12, 0},                   // CSI 24 ~     F12
    {Intro::csi, 'Z', no_number, PcKey::shift_tab, 0},      // CSI Z        Shift+Tab
};

// The numeric keypad in application mode (SS3 and a letter), as the characters it types.
struct KeypadRow {
  char final;
  std::uint8_t character;
};

// clang-format off
constexpr KeypadRow keypad_table[] = {
    {'M', 0x0D},  // SS3 M  Enter
    {'X', '='},   // SS3 X  =
    {'j', '*'},   // SS3 j  *
    {'k', '+'},   // SS3 k  +
    {'l', ','},   // SS3 l  ,
    {'m', '-'},   // SS3 m  -
    {'n', '.'},   // SS3 n  .
    {'o', '/'},   // SS3 o  /
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},  // SS3 p..t  0..4
    {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},  // SS3 u..y  5..9
};
// clang-format on

// --- Plain bytes -------------------------------------------------------------------------------

// The scan code of every printable ASCII character on the US layout: the key that types it,
// shifted or not.
struct KeyCap {
  char plain;
  char shifted;
  std::uint8_t scan;
};

// clang-format off
constexpr KeyCap key_caps[] = {
    {'1', '!', scan::key_1}, {'2', '@', scan::key_2}, {'3', '#', scan::key_3},   // digit row
    {'4', '$', scan::key_4}, {'5', '%', scan::key_5}, {'6', '^', scan::key_6},   //
    {'7', '&', scan::key_7}, {'8', '*', scan::key_8}, {'9', '(', scan::key_9},   //
    {'0', ')', scan::key_0}, {'-', '_', scan::minus}, {'=', '+', scan::equals},  //
    {'q', 'Q', scan::q}, {'w', 'W', scan::w}, {'e', 'E', scan::e},               // top letter row
    {'r', 'R', scan::r}, {'t', 'T', scan::t}, {'y', 'Y', scan::y},               //
    {'u', 'U', scan::u}, {'i', 'I', scan::i}, {'o', 'O', scan::o},               //
    {'p', 'P', scan::p}, {'[', '{', scan::left_bracket},                         //
    {']', '}', scan::right_bracket},                                             //
    {'a', 'A', scan::a}, {'s', 'S', scan::s}, {'d', 'D', scan::d},               // home row
    {'f', 'F', scan::f}, {'g', 'G', scan::g}, {'h', 'H', scan::h},               //
    {'j', 'J', scan::j}, {'k', 'K', scan::k}, {'l', 'L', scan::l},               //
    {';', ':', scan::semicolon}, {'\'', '"', scan::apostrophe},                  //
    {'`', '~', scan::grave},                                                     //
    {'\\', '|', scan::backslash}, {'z', 'Z', scan::z}, {'x', 'X', scan::x},      // bottom row
    {'c', 'C', scan::c}, {'v', 'V', scan::v}, {'b', 'B', scan::b},               //
    {'n', 'N', scan::n}, {'m', 'M', scan::m}, {',', '<', scan::comma},           //
    {'.', '>', scan::period}, {'/', '?', scan::slash},                           //
    {' ', ' ', scan::space},                                                     // space bar
};
// clang-format on

std::uint8_t scan_of_character(std::uint8_t c) {
  for (const KeyCap& cap : key_caps) {
    if (static_cast<std::uint8_t>(cap.plain) == c || static_cast<std::uint8_t>(cap.shifted) == c) {
      return cap.scan;
    }
  }
  return 0;
}

// The control bytes 0x01-0x1F (0x1B, Esc, aside) as the Ctrl keys that type them.
Keystroke control_key(std::uint8_t c) {
  switch (c) {
    // clang-format off
    case 0x08: return {0x08, scan::h};                           // Ctrl+H, or a Backspace key
    case 0x09: return {0x09, scan::tab};                         // Tab
    case 0x0A: return {0x0A, scan::j};                           // Ctrl+J (or Ctrl+Enter)
    case 0x0D: return {0x0D, scan::enter};                       // Enter
    case cursor_right: return {cursor_right, scan::backslash};   // Ctrl+Backslash
    case cursor_left: return {cursor_left, scan::right_bracket}; // Ctrl+]
    case cursor_up: return {cursor_up, scan::key_6};             // Ctrl+6
    case cursor_down: return {cursor_down, scan::minus};         // Ctrl+-
    default: break;
      // clang-format on
  }
  assert(c >= 0x01 && c <= 0x1A);
  return {c, scan_of_character(static_cast<std::uint8_t>('a' + c - 1))};  // Ctrl+A..Ctrl+Z
}

// Esc followed by the printable character c: Alt with the key that types c. The digit row gives
// the Alt scan codes 0x78-0x83; letters and the other keys give their own scan code.
Keystroke alt_key(std::uint8_t c) {
  const std::uint8_t code = scan_of_character(c);
  if (c == ' ') return {' ', scan::space};
  if (code >= scan::key_1 && code <= scan::equals) {
    return {0, static_cast<std::uint8_t>(code - scan::key_1 + scan::alt_1)};
  }
  return {0, code};
}

Keystroke modified(PcKey key, int modifiers) {
  const PcKeyCodes& codes = pc_key_codes[static_cast<std::size_t>(key)];
  assert(codes.key == key);
  if ((modifiers & (mod_alt | mod_meta)) != 0) return codes.alt;
  if ((modifiers & mod_ctrl) != 0) return codes.ctrl;
  if ((modifiers & mod_shift) != 0) return codes.shift;
  return codes.plain;
}

// --- The parser --------------------------------------------------------------------------------

// The outcome of decoding the bytes at the front of the buffer.
struct Step {
  // overlong: a sequence longer than any key's; its bytes so far are taken, and the rest of it
  // (parameters, intermediates and the final byte) is skipped as it comes, never held back.
  enum Kind { key, nothing, unfinished, overlong } kind;
  std::size_t used = 0;  // bytes taken (key, nothing, overlong)
  Keystroke keystroke{};
};

Step give(Keystroke k, std::size_t used) { return {Step::key, used, k}; }
Step swallow(std::size_t used) { return {Step::nothing, used, {}}; }
Step wait() { return {Step::unfinished, 0, {}}; }
Step too_long(std::size_t used) { return {Step::overlong, used, {}}; }

constexpr std::size_t longest_sequence = 32;  // bytes of parameters a key sequence may carry

bool is_final(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool is_parameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }

// The parameters of a sequence: the numbers separated by ';' (sub-parameters after ':' are
// skipped). A missing number is no_number.
struct Parameters {
  int values[3] = {no_number, no_number, no_number};
  int count = 0;
};

Parameters read_parameters(const std::uint8_t* p, std::size_t n) {
  Parameters params;
  int current = no_number;
  bool in_sub = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = p[i];
    if (b == ';') {
      if (params.count < 3) params.values[params.count] = current;
      ++params.count;
      current = no_number;
      in_sub = false;
    } else if (b == ':') {
      in_sub = true;
    } else if (b >= '0' && b <= '9' && !in_sub) {
      current = (current == no_number ? 0 : current);
      if (current < 100000) current = current * 10 + (b - '0');
    }
  }
  if (params.count < 3) params.values[params.count] = current;
  ++params.count;
  return params;
}

std::optional<Keystroke> sequence_key(Intro intro, char final, int number, int modifiers) {
  for (const SequenceRow& row : sequence_table) {
    if (row.intro != intro || row.final != final) continue;
    if (row.number == no_number) {
      // Letter forms carry the key number 1 when they carry modifiers (CSI 1;5D).
      if (number != no_number && number != 1) continue;
    } else if (row.number != number) {
      continue;
    }
    return modified(row.key, modifiers | row.implied);
  }
  return std::nullopt;
}

// A key given by its character code with modifiers (CSI code;m u, and xterm's CSI 27;m;code ~).
std::optional<Keystroke> coded_key(int code, int modifiers) {
  const bool ctrl = (modifiers & mod_ctrl) != 0;
  // clang-format off
  if (code == 27) return modified(PcKey::esc, modifiers);               // Esc
  if (code == 13 && ctrl) return Keystroke{0x0A, scan::enter};           // Ctrl+Enter
  if (code == 13) return Keystroke{0x0D, scan::enter};                   // Enter
  if (code == 127 && ctrl) return Keystroke{0x7F, scan::backspace};      // Ctrl+Backspace: ⌂
  if (code == 127) return Keystroke{0x08, scan::backspace};              // Backspace
  if (code == 9 && (modifiers & mod_shift) != 0) return Keystroke{0, scan::tab};  // Shift+Tab
  if (code == 57362 && ctrl) return ctrl_break_entry;                    // Ctrl+Pause
  // clang-format on
  return std::nullopt;
}

int modifiers_of(int parameter) {
  return parameter == no_number || parameter < 1 ? 0 : parameter - 1;
}

// ESC [ ... or ESC O ... at p (n bytes, n >= 2).
Step decode_sequence(const std::uint8_t* p, std::size_t n, bool wait_over) {
  const bool ss3 = p[1] == 'O';
  std::size_t i = 2;
  if (!ss3 && n > 2 && p[2] == '[') {  // the Linux console's ESC [ [ A..E
    if (n < 4) return wait_over ? swallow(n) : wait();
    const auto k = sequence_key(Intro::linux, static_cast<char>(p[3]), no_number, 0);
    return k ? give(*k, 4) : swallow(4);
  }
  std::uint8_t leader = 0;
  if (!ss3 && i < n && p[i] >= 0x3C && p[i] <= 0x3F) leader = p[i++];
  const std::size_t parameters_start = i;
  while (i < n && is_parameter(p[i])) ++i;
  const std::size_t parameters_end = i;
  if (i > longest_sequence) return too_long(i);  // no key is this long: garbage
  // rxvt ends a Shift key with '$' where the others put '~' (CSI 2 $ is Shift+Ins).
  bool rxvt_shift = false;
  if (!ss3 && leader == 0 && i < n && p[i] == '$' && parameters_end > parameters_start) {
    rxvt_shift = true;
  } else {
    while (i < n && is_intermediate(p[i])) {
      if (++i > longest_sequence) return too_long(i);
    }
  }
  if (i >= n) {
    if (!wait_over) return wait();
    // Nothing came after ESC [ or ESC O: Alt with that key. A sequence cut off: swallowed.
    if (n == 2) return give(alt_key(p[1]), 2);
    return swallow(n);
  }
  const std::uint8_t final = p[i];
  if (!rxvt_shift && !is_final(final)) return swallow(i);  // broken off: the byte starts anew
  const std::size_t used = i + 1;
  if (leader != 0 || i > parameters_end) {
    return swallow(used);  // a reply of the terminal, or a form with intermediates
  }
  const Parameters params =
      read_parameters(p + parameters_start, parameters_end - parameters_start);
  const int number = params.values[0];
  if (ss3) {
    const int modifiers = params.count >= 2 ? modifiers_of(params.values[1]) : modifiers_of(number);
    for (const KeypadRow& row : keypad_table) {
      if (static_cast<std::uint8_t>(row.final) == final) {
        const std::uint8_t c = row.character;
        return give(c < 0x20 ? control_key(c) : Keystroke{c, scan_of_character(c)}, used);
      }
    }
    // SS3 5 A (some older terminals) puts the modifier where CSI puts the key number.
    const auto k = sequence_key(Intro::ss3, static_cast<char>(final), no_number, modifiers);
    return k ? give(*k, used) : swallow(used);
  }
  int modifiers = modifiers_of(params.values[1]);
  char form = static_cast<char>(final);
  if (rxvt_shift || final == '^' || final == '@') {  // rxvt: '$' Shift, '^' Ctrl, '@' both
    modifiers = rxvt_shift ? mod_shift : (final == '^' ? mod_ctrl : mod_ctrl | mod_shift);
    form = '~';
  }
  if (final == 'u') {
    const auto k = coded_key(number, modifiers);
    return k ? give(*k, used) : swallow(used);
  }
  if (final == '~' && number == 27 && params.count >= 3) {
    const auto k = coded_key(params.values[2], modifiers);
    return k ? give(*k, used) : swallow(used);
  }
  const auto k = sequence_key(Intro::csi, form, number, modifiers);
  return k ? give(*k, used) : swallow(used);
}

// A UTF-8 character at p: its length from the lead byte, 0 for a byte that cannot start one.
std::size_t utf8_length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The UTF-8 character at p (n bytes available, p[0] >= 0x80).
Step decode_utf8(const std::uint8_t* p, std::size_t n, bool wait_over) {
  const std::size_t length = utf8_length(p[0]);
  if (length == 0) return swallow(1);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= n) return wait_over ? swallow(n) : wait();
    if ((p[i] & 0xC0) != 0x80) return swallow(i);  // broken off: the byte starts anew
  }
  char32_t c = p[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (p[i] & 0x3Fu);
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return swallow(length);
  const std::optional<std::uint8_t> code = cp437_typed_character(c);
  if (!code) return swallow(length);
  return give({*code, 0}, length);
}

// The keystroke at the front of p (n >= 1 bytes).
Step decode_one(const std::uint8_t* p, std::size_t n, bool wait_over) {
  const std::uint8_t b = p[0];
  if (b == 0x1B) {
    if (n == 1) return wait_over ? give(modified(PcKey::esc, 0), 1) : wait();
    const std::uint8_t next = p[1];
    if (next == '[' || next == 'O') return decode_sequence(p, n, wait_over);
    if (next == 0x1B) return give(modified(PcKey::esc, 0), 1);  // Esc, then a fresh start
    if (next >= 0x20 && next <= 0x7E) return give(alt_key(next), 2);
    if (next == 0x7F || next == 0x08) return give({0, scan::backspace}, 2);  // Alt+Backspace
    if (next == 0x0D) return give({0, scan::enter}, 2);                      // Alt+Enter
    if (next == 0x09) return give({0, scan::alt_tab}, 2);                    // Alt+Tab
    if (next >= 0x80) {
      // Alt with a non-ASCII character has no PC code: the pair is dropped.
      const Step c = decode_utf8(p + 1, n - 1, wait_over);
      if (c.kind == Step::unfinished) return c;
      return swallow(1 + c.used);
    }
    return give(modified(PcKey::esc, 0), 1);  // Esc, then the control byte on its own
  }
  if (b == 0x00) return give({0, scan::key_2}, 1);         // Ctrl+2 / Ctrl+Space
  if (b == 0x7F) return give({0x08, scan::backspace}, 1);  // Backspace
  if (b < 0x20) return give(control_key(b), 1);
  if (b < 0x7F) return give({b, scan_of_character(b)}, 1);
  return decode_utf8(p, n, wait_over);
}

}  // namespace

KeyDecoder::KeyDecoder(Milliseconds escape_wait) : escape_wait_(escape_wait) {
  assert(escape_wait >= 0);
}

void KeyDecoder::feed(const std::uint8_t* bytes, std::size_t count, Milliseconds now,
                      std::vector<Keystroke>& keys) {
  if (count == 0) return;
  tick(now, keys);
  pending_.insert(pending_.end(), bytes, bytes + count);
  last_arrival_ = now;
  decode(false, keys);
}

void KeyDecoder::tick(Milliseconds now, std::vector<Keystroke>& keys) {
  if ((!pending_.empty() || skipping_) && now - last_arrival_ >= escape_wait_) {
    decode(true, keys);
    skipping_ = false;  // an overlong sequence cut off: what comes later starts anew
  }
}

std::optional<Milliseconds> KeyDecoder::deadline() const {
  if (pending_.empty() && !skipping_) return std::nullopt;
  return last_arrival_ + escape_wait_;
}

void KeyDecoder::decode(bool wait_over, std::vector<Keystroke>& keys) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    if (skipping_) {
      // The rest of an overlong sequence: up to its final byte, or up to a byte that breaks it
      // off and starts anew.
      const std::uint8_t b = pending_[pos];
      if (is_parameter(b) || is_intermediate(b)) {
        ++pos;
        continue;
      }
      skipping_ = false;
      if (is_final(b)) ++pos;
      continue;
    }
    const Step step = decode_one(pending_.data() + pos, pending_.size() - pos, wait_over);
    if (step.kind == Step::unfinished) break;
    assert(step.used > 0);
    if (step.kind == Step::key) keys.push_back(step.keystroke);
    if (step.kind == Step::overlong) skipping_ = true;
    pos += step.used;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
}

}  // namespace platform
