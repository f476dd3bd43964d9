// The message table: every German text of the run-time, by its 16-bit message key.
//
// A numbered runtime error n has the key 0x1000 + n; keys 0x80nn are notices, 0x98nn start-up
// failures, 0x9Ann fatal failures (0x9AFF their heading). The texts are code page 437 bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "console/text_screen.h"

namespace console {

enum MessageKey : std::uint16_t {
  message_error_base = 0x1000,        // + the error number
  message_no_text = 0x10FF,           // "Fehler kann nicht ausgegeben werden"
  message_correct_input = 0x8000,     // "Korrigieren Sie die Eingabe"
  message_press_any_key = 0x8007,     // "Beliebige Taste zum Fortsetzen drücken"
  message_in = 0x8008,                // " in "
  message_module = 0x800B,            // "Modul "
  message_at_address = 0x800C,        // " an Adresse "
  message_interrupted = 0x800D,       // "*Unterbrochen*"
  message_dos_version = 0x9800,       // start-up failure: operating system too old
  message_startup_memory = 0x9802,    // start-up failure: not enough memory
  message_fatal_heading = 0x9AFF,     // CR LF "Laufzeitfehler "
  message_no_floating_point = 0x9A02  // "R6002" CR LF "- Gleitkomma nicht geladen" CR LF
};

// The text stored under `key`, in code page 437; std::nullopt when the table has none.
// message_text(0x1006) is "\x9A" "berlauf"; message_text(0x1001) has no text.
std::optional<Text> message_text(std::uint16_t key);

// The text of runtime error `number` (key 0x1000 + number), or "Fehler kann nicht ausgegeben
// werden" when the table has none.
Text error_text(std::uint8_t number);

}  // namespace console
