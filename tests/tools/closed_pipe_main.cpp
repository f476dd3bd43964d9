// A small program for the process tests: the program's start and its error end on the POSIX
// operating-system services, with nothing of the calculator. It copies its standard input to the
// console character output byte by byte and, when the input ends, ends with runtime error 62 and
// its report. With both streams pipes that is: the input, then
// CR LF "Eingabe nach Dateiende in Modul LORK     an Adresse 0005:0010" CR LF, exit code 0.
#include <optional>
#include <string_view>

#include "console/program.h"
#include "console/runtime_error.h"
#include "platform/memory/display.h"
#include "platform/terminal/system.h"

namespace {

// No key is ever typed: with the streams redirected the program never waits for one.
class NoKeyboard final : public platform::Keyboard {
 public:
  std::optional<platform::Keystroke> poll_key() override { return std::nullopt; }
  bool key_waiting() override { return false; }
  void wait_for_key() override {}
  bool enhanced() const override { return false; }
  void discard() override {}
};

void copy_input() {
  while (const auto byte = platform::system().read_stdin_byte()) {
    const char text = static_cast<char>(*byte);
    console::console_write(std::string_view(&text, 1));
  }
  console::raise_error(console::input_past_end, console::ErrorSite::input_ended);
}

}  // namespace

int main() {
  platform::PosixSystem system;
  platform::MemoryDisplay display;
  NoKeyboard keyboard;
  platform::install({&display, &keyboard, &system});
  return console::start_program(copy_input);
}
