#include "console/messages.h"

#include <cassert>

namespace console {

namespace {

struct Message {
  std::uint16_t key;  // message key
  Text text;          // code page 437 bytes
};

// Looked up by key, not by position: the keys are sparse. Each key appears once.
// clang-format off
constexpr Message messages[] = {
    {error_key(illegal_function_call), "Unzul\x84ssiger Funktionsaufruf"},
    {error_key(overflow),              "\x9A" "berlauf"},
    {error_key(out_of_memory),         "Speicherkapazit\x84t reicht nicht aus"},
    // Kept on purpose: no step of this program divides by a value that can be zero, but the
    // error has its number and its text like the others.
    {error_key(division_by_zero),      "Division durch Null"},
    {error_key(type_mismatch),         "Unvertr\x84gliche Datentypen"},
    {error_key(input_past_end),        "Eingabe nach Dateiende"},
    {message_no_text,                  "Fehler kann nicht ausgegeben werden"},
    {message_correct_input,            "Korrigieren Sie die Eingabe"},
    {message_press_any_key,            "Beliebige Taste zum Fortsetzen dr\x81" "cken"},
    {message_in,                       " in "},
    {message_module,                   "Modul "},
    {message_at_address,               " an Adresse "},
    {message_interrupted,              "*Unterbrochen*"},
    // Kept on purpose: the start-up failures of a platform with an operating-system version to
    // check and a fixed data area to fit; the platforms so far have neither, so nothing writes
    // these two yet.
    {message_dos_version,              "DOS 2.10 oder h\x94here Version erforderlich"},
    {message_startup_memory,           "Speicherkapazit\x84t reicht nicht aus"},
    {message_fatal_heading,            "\r\nLaufzeitfehler "},
    {message_no_floating_point,        "R6002\r\n- Gleitkomma nicht geladen\r\n"},
};
// clang-format on

constexpr bool keys_unique() {
  for (std::size_t i = 0; i < std::size(messages); ++i)
    for (std::size_t j = i + 1; j < std::size(messages); ++j)
      if (messages[i].key == messages[j].key) return false;
  return true;
}
static_assert(keys_unique(), "a message key appears twice");

}  // namespace

std::optional<Text> message_text(std::uint16_t key) {
  for (const Message& message : messages)
    if (message.key == key) return message.text;
  return std::nullopt;
}

Text error_text(std::uint8_t number) {
  const auto text = message_text(error_key(number));
  if (text) return *text;
  const auto fallback = message_text(message_no_text);
  assert(fallback);
  return *fallback;
}

}  // namespace console
