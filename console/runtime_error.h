// The `runtime error`: a failure identified by an 8-bit number.
//
// Every failure of the program is raised through `raise_error`, which never returns: it throws a
// RuntimeError. Only two places catch one: the error handler in force (installed by the keyboard
// input around the conversion of a typed line, see `with_error_handler`) and `start_program`,
// which writes the error report and ends the program.
#pragma once

#include <cstdint>

namespace console {

// The numbers of this system; their texts are in the message table (console/messages).
enum ErrorNumber : std::uint8_t {
  illegal_function_call = 5,  // a console operation got an argument out of its range
  overflow = 6,               // a result beyond its type's range
  out_of_memory = 7,          // not enough memory
  division_by_zero = 11,      // a division by zero
  type_mismatch = 13,         // a type suffix that does not fit, a text under a number picture
  input_past_end = 62,        // redirected input has ended
};

// Where an error was raised. The error report shows it after " an Adresse " as XXXX:XXXX: the
// upper 16 bits are the module, the lower 16 bits the raising step within it. The codes are fixed
// so that a report reads the same from run to run and build to build; a new raising site gets a
// new code here and keeps it.
enum class ErrorSite : std::uint32_t {
  // 0001: the tape-time model
  scale_reading = 0x0001'0010,      // counter reading x 1.1 overflows binary32
  revolution_count = 0x0001'0020,   // rounded scaled reading outside -32768..32767
  deck_figure = 0x0001'0030,        // a ratio or tape speed that is no positive finite number
  minutes = 0x0001'0040,            // minutes beyond the binary32 range (a tiny tape speed)
  search_minutes = 0x0001'0050,     // a time to look for that is negative or not finite
  calibration_point = 0x0001'0060,  // a calibration without points, or with an unusable one
  calibration_ratio = 0x0001'0070,  // points that determine no ratio of calculator::ratio_range
  // 0002: the text screen
  set_color_foreground = 0x0002'0010,  // foreground outside 0..31
  set_color_background = 0x0002'0020,  // background outside 0..15
  // 0003: number output
  picture_without_field = 0x0003'0010,   // a number written with a picture that has no field
  picture_field_too_long = 0x0003'0020,  // a numeric field longer than 24 characters
  text_under_picture = 0x0003'0030,      // a text item while a picture is active
  picture_too_long = 0x0003'0040,        // set_picture with a picture longer than its buffer
  // 0004: number input conversion
  decimal_overflow = 0x0004'0010,  // the scaled decimal reaches 2^1024 - 2^970
  single_overflow = 0x0004'0020,   // the binary64 value is too large for binary32
  suffix_integer = 0x0004'0030,    // "%" on a number that is no 16-bit integer
  suffix_long = 0x0004'0040,       // "&" on a number that is no 32-bit integer
  // 0005: keyboard input
  input_ended = 0x0005'0010,  // standard input ended while a line was read
  // 0006: start-up
  text_memory = 0x0006'0010,       // the free memory for texts is too small
  memory_exhausted = 0x0006'0020,  // an allocation failed while the program ran
};

// A raised runtime error: its number and the site that raised it.
struct RuntimeError {
  std::uint8_t number;  // 1..255
  ErrorSite site;       // where it was raised
};

// Raises runtime error `number` at `site`; never returns.
[[noreturn]] void raise_error(std::uint8_t number, ErrorSite site);

// Whether an error handler is in force (at most one is).
bool error_handler_in_force();

// Runs `body` with `handler` as the error handler in force: a runtime error raised inside `body`
// does not end the program but is handed to `handler` with its number, after `body` has been
// abandoned. The handler is in force only while `body` runs. Returns true when `body` completed,
// false when an error was handed to the handler.
template <class Body, class Handler>
bool with_error_handler(Body&& body, Handler&& handler);

namespace detail {
void enter_error_handler();
void leave_error_handler();
}  // namespace detail

template <class Body, class Handler>
bool with_error_handler(Body&& body, Handler&& handler) {
  std::uint8_t number = 0;
  detail::enter_error_handler();
  try {
    body();
  } catch (const RuntimeError& error) {
    number = error.number;
  } catch (...) {
    detail::leave_error_handler();
    throw;
  }
  detail::leave_error_handler();
  if (number == 0) return true;
  handler(number);
  return false;
}

}  // namespace console
