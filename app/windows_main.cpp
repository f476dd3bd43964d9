// The process entry on Windows: builds the console platform services for this process and hands
// the calculator's main loop to start_program, whose exit code it returns.
//
// The display is the console's screen buffer when standard input or standard output is the
// console, so that the typed line stays visible even with standard output redirected; with
// neither the console the program draws nothing and only its standard output carries the screen
// text. The console session is made first, so that it outlives the display and keyboard that use
// it, and hands the console back at every end.
#include <optional>

#include "calculator/main_loop.h"
#include "console/program.h"
#include "platform/null_display.h"
#include "platform/windows_console.h"
#include "platform/windows_display.h"
#include "platform/windows_keyboard.h"
#include "platform/windows_system.h"

int main() {
  platform::WindowsConsole console;
  platform::NullDisplay no_display;
  std::optional<platform::WindowsDisplay> console_display;
  if (console.has_screen()) console_display.emplace(console);
  platform::Display& display =
      console_display ? static_cast<platform::Display&>(*console_display) : no_display;
  platform::WindowsKeyboard keyboard(console);
  platform::WindowsSystem system(console);
  platform::install({&display, &keyboard, &system});

  const int code = console::start_program(calculator::run_calculator);
  display.flush();
  console.restore();
  return code;
}
