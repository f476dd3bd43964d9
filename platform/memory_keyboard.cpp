#include "platform/memory_keyboard.h"

#include <string>

#include "platform/memory_system.h"

namespace platform {

namespace {

struct NamedKey {
  std::string_view name;  // as written between braces
  Keystroke key;          // character code, scan code
};

// The keys with a name of their own, as the PC keyboard service reports them.
constexpr NamedKey named_keys[] = {
    {"Enter", {0x0D, 0x1C}},           // Enter
    {"Ctrl+Enter", {0x0A, 0x1C}},      // Ctrl+Enter
    {"Esc", {0x1B, 0x01}},             // Esc
    {"Backspace", {0x08, 0x0E}},       // Backspace
    {"Ctrl+Backspace", {0x7F, 0x0E}},  // Ctrl+Backspace
    {"Tab", {0x09, 0x0F}},             // Tab
    {"Shift+Tab", {0x00, 0x0F}},       // Shift+Tab
    {"Home", {0x00, 0x47}},            // Home
    {"Up", {0x00, 0x48}},              // Up
    {"PgUp", {0x00, 0x49}},            // PgUp
    {"Left", {0x00, 0x4B}},            // Left
    {"Right", {0x00, 0x4D}},           // Right
    {"End", {0x00, 0x4F}},             // End
    {"Down", {0x00, 0x50}},            // Down
    {"PgDn", {0x00, 0x51}},            // PgDn
    {"Ins", {0x00, 0x52}},             // Ins
    {"Del", {0x00, 0x53}},             // Del
    {"Ctrl+PrtSc", {0x00, 0x72}},      // Ctrl+PrtSc
    {"Ctrl+Left", {0x00, 0x73}},       // Ctrl+Left
    {"Ctrl+Right", {0x00, 0x74}},      // Ctrl+Right
    {"Ctrl+End", {0x00, 0x75}},        // Ctrl+End
    {"Ctrl+PgDn", {0x00, 0x76}},       // Ctrl+PgDn
    {"Ctrl+Home", {0x00, 0x77}},       // Ctrl+Home
    {"Ctrl+PgUp", {0x00, 0x84}},       // Ctrl+PgUp
    {"Ctrl+Break", {0x00, 0x00}},      // the break entry
    {"Ctrl+2", {0x00, 0x03}},          // Ctrl+2
    {"Ctrl+6", {0x1E, 0x07}},          // Ctrl+6
    {"Ctrl+-", {0x1F, 0x0C}},          // Ctrl+-
    {"Ctrl+\\", {0x1C, 0x2B}},         // Ctrl+backslash
    {"Ctrl+]", {0x1D, 0x1B}},          // Ctrl+]
    {"Alt+-", {0x00, 0x82}},           // Alt+-
    {"Alt+=", {0x00, 0x83}},           // Alt+=
};

// The scan codes of the letter keys A to Z.
constexpr std::uint8_t letter_scans[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,  // A B C D E F G H I
    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,  // J K L M N O P Q R
    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,        // S T U V W X Y Z
};

// Scan codes of F1 to F12: plain, with Shift, with Ctrl, with Alt.
struct FunctionKeyScans {
  std::uint8_t first_ten;  // scan code of F1; F2 to F10 follow
  std::uint8_t f11;        // scan code of F11; F12 follows
};
constexpr FunctionKeyScans function_scans[] = {
    {0x3B, 0x85},  // F1 .. F12
    {0x54, 0x87},  // Shift+F1 .. Shift+F12
    {0x5E, 0x89},  // Ctrl+F1 .. Ctrl+F12
    {0x68, 0x8B},  // Alt+F1 .. Alt+F12
};
constexpr std::string_view function_prefixes[] = {"", "Shift+", "Ctrl+", "Alt+"};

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
  for (std::size_t i = 0; i < std::size(function_prefixes); ++i) {
    const std::string_view prefix = function_prefixes[i];
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    for (int k = 1; k <= 12; ++k) {
      if (rest != "F" + std::to_string(k)) continue;
      const FunctionKeyScans scans = function_scans[i];
      const int scan = k <= 10 ? scans.first_ten + k - 1 : scans.f11 + k - 11;
      return Keystroke{0x00, static_cast<std::uint8_t>(scan)};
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
    const std::uint8_t scan = letter_scans[c - 'A'];
    return ctrl ? Keystroke{static_cast<std::uint8_t>(c - 'A' + 1), scan} : Keystroke{0x00, scan};
  }
  if (alt && c >= '0' && c <= '9') {
    // Alt+1 .. Alt+9 are 0x78 .. 0x80, Alt+0 is 0x81.
    const int scan = c == '0' ? 0x81 : 0x78 + (c - '1');
    return Keystroke{0x00, static_cast<std::uint8_t>(scan)};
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
