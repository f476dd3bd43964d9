// The process entry: reads the command line, and for the calculator builds the platform services
// for this process and hands the calculator's main loop to start_program, whose exit code it
// returns. The command line's other outcomes (help, version, a usage error, the figures of
// readings and the table) are carried out before anything touches the terminal.
//
// The display is the controlling terminal when standard input or standard output is one, so that
// the typed line stays visible even with standard output redirected; with neither a terminal the
// program draws nothing and only its standard output carries the screen text. The terminal
// session is made first, so that it outlives the display and keyboard that register with it, and
// hands the terminal back at every end. A signal that ends the program on request (SIGTERM,
// SIGHUP, SIGQUIT) while the session is in force also writes out the collected standard output
// and sets a regular file on standard input back; without a terminal no signal is caught, and
// such a signal ends the program as it ends any filter, with what was collected unwritten. A
// failed write of standard output is reported once the terminal is handed back.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/command_line.h"
#include "app/standard_streams.h"
#include "app/write_failure.h"
#include "calculator/main_loop.h"
#include "console/program.h"
#include "platform/null_display.h"
#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/session.h"
#include "platform/terminal/system.h"

namespace {

// A process started with standard input, output or error closed would hand those numbers to the
// first descriptors it opens (the terminal session's event pipe), and then read or write the wrong
// thing. Each closed one is taken by the null device instead: standard input reads as ended and
// standard error takes writes without effect. Standard output is opened for reading only, so that
// its first write fails with EBADF and ends the program as every refused write does: output that
// nobody can receive is never reported as a success.
void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) {
      const int opened = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
      if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_descriptors();
  const app::Command command = app::parse_command_line(argc, argv);
  if (command.action == app::Action::print_figures) {
    platform::PosixSystem system;  // ignores SIGPIPE
    return app::run_on_standard_streams(command.request, system);
  }
  if (command.action != app::Action::run_calculator) {
    return app::run_text_command(command, stdout, stderr);
  }
  // A terminal that cannot show the screen is left untouched: with the keys to be typed there
  // the calculator cannot run, and says what to do instead; with standard input redirected the
  // screen text goes to standard output as it would to a file.
  platform::TerminalSession session(platform::terminal_shows_screen(std::getenv("TERM")));
  if (session.cannot_show_screen()) {
    std::fputs(app::no_screen_text().c_str(), stderr);
    return app::exit_no_screen;
  }
  platform::NullDisplay no_display;
  std::optional<platform::TerminalDisplay> terminal_display;
  if (session.has_terminal()) {
    terminal_display.emplace(session, platform::renderer_options_from_environment());
  }
  platform::Display& display =
      terminal_display ? static_cast<platform::Display&>(*terminal_display) : no_display;
  platform::TerminalKeyboard keyboard(session);
  platform::PosixSystem system(&session);
  platform::install({&display, &keyboard, &system});
  platform::TerminalSession::set_end_signal_hook(console::settle_streams_at_signal);

  // Standard output carries the screen's own code page.
  const int code = console::start_program(
      calculator::run_calculator, {.stdout_encoding = console::GlyphEncoding::code_page_437});
  display.flush();
  session.restore();
  platform::TerminalSession::set_end_signal_hook(nullptr);
  if (const auto failure = console::output_failure()) {
    return app::end_for_write_failure(*failure, stderr);
  }
  if (const auto failure = console::input_failure()) {
    return app::end_for_read_failure(*failure, stderr);
  }
  return code;
}
