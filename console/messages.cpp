#include "console/messages.h"

#include <cassert>

namespace console {

namespace {

struct Message {
  std::uint16_t key;  // message key
  Text text;          // code page 437 bytes
};

// Looked up by key, not by position: the keys are sparse. Each key appears once.
constexpr Message messages[] = {
    {0x1005, "Unzul\x84ssiger Funktionsaufruf"},                // error 5: argument out of range
    {0x1006, "\x9A" "berlauf"},                                 // error 6: overflow
    {0x1007, "Speicherkapazit\x84t reicht nicht aus"},          // error 7: not enough memory
    {0x100B, "Division durch Null"},                            // error 11: division by zero
    {0x100D, "Unvertr\x84gliche Datentypen"},                   // error 13: type mismatch
    {0x103E, "Eingabe nach Dateiende"},                         // error 62: input past end
    {0x10FF, "Fehler kann nicht ausgegeben werden"},            // a numbered error without text
    {0x8000, "Korrigieren Sie die Eingabe"},                    // input it cannot use
    {0x8007, "Beliebige Taste zum Fortsetzen dr\x81" "cken"},   // the pause prompt
    {0x8008, " in "},                                           // error report
    {0x800B, "Modul "},                                         // error report
    {0x800C, " an Adresse "},                                   // error report
    {0x800D, "*Unterbrochen*"},                                 // the interrupted end
    {0x9800, "DOS 2.10 oder h\x94here Version erforderlich"},   // start-up: system too old
    {0x9802, "Speicherkapazit\x84t reicht nicht aus"},          // start-up: not enough memory
    {0x9AFF, "\r\nLaufzeitfehler "},                            // heading of a fatal failure
    {0x9A02, "R6002\r\n- Gleitkomma nicht geladen\r\n"},        // fatal: no arithmetic
};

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
  const auto text = message_text(static_cast<std::uint16_t>(message_error_base + number));
  if (text) return *text;
  const auto fallback = message_text(message_no_text);
  assert(fallback);
  return *fallback;
}

}  // namespace console
