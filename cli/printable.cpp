#include "cli/printable.h"

#include <cassert>
#include <cstdint>

#include "console/messages.h"
#include "platform/cp437.h"

namespace cli {

std::size_t utf8_sequence_length(std::string_view text) {
  assert(!text.empty());
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80;   // the range of the second byte, narrowed for the lead bytes
  std::uint8_t high = 0xBF;  // whose plain range would allow forms that are not well-formed
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return 0;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

std::string printable(std::string_view text) { return printable_start(text, text.size()); }

std::string printable_start(std::string_view text, std::size_t most) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t characters = 0; !text.empty(); ++characters) {
    if (characters == most) {
      out += "\u2026";
      break;
    }
    const auto first = static_cast<std::uint8_t>(text[0]);
    const std::size_t length = utf8_sequence_length(text);
    const bool control =
        first < 0x20 || first == 0x7F ||
        (first == 0xC2 && length == 2 && static_cast<std::uint8_t>(text[1]) < 0xA0);
    if (length == 0 || control) {
      out += "\\x";
      out += hex[first >> 4];
      out += hex[first & 0x0F];
      text.remove_prefix(1);
    } else {
      out += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return out;
}

std::string quoted_input(std::string_view input) {
  return "„" + printable_start(input, quoted_characters) + "“";
}

std::string runtime_error_text(std::uint8_t number) {
  std::string text;
  for (const char c : console::error_text(number)) {
    text += platform::cp437_utf8(static_cast<std::uint8_t>(c));
  }
  return text;
}

std::size_t columns_of(std::string_view text) {
  std::size_t columns = 0;
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return columns;
}

}  // namespace cli
