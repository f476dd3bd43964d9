// The command line: what the process is asked to do, decided from its arguments alone.
//
// parse_command_line is a pure function from the argument list to a Command; the process entry
// then carries the Command out. Without arguments the Command is the full-screen calculator.
// Beside it:
//
//   spulenlauf --help        the usage text on standard output, status 0   (also -h)
//   spulenlauf --version     "spulenlauf 1.0.0" on standard output, status 0   (also -V)
//   spulenlauf --bogus       one line on standard error naming "--bogus", status 2
//
// The arguments are read in order and the first one that decides the outcome wins, as in the
// usual tools: "--version --help" shows the version, "--help --bogus" the usage text, and
// "--bogus --help" is a usage error. These texts are UTF-8 (they are not screen text, which is
// code page 437), in German like the program.
//
// The options are rows of one table (command_line.cpp): a new option is one row there, with its
// line of the usage text, and whatever it sets is a field of Command.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace app {

// The exit statuses of the command line's own outcomes. (The calculator's ends return theirs
// through start_program.)
inline constexpr int exit_success = 0;      // help or version shown
inline constexpr int exit_write_error = 1;  // standard output took the text only in part
inline constexpr int exit_usage = 2;        // an argument the program does not understand

enum class Action {
  run_calculator,  // the full-screen calculator, as without arguments
  show_help,       // the usage text on standard output
  show_version,    // the program's name and version on standard output
  usage_error,     // a message on standard error naming `Command::argument`
};

// Why an argument was not understood.
enum class UsageFault {
  none,
  unknown_option,       // starts with "-" (and is not "-" alone) but is no option of the table
  unexpected_argument,  // a word where the program takes none
};

// What the process is asked to do. The options of the calculator's other modes are added here.
struct Command {
  Action action = Action::run_calculator;
  UsageFault fault = UsageFault::none;  // with Action::usage_error: why
  std::string argument;                 // with Action::usage_error: the argument, as given

  bool operator==(const Command&) const = default;
};

// The program's arguments without the program's name (argv[1] onwards).
Command parse_command_line(std::span<const std::string_view> arguments);
Command parse_command_line(int argc, const char* const* argv);

// The texts of the outcomes, UTF-8, each ending in a line feed.
std::string help_text();
std::string version_text();  // "spulenlauf <version>": the version of the build
std::string usage_error_text(const Command& command);  // one line, naming the argument

// Carries out a Command other than the calculator: writes its text to `out` (help, version) or
// `err` (usage error) and returns the exit status. A write error on `out` is reported on `err`
// and gives exit_write_error.
int run_text_command(const Command& command, std::FILE* out, std::FILE* err);

}  // namespace app
