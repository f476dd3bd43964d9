// The message table: every German text of the run-time, by its 16-bit message key.
//
// A numbered runtime error n has the key 0x1000 + n (error_key); keys 0x80nn are notices, 0x98nn
// start-up failures, 0x9Ann fatal failures (0x9AFF their heading). The texts are code page 437
// bytes and stand only in the table (console/messages.cpp); code names them by their keys.
#pragma once

#include <cstdint>
#include <optional>

#include "console/runtime_error.h"
#include "console/text_screen.h"

namespace console {

enum MessageKey : std::uint16_t {
  message_error_base = 0x1000,         // + the error number: the text of a numbered error
  message_no_text = 0x10FF,            // shown for a numbered error that has no text
  message_correct_input = 0x8000,      // after a typed line that is not exactly one number
  message_press_any_key = 0x8007,      // the pause prompt
  message_in = 0x8008,                 // error report: between the error's text and the module
  message_module = 0x800B,             // error report: in front of the module name
  message_at_address = 0x800C,         // error report: in front of the location
  message_interrupted = 0x800D,        // the interrupted end, behind the typed text
  message_dos_version = 0x9800,        // start-up failure: the operating system is too old
  message_startup_memory = 0x9802,     // start-up failure: not enough memory
  message_fatal_heading = 0x9AFF,      // heading of a fatal failure (starts with CR LF)
  message_no_floating_point = 0x9A02,  // fatal failure: the arithmetic cannot be set up
};

// The key of runtime error `number`: error_key(overflow) is 0x1006.
constexpr std::uint16_t error_key(std::uint8_t number) {
  return static_cast<std::uint16_t>(message_error_base + number);
}

// The text stored under `key`, in code page 437; std::nullopt when the table has none.
// message_text(error_key(overflow)) is the overflow text; message_text(0x1001) has no text.
std::optional<Text> message_text(std::uint16_t key);

// The text of runtime error `number`, or the text of message_no_text when the table has none.
Text error_text(std::uint8_t number);

}  // namespace console
