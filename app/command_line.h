// The command line: what the process is asked to do, decided from its arguments alone.
//
// parse_command_line is a pure function from the argument list to a Command; the process entry
// then carries the Command out. Without arguments the Command is the full-screen calculator.
// Beside it:
//
//   spulenlauf --help        the usage text on standard output, status 0   (also -h)
//   spulenlauf --version     "spulenlauf <the project's version>" on standard output, status 0 (-V)
//   spulenlauf --bogus       one line on standard error naming "--bogus", status 2
//   spulenlauf 100 1,5       the figures of readings on standard output (a cli::Request)
//   spulenlauf -             the same for the lines of standard input
//   spulenlauf --table       the printable table
//   spulenlauf --at 1:30 -c 750   a search (--at, --left, --span, --fits), or --calibrate
//   spulenlauf --completion bash  the shell's completion script on standard output (app/completion)
//
// The arguments are read in order and the first one that decides the outcome wins, as in the
// usual tools: "--version --help" shows the version, "--help --bogus" the usage text, and
// "--bogus --help" is a usage error. Readings and the options of the figures decide nothing, so
// they may come in any order ("100 -c 750" is "-c 750 100"); what does not fit together is a
// usage error once all arguments are read. An option's value is the next argument, follows "="
// after a long name or is joined to a short one ("--format csv", "--format=csv", "-c 750",
// "-c750"). An argument that starts with "-" and then a
// digit, a point or a comma is a reading ("-5"), and "--" ends the options. These texts are
// UTF-8 (they are not screen text, which is code page 437), in German like the program.
//
// The options are rows of one table (command_line.cpp): a new option is one row there, with its
// line of the usage text, and whatever it sets is a field of Command. The usage text around the
// option lines is app/help.txt, and every message names options as that table spells them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run.h"

namespace app {

// The exit statuses of the command line's own outcomes. (The calculator's ends return theirs
// through start_program; a failed write of standard output ends every mode as app/write_failure
// says.)
// The statuses are those of the figures' runs, so that each number means one thing.
inline constexpr int exit_success = cli::exit_success;      // help or version shown
inline constexpr int exit_write_error = cli::exit_failure;  // standard output refused the text
inline constexpr int exit_read_error = cli::exit_failure;   // standard input could not be read
inline constexpr int exit_usage = cli::exit_usage;          // an argument not understood
inline constexpr int exit_no_screen = cli::exit_failure;    // the terminal cannot show the screen

enum class Action {
  run_calculator,   // the full-screen calculator, as without arguments
  show_help,        // the usage text on standard output
  show_version,     // the program's name and version on standard output
  show_completion,  // the completion script of `Command::shell` on standard output
  print_figures,    // the figures of readings, or the table, as `Command::request` asks
  usage_error,      // a message on standard error naming `Command::argument`
};

// Why an argument was not understood.
enum class UsageFault {
  none,
  unknown_option,         // starts with "-" (and is not "-" alone or a reading) but is no option of
                          // the table, or gives a value to an option that takes none
  unexpected_argument,    // a word where the program takes none (a reading with --table)
  missing_value,          // an option that takes a value is the last argument
  unknown_cassette,       // -c names no cassette: `value`
  unknown_format,         // --format names no format: `value`
  bad_number,             // --from, --to or --step: `value` is no number of the table's range
  step_not_positive,      // --step 0 or below
  range_reversed,         // --to lies below --from
  needs_table,            // --from, --to or --step without --table
  hours_minutes_text,     // --hm with another format than text, or with --table
  format_conflict,        // --csv-de with --format text or json (`value`)
  chart_without_figures,  // --format svg without --table or --calibrate (`value`: --calibrate)
  no_reading,             // options of the figures, but neither a reading nor a mode
  missing_second_value,   // an option of two values (--span A B) has only one
  options_conflict,       // two modes (--table, --at, ...), or --ratio with --calibrate: the
                          // option given before is `value`
  needs_option,           // --after without --fits, --save without --calibrate (`value`)
  fits_without_after,     // --fits without --after
  needs_cassette,         // a search or the calibration without -c
  one_cassette,           // --calibrate with more than one -c
  bad_time,               // --at, --left, --fits, --calibrate: `value` is no time
  bad_reading,            // --span, --after: `value` is not one number
  bad_point,              // --calibrate: `value` is not READING=TIME with a reading above 0
  unknown_speed,          // --speed: `value` names no speed and is no number of mm/s within
                          // calculator::speed_range
  bad_ratio,              // --ratio: `value` is no number within calculator::ratio_range
  unknown_shell,          // --completion: `value` names no shell of ValueSet::shells
  count,
};

// The shells whose completion the program writes.
enum class Shell : std::uint8_t { bash, zsh, fish };

// The names an option's value may be, from the program's own tables: they complete the value in
// the shells, and a message about a value that is none of them lists them.
enum class ValueSet : std::uint8_t {
  none,       // no list: a number, a time, a measured point
  cassettes,  // the cassettes' labels, L-125 ... L-960 (calculator::cassette_rows)
  formats,    // text, csv, json
  speeds,     // the tape speeds' names, pal ... (calculator::tape_speeds)
  shells,     // bash, zsh, fish
};

// The names of a set, in the order of its table; none for ValueSet::none.
std::vector<std::string_view> value_names(ValueSet set);

// One option as the usage text and the shells' completion show it, and as a front end that builds
// argument lists from it (the web page's forms) reads it: the option table stays the one place
// that names the options.
struct OptionDescription {
  std::string_view long_name;        // "--cassette"
  char short_name = 0;               // 'c' for "-c", or 0 when there is none
  std::string_view value_name;       // "KASSETTE" for an option with a value; empty: none
  ValueSet values = ValueSet::none;  // the names its value may be
  std::string_view help;             // its line in the usage text
  bool two_values = false;           // a second value follows; value_name names both ("A B")
};

// The options of the command line, in the order the usage text lists them.
std::span<const OptionDescription> option_descriptions();

// What the process is asked to do.
struct Command {
  Action action = Action::run_calculator;
  UsageFault fault = UsageFault::none;  // with Action::usage_error: why
  std::string argument;                 // with Action::usage_error: the argument (the option's
                                        // name for a fault of its value), as given
  std::string value;                    // with Action::usage_error: the value at fault, if any
  cli::Request request;                 // with Action::print_figures: what to print
  Shell shell = Shell::bash;            // with Action::show_completion: whose script

  bool operator==(const Command&) const = default;
};

// The program's arguments without the program's name (argv[1] onwards).
Command parse_command_line(std::span<const std::string_view> arguments);
Command parse_command_line(int argc, const char* const* argv);

// The texts of the outcomes, UTF-8, each ending in a line feed.
std::string help_text();
std::string version_text();  // "spulenlauf <version>": the version of the build
std::string usage_error_text(const Command& command);  // one line, naming the argument
// The line on standard error when the calculator would run on a terminal that cannot show its
// screen: what to do instead.
std::string no_screen_text();

// Carries out a Command other than the calculator and the figures: writes its text to `out`
// (help, version, completion) or `err` (usage error) and returns the exit status. A write error on
// `out` ends as every failed write of standard output does (app/write_failure): the line on `err`
// and exit_write_error, or, when the reader has gone, quietly by SIGPIPE.
int run_text_command(const Command& command, std::FILE* out, std::FILE* err);

}  // namespace app
