#include "platform/memory/keyboard.h"

#include <string>

#include "platform/memory/system.h"

namespace platform {

namespace {

namespace scan = platform::scan;

struct NamedKey {
  std::string_view name;  // as written between braces
  Keystroke key;          // character code, scan code
};

// The keys with a name of their own, as the PC keyboard service reports them.
// clang-format off
constexpr NamedKey named_keys[] = {
    {"Enter",          {0x0D, scan::enter}},
    {"Ctrl+Enter",     {0x0A, scan::enter}},
    {"Esc",            {0x1B, scan::esc}},
    {"Backspace",      {0x08, scan::backspace}},
    {"Ctrl+Backspace", {0x7F, scan::backspace}},
    {"Tab",            {0x09, scan::tab}},
    {"Shift+Tab",      {0x00, scan::tab}},
    {"Home",           {0x00, scan::home}},
    {"Up",             {0x00, scan::up}},
    {"PgUp",           {0x00, scan::page_up}},
    {"Left",           {0x00, scan::left}},
    {"Right",          {0x00, scan::right}},
    {"End",            {0x00, scan::end}},
    {"Down",           {0x00, scan::down}},
    {"PgDn",           {0x00, scan::page_down}},
    {"Ins",            {0x00, scan::insert}},
    {"Del",            {0x00, scan::del}},
    {"Ctrl+PrtSc",     {0x00, scan::ctrl_print_screen}},
    {"Ctrl+Left",      {0x00, scan::ctrl_left}},
    {"Ctrl+Right",     {0x00, scan::ctrl_right}},
    {"Ctrl+End",       {0x00, scan::ctrl_end}},
    {"Ctrl+PgDn",      {0x00, scan::ctrl_page_down}},
    {"Ctrl+Home",      {0x00, scan::ctrl_home}},
    {"Ctrl+PgUp",      {0x00, scan::ctrl_page_up}},
    {"Ctrl+Break",     ctrl_break_entry},
    {"Ctrl+2",         {0x00, scan::key_2}},
    {"Ctrl+6",         {cursor_up, scan::key_6}},
    {"Ctrl+-",         {cursor_down, scan::minus}},
    {"Ctrl+\\",        {cursor_right, scan::backslash}},
    {"Ctrl+]",         {cursor_left, scan::right_bracket}},
    {"Alt+-",          {0x00, scan::alt_minus}},
    {"Alt+=",          {0x00, scan::alt_equals}},
};
// clang-format on

// The scan codes of the letter keys A to Z.
constexpr std::uint8_t letter_scans[26] = {
    scan::a, scan::b, scan::c, scan::d, scan::e, scan::f, scan::g, scan::h, scan::i,
    scan::j, scan::k, scan::l, scan::m, scan::n, scan::o, scan::p, scan::q, scan::r,
    scan::s, scan::t, scan::u, scan::v, scan::w, scan::x, scan::y, scan::z,
};

// The prefixes of the function-key names ("Shift+F1") and the key they stand for.
struct FunctionPrefix {
  std::string_view prefix;  // before "F1" .. "F12"
  scan::Held held;          // the key held with the function key
};
constexpr FunctionPrefix function_prefixes[] = {
    {"", scan::Held::nothing},
    {"Shift+", scan::Held::shift},
    {"Ctrl+", scan::Held::ctrl},
    {"Alt+", scan::Held::alt},
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "E0:4B" -> (0xE0, 0x4B).
std::optional<Keystroke> raw_keystroke(std::string_view name) {
  if (name.size() != 5 || name[2] != ':') return std::nullopt;
  const int digits[4] = {hex_digit(name[0]), hex_digit(name[1]), hex_digit(name[3]),
                         hex_digit(name[4])};
  for (int digit : digits)
    if (digit < 0) return std::nullopt;
  return Keystroke{static_cast<std::uint8_t>(digits[0] * 16 + digits[1]),
                   static_cast<std::uint8_t>(digits[2] * 16 + digits[3])};
}

std::optional<Keystroke> function_key(std::string_view name) {
  for (const FunctionPrefix& p : function_prefixes) {
    if (name.substr(0, p.prefix.size()) != p.prefix) continue;
    const std::string_view rest = name.substr(p.prefix.size());
    for (int k = 1; k <= 12; ++k) {
      if (rest == "F" + std::to_string(k)) return Keystroke{0x00, scan::function_key(k, p.held)};
    }
  }
  return std::nullopt;
}

std::optional<Keystroke> letter_key(std::string_view name) {
  const bool ctrl = name.starts_with("Ctrl+");
  const bool alt = name.starts_with("Alt+");
  if (!ctrl && !alt) return std::nullopt;
  const std::string_view rest = name.substr(ctrl ? 5 : 4);
  if (rest.size() != 1) return std::nullopt;
  const char c = rest[0];
  if (c >= 'A' && c <= 'Z') {
    const std::uint8_t code = letter_scans[c - 'A'];
    return ctrl ? Keystroke{static_cast<std::uint8_t>(c - 'A' + 1), code} : Keystroke{0x00, code};
  }
  if (alt && c >= '0' && c <= '9') {
    // Alt+1 to Alt+9 follow each other; Alt+0 comes after Alt+9.
    const int code = c == '0' ? scan::alt_0 : scan::alt_1 + (c - '1');
    return Keystroke{0x00, static_cast<std::uint8_t>(code)};
  }
  return std::nullopt;
}

Keystroke named_key(std::string_view name) {
  for (const NamedKey& key : named_keys)
    if (key.name == name) return key.key;
  if (const auto key = raw_keystroke(name)) return *key;
  if (const auto key = function_key(name)) return *key;
  if (const auto key = letter_key(name)) return *key;
  throw std::invalid_argument("unknown key name in a keystroke script: {" + std::string(name) +
                              "}");
}

}  // namespace

ScriptExhausted::ScriptExhausted()
    : std::logic_error("the program waits for a key, and the keystroke script has none left") {}

std::vector<Keystroke> parse_keys(std::string_view script) {
  std::vector<Keystroke> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      keys.push_back(Keystroke{static_cast<std::uint8_t>(script[i]), 0x00});
      continue;
    }
    if (script.substr(i, 3) == "{{}") {
      keys.push_back(Keystroke{'{', 0x00});
      i += 2;
      continue;
    }
    const std::size_t close = script.find('}', i + 1);
    if (close == std::string_view::npos)
      throw std::invalid_argument("unclosed brace in a keystroke script");
    keys.push_back(named_key(script.substr(i + 1, close - i - 1)));
    i = close;
  }
  return keys;
}

MemoryKeyboard::MemoryKeyboard(std::string_view script, bool enhanced) : enhanced_(enhanced) {
  type(script);
}

std::optional<Keystroke> MemoryKeyboard::poll_key() {
  if (buffer_.empty()) return std::nullopt;
  const Keystroke key = buffer_.front();
  buffer_.pop_front();
  return key;
}

void MemoryKeyboard::wait_for_key() {
  ++waits_;
  if (on_wait) on_wait();
  if (!buffer_.empty()) return;
  if (script_.empty()) throw ScriptExhausted();
  buffer_.insert(buffer_.end(), script_.front().begin(), script_.front().end());
  script_.pop_front();
}

void MemoryKeyboard::discard() {
  ++discards_;
  keys_discarded_ += static_cast<int>(buffer_.size());
  buffer_.clear();
}

void MemoryKeyboard::type(std::string_view script) {
  for (const Keystroke& key : parse_keys(script)) script_.push_back({key});
}

void MemoryKeyboard::type_burst(std::string_view script) {
  std::vector<Keystroke> keys = parse_keys(script);
  if (!keys.empty()) script_.push_back(std::move(keys));
}

void MemoryKeyboard::type_ahead(std::string_view script) {
  for (const Keystroke& key : parse_keys(script)) buffer_.push_back(key);
}

void MemoryKeyboard::type_during_pause(MemorySystem& system, std::string_view script) {
  system.on_pause = [this, keys = parse_keys(script)] {
    buffer_.insert(buffer_.end(), keys.begin(), keys.end());
  };
}

}  // namespace platform
