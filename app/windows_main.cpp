// The process entry on Windows: reads the command line, and for the calculator builds the console
// platform services for this process and hands the calculator's main loop to start_program, whose
// exit code it returns. The command line's other outcomes (help, version, a usage error, the
// figures of readings given on it) are carried out before anything touches the console.
//
// The display is the console's screen buffer when standard input or standard output is the
// console, so that the typed line stays visible even with standard output redirected; with
// neither the console the program draws nothing and only its standard output carries the screen
// text. The console session is made first, so that it outlives the display and keyboard that use
// it, and hands the console back at every end.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/standard_streams.h"
#include "app/write_failure.h"
#include "calculator/main_loop.h"
#include "console/program.h"
#include "platform/null_display.h"
#include "platform/windows/api.h"
#include "platform/windows/arguments.h"
#include "platform/windows/console.h"
#include "platform/windows/display.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/system.h"

namespace {

UINT found_output_code_page = 0;  // the console's output code page at start, 0 without a console

// Ctrl+C or Ctrl+Break while readings are typed on the console, or the window closed: the code page
// as found, then the default handling (the end of the process).
BOOL WINAPI restore_code_page(DWORD) {
  SetConsoleOutputCP(found_output_code_page);
  return FALSE;
}

// The command line's texts and figures are UTF-8, and the console shows bytes in its output code
// page: that code page is UTF-8 while they are written, and as found again afterwards, also when
// the run is broken off. Redirected, the bytes go out as they are, with the same line ends as on
// every system (no text mode).
int run_command_line_mode(const app::Command& command) {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  found_output_code_page = GetConsoleOutputCP();
  if (found_output_code_page != 0) {
    SetConsoleCtrlHandler(restore_code_page, TRUE);
    SetConsoleOutputCP(CP_UTF8);
  }
  int status = 0;
  if (command.action == app::Action::print_figures) {
    platform::WindowsConsole no_console(nullptr, nullptr);  // the console is not used
    platform::WindowsSystem system(no_console);
    status = app::run_on_standard_streams(command.request, system);
  } else {
    status = app::run_text_command(command, stdout, stderr);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  if (found_output_code_page != 0) {
    SetConsoleOutputCP(found_output_code_page);
    SetConsoleCtrlHandler(restore_code_page, FALSE);
  }
  return status;
}

}  // namespace

// The wide entry (linked with -municode): the arguments as typed, in UTF-16, which the command
// line reads as UTF-8 (platform/windows/arguments.h).
int wmain(int argc, wchar_t** argv) {
  const std::vector<std::string> arguments = platform::utf8_arguments(argc, argv);
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  const app::Command command = app::parse_command_line(views);
  if (command.action != app::Action::run_calculator) return run_command_line_mode(command);

  platform::WindowsConsole console;
  platform::NullDisplay no_display;
  std::optional<platform::WindowsDisplay> console_display;
  if (console.has_screen()) console_display.emplace(console);
  platform::Display& display =
      console_display ? static_cast<platform::Display&>(*console_display) : no_display;
  platform::WindowsKeyboard keyboard(console);
  platform::WindowsSystem system(console);
  platform::install({&display, &keyboard, &system});
  platform::WindowsConsole::set_end_hook(console::settle_streams_at_signal);

  // Standard output carries the screen's own code page.
  const int code = console::start_program(
      calculator::run_calculator, {.stdout_encoding = console::GlyphEncoding::code_page_437});
  display.flush();
  console.restore();
  platform::WindowsConsole::set_end_hook(nullptr);
  if (const auto failure = console::output_failure()) {
    return app::end_for_write_failure(*failure, stderr);
  }
  if (const auto failure = console::input_failure()) {
    return app::end_for_read_failure(*failure, stderr);
  }
  return code;
}
