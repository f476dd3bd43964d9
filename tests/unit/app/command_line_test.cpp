// The command line as a pure function from the argument list to what the process does, and the
// texts of its outcomes.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/recorder_values.h"
#include "cli/run.h"

namespace {

using app::Action;
using app::Command;
using app::UsageFault;

Command run() { return {}; }
Command help() { return {Action::show_help, UsageFault::none, "", "", {}}; }
Command version() { return {Action::show_version, UsageFault::none, "", "", {}}; }
Command usage(UsageFault fault, const char* argument, const char* value = "") {
  return {Action::usage_error, fault, argument, value, {}};
}
Command unknown_option(const char* argument) { return usage(UsageFault::unknown_option, argument); }
Command unexpected(const char* argument) {
  return usage(UsageFault::unexpected_argument, argument);
}
Command completion(app::Shell shell) {
  Command command;
  command.action = Action::show_completion;
  command.shell = shell;
  return command;
}

// The figures of `readings` (Mode::readings, text), with what `adjust` changes in the request.
Command figures(std::vector<std::string> readings, void (*adjust)(cli::Request&) = nullptr) {
  Command command;
  command.action = Action::print_figures;
  command.request.readings = std::move(readings);
  if (adjust != nullptr) adjust(command.request);
  return command;
}

// The table, with what `adjust` changes in the request.
Command table(void (*adjust)(cli::Request&) = nullptr) {
  Command command = figures({}, adjust);
  command.request.mode = cli::Request::Mode::table;
  return command;
}

// Indices in the cassette table.
constexpr std::size_t l125 = 0, l750 = 4, l960 = 6;

std::string joined(const std::vector<std::string_view>& arguments) {
  std::string text;
  for (const std::string_view argument : arguments) text += "[" + std::string(argument) + "] ";
  return text;
}

// An argument list and the Command it must give.
struct ParseCase {
  std::vector<std::string_view> arguments;
  Command expected;
};

void check_parses(std::span<const ParseCase> cases) {
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const Command command = app::parse_command_line(c.arguments);
    EXPECT_EQ(command.action, c.expected.action);
    EXPECT_EQ(command.fault, c.expected.fault);
    EXPECT_EQ(command.argument, c.expected.argument);
    EXPECT_EQ(command.value, c.expected.value);
    EXPECT_TRUE(command.request == c.expected.request);
  }
}

TEST(CommandLine, argument_lists) {
  // clang-format off
  const ParseCase cases[] = {
      {{}, run()},
      {{"--help"}, help()},
      {{"-h"}, help()},
      {{"--version"}, version()},
      {{"-V"}, version()},
      // The first argument that decides the outcome wins; what follows it is not looked at.
      {{"--version", "--help"}, version()},
      {{"-h", "--bogus"}, help()},
      {{"-V", "word"}, version()},
      {{"--bogus", "--help"}, unknown_option("--bogus")},
      // Readings decide nothing: an option that decides still wins after them.
      {{"word", "--help"}, help()},
      {{"100", "-V"}, version()},
      // A completion script decides too, whatever the figures' options around it.
      {{"--completion", "bash"}, completion(app::Shell::bash)},
      {{"--completion=zsh", "--bogus"}, completion(app::Shell::zsh)},
      {{"-c", "750", "--completion", "fish", "--help"}, completion(app::Shell::fish)},
      {{"--completion", "ksh"}, usage(UsageFault::unknown_shell, "--completion", "ksh")},
      {{"--completion"}, usage(UsageFault::missing_value, "--completion")},
      // Options are taken only as written: no abbreviations, no clusters, case counts; a value
      // only for an option that takes one.
      {{"--hel"}, unknown_option("--hel")},
      {{"--helpme"}, unknown_option("--helpme")},
      {{"-hV"}, unknown_option("-hV")},
      {{"--help=yes"}, unknown_option("--help=yes")},
      {{"--table=1"}, unknown_option("--table=1")},
      {{"-H"}, unknown_option("-H")},
      {{"-v"}, unknown_option("-v")},
      {{"---help"}, unknown_option("---help")},
      {{"-help"}, unknown_option("-help")},
      {{"--Format", "csv", "1"}, unknown_option("--Format")},
      // Words are readings, in order: "-" (standard input), the empty argument and words that
      // are no number too; whether a reading is a number is found out when it is computed.
      {{"100"}, figures({"100"})},
      {{"-"}, figures({"-"})},
      {{""}, figures({""})},
      {{"abc", "1,5", "-", "12 x"}, figures({"abc", "1,5", "-", "12 x"})},
      // A "-" with a digit, a point or a comma is a negative reading, not an option.
      {{"-5"}, figures({"-5"})},
      {{"-.5", "-,5", "-0"}, figures({"-.5", "-,5", "-0"})},
      {{"-x5"}, unknown_option("-x5")},
      // "--" ends the options: what follows is a word even when it looks like an option.
      {{"--"}, run()},
      {{"--", "--help"}, figures({"--help"})},
      {{"--", "--"}, figures({"--"})},
      {{"-h", "--"}, help()},
      {{"--", "-c", "750"}, figures({"-c", "750"})},
      // Cassettes by name, each once, in the order named.
      {{"-c", "L-750", "100"}, figures({"100"}, [](cli::Request& r) { r.cassettes = {l750}; })},
      {{"--cassette", "l750", "100"},
       figures({"100"}, [](cli::Request& r) { r.cassettes = {l750}; })},
      {{"--cassette=750", "100"}, figures({"100"}, [](cli::Request& r) { r.cassettes = {l750}; })},
      {{"100", "-c", "960", "-c", "L125", "-c", "l-960"},
       figures({"100"}, [](cli::Request& r) { r.cassettes = {l960, l125}; })},
      // A short option's value may be joined to it; a short option without a value takes none.
      {{"-c750", "1"}, figures({"1"}, [](cli::Request& r) { r.cassettes = {l750}; })},
      {{"-cL-750", "-cl960", "1"},
       figures({"1"}, [](cli::Request& r) { r.cassettes = {l750, l960}; })},
      {{"-c", "-c750", "1"}, usage(UsageFault::unknown_cassette, "-c", "-c750")},
      {{"-c800", "1"}, usage(UsageFault::unknown_cassette, "-c", "800")},
      {{"-c=750", "1"}, usage(UsageFault::unknown_cassette, "-c", "=750")},
      {{"-hc750"}, unknown_option("-hc750")},
      {{"-Vx"}, unknown_option("-Vx")},
      {{"-x750"}, unknown_option("-x750")},
      {{"-c", "800", "100"}, usage(UsageFault::unknown_cassette, "-c", "800")},
      {{"-c", "L-7500", "100"}, usage(UsageFault::unknown_cassette, "-c", "L-7500")},
      {{"-c", "L-", "100"}, usage(UsageFault::unknown_cassette, "-c", "L-")},
      {{"--cassette=", "100"}, usage(UsageFault::unknown_cassette, "--cassette", "")},
      // A value is the next argument, whatever it looks like; the last argument has none.
      {{"-c"}, usage(UsageFault::missing_value, "-c")},
      {{"100", "--format"}, usage(UsageFault::missing_value, "--format")},
      {{"--format", "--help"}, usage(UsageFault::unknown_format, "--format", "--help")},
      // Formats.
      {{"--format", "text", "1"}, figures({"1"})},
      {{"--format=csv", "1"},
       figures({"1"}, [](cli::Request& r) { r.output.format = cli::Format::csv; })},
      {{"--format", "json", "-"},
       figures({"-"}, [](cli::Request& r) { r.output.format = cli::Format::json; })},
      {{"--format", "csv", "--format", "json", "1"},
       figures({"1"}, [](cli::Request& r) { r.output.format = cli::Format::json; })},
      {{"--format", "CSV", "1"}, usage(UsageFault::unknown_format, "--format", "CSV")},
      {{"--format", "", "1"}, usage(UsageFault::unknown_format, "--format", "")},
      // German CSV: csv by itself, and with --format csv; not with another format.
      {{"--csv-de", "1"}, figures({"1"}, [](cli::Request& r) {
         r.output.format = cli::Format::csv;
         r.output.csv = cli::csv_german;
       })},
      {{"--format", "csv", "--csv-de", "1"}, figures({"1"}, [](cli::Request& r) {
         r.output.format = cli::Format::csv;
         r.output.csv = cli::csv_german;
       })},
      {{"--csv-de", "--format", "json", "1"},
       usage(UsageFault::format_conflict, "--csv-de", "json")},
      {{"--format", "text", "--csv-de", "1"},
       usage(UsageFault::format_conflict, "--csv-de", "text")},
      // A chart: of the table and the calibration only.
      {{"--format", "svg", "1"}, usage(UsageFault::chart_without_figures, "--format svg", "--calibrate")},
      {{"--at", "90", "-c", "750", "--format", "svg"},
       usage(UsageFault::chart_without_figures, "--format svg", "--calibrate")},
      {{"--csv-de", "--format", "svg", "--table"},
       usage(UsageFault::format_conflict, "--csv-de", "svg")},
      // Hours and minutes: in the text of readings only.
      {{"--hm", "1"}, figures({"1"}, [](cli::Request& r) { r.output.hours_minutes = true; })},
      {{"--hm", "--format", "csv", "1"}, usage(UsageFault::hours_minutes_text, "--hm")},
      {{"--hm", "--table"}, usage(UsageFault::hours_minutes_text, "--hm")},
      // Options of the figures need a reading (or the table); alone they are no calculator.
      {{"--format", "csv"}, usage(UsageFault::no_reading, "")},
      {{"-c", "750"}, usage(UsageFault::no_reading, "")},
      {{"--hm", "--"}, usage(UsageFault::no_reading, "")},
      // The table and its range.
      {{"--table"}, table()},
      {{"--table", "-c", "750", "--format", "csv"}, table([](cli::Request& r) {
         r.cassettes = {l750};
         r.output.format = cli::Format::csv;
       })},
      {{"--table", "--from", "100", "--to", "1000", "--step", "12,5"},
       table([](cli::Request& r) { r.range = {{100, 0}, cli::TableNumber{1000, 0}, {125, 1}}; })},
      {{"--to=-0.5", "--from=-10", "--table"},
       table([](cli::Request& r) { r.range = {{-10, 0}, cli::TableNumber{-5, 1}, {50, 0}}; })},
      {{"--table", "--from", "5", "--to", "5"},
       table([](cli::Request& r) { r.range = {{5, 0}, cli::TableNumber{5, 0}, {50, 0}}; })},
      {{"--table", "100"}, unexpected("100")},
      {{"--table", "-"}, unexpected("-")},
      {{"--from", "100", "1"}, usage(UsageFault::needs_table, "--from")},
      {{"--step", "10", "--to", "100", "1"}, usage(UsageFault::needs_table, "--step")},
      {{"--table", "--from", "abc"}, usage(UsageFault::bad_number, "--from", "abc")},
      {{"--table", "--to", "1E3"}, usage(UsageFault::bad_number, "--to", "1E3")},
      {{"--table", "--to", "1.2.3"}, usage(UsageFault::bad_number, "--to", "1.2.3")},
      {{"--table", "--step", "0.00001"}, usage(UsageFault::bad_number, "--step", "0.00001")},
      {{"--table", "--from", "1234567890"}, usage(UsageFault::bad_number, "--from", "1234567890")},
      {{"--table", "--step", "-"}, usage(UsageFault::bad_number, "--step", "-")},
      {{"--table", "--step", "0"}, usage(UsageFault::step_not_positive, "--step", "0")},
      {{"--table", "--step", "-5"}, usage(UsageFault::step_not_positive, "--step", "-5")},
      {{"--table", "--from", "200", "--to", "100"},
       usage(UsageFault::range_reversed, "--to", "100")},
      {{"--table", "--from", "0.1", "--to", "0"}, usage(UsageFault::range_reversed, "--to", "0")},
  };
  // clang-format on
  check_parses(cases);
}

TEST(CommandLine, argv_form_skips_the_program_name) {
  const char* const argv[] = {"spulenlauf", "-V", nullptr};
  EXPECT_EQ(app::parse_command_line(2, argv), version());
  EXPECT_EQ(app::parse_command_line(1, argv), run());
}

TEST(CommandLineTexts, usage_error_is_one_line_naming_the_argument) {
  struct Case {
    Command command;
    std::string expected;
  };
  const std::string help_pointer = " (Hilfe mit \u201espulenlauf --help\u201c)\n";
  const Case cases[] = {
      {unknown_option("--bogus"),
       "spulenlauf: unbekannte Option \u201e--bogus\u201c" + help_pointer},
      {unexpected("100"), "spulenlauf: unerwartetes Argument \u201e100\u201c" + help_pointer},
      {unexpected(""), "spulenlauf: unerwartetes Argument \u201e\u201c" + help_pointer},
      // UTF-8 arguments stand as they are; control characters and bytes that are not UTF-8 are
      // written as \xNN, so that the message stays one line of UTF-8.
      {unexpected("Z\u00e4hler \u20ac \U0001F4FC"),
       "spulenlauf: unerwartetes Argument \u201eZ\u00e4hler \u20ac \U0001F4FC\u201c" +
           help_pointer},
      {unexpected("a\nb\tc\x7F\x1B[2J"),
       "spulenlauf: unerwartetes Argument \u201ea\\x0Ab\\x09c\\x7F\\x1B[2J\u201c" + help_pointer},
      {unexpected("\x84\xFF"),  // code page 437 bytes
       "spulenlauf: unerwartetes Argument \u201e\\x84\\xFF\u201c" + help_pointer},
      {unexpected("\xC0\xAF"),  // an overlong form of "/"
       "spulenlauf: unerwartetes Argument \u201e\\xC0\\xAF\u201c" + help_pointer},
      {unexpected("\xED\xA0\x80"),  // a surrogate
       "spulenlauf: unerwartetes Argument \u201e\\xED\\xA0\\x80\u201c" + help_pointer},
      {unexpected("\xF4\x90\x80\x80"),  // above U+10FFFF
       "spulenlauf: unerwartetes Argument \u201e\\xF4\\x90\\x80\\x80\u201c" + help_pointer},
      {unexpected("x\xC3"),  // a sequence cut short at the end
       "spulenlauf: unerwartetes Argument \u201ex\\xC3\u201c" + help_pointer},
      {unexpected("\xE2\x82z"),  // a sequence cut short by an ASCII byte
       "spulenlauf: unerwartetes Argument \u201e\\xE2\\x82z\u201c" + help_pointer},
      // clang-format off
      {unexpected("\xC2\x9B" "2J"),  // a C1 control (CSI), which terminals may act on
       "spulenlauf: unerwartetes Argument \u201e\\xC2\\x9B2J\u201c" + help_pointer},
      // clang-format on
      // Of a long argument only its start.
      {unexpected(std::string(100'000, 'x').c_str()), "spulenlauf: unerwartetes Argument \u201e" +
                                                          std::string(40, 'x') + "\u2026\u201c" +
                                                          help_pointer},
      {usage(UsageFault::unknown_cassette, "-c", std::string(1'000, '7').c_str()),
       "spulenlauf: unbekannte Kassette \u201e" + std::string(40, '7') +
           "\u2026\u201c (bekannt sind L-125, L-250, L-370, L-500, L-750, L-830, L-960)\n"},
      // The faults of the figures' options, each naming the option and the value at fault.
      {usage(UsageFault::missing_value, "--format"),
       "spulenlauf: Option \u201e--format\u201c verlangt einen Wert" + help_pointer},
      {usage(UsageFault::unknown_cassette, "-c", "L-800"),
       "spulenlauf: unbekannte Kassette \u201eL-800\u201c (bekannt sind L-125, L-250, L-370, "
       "L-500, L-750, L-830, L-960)\n"},
      {usage(UsageFault::unknown_format, "--format", "xml\n"),
       "spulenlauf: unbekanntes Format \u201exml\\x0A\u201c (bekannt sind text, csv, json, svg)\n"},
      {usage(UsageFault::bad_number, "--step", "abc"),
       "spulenlauf: \u201e--step\u201c verlangt eine Dezimalzahl mit h\u00f6chstens 9 Stellen vor "
       "und 4 nach dem Komma, nicht \u201eabc\u201c\n"},
      {usage(UsageFault::step_not_positive, "--step", "0"),
       "spulenlauf: \u201e--step\u201c muss gr\u00f6\u00dfer als 0 sein, nicht \u201e0\u201c\n"},
      {usage(UsageFault::range_reversed, "--to", "10"),
       "spulenlauf: \u201e--to 10\u201c liegt unter dem Wert von \u201e--from\u201c\n"},
      {usage(UsageFault::needs_table, "--from"),
       "spulenlauf: \u201e--from\u201c gilt nur mit \u201e--table\u201c" + help_pointer},
      {usage(UsageFault::hours_minutes_text, "--hm"),
       "spulenlauf: \u201e--hm\u201c gilt nur f\u00fcr die Textausgabe, nicht f\u00fcr CSV, JSON "
       "und die Tabelle\n"},
      {usage(UsageFault::format_conflict, "--csv-de", "json"),
       "spulenlauf: \u201e--csv-de\u201c passt nicht zu \u201e--format json\u201c\n"},
      {usage(UsageFault::no_reading, ""),
       "spulenlauf: kein Z\u00e4hlwerkstand angegeben" + help_pointer},
      {usage(UsageFault::unknown_shell, "--completion", "ksh"),
       "spulenlauf: unbekannte Shell \u201eksh\u201c (bekannt sind bash, zsh, fish)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(app::usage_error_text(c.command), c.expected);
  }
}

// Every fault's message is a template of the message table: each must come out as one line with
// every placeholder filled in, naming the argument or the value it is given.
TEST(CommandLineTexts, every_fault_has_a_whole_message) {
  for (int i = 1; i < static_cast<int>(UsageFault::count); ++i) {
    const auto fault = static_cast<UsageFault>(i);
    SCOPED_TRACE(i);
    const std::string text = app::usage_error_text(usage(fault, "--arg", "wert"));
    EXPECT_EQ(text.rfind("spulenlauf: ", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(text.find_first_of("{}"), std::string::npos) << text;
    if (fault != UsageFault::no_reading) {
      EXPECT_TRUE(text.find("\u201e--arg") != std::string::npos ||
                  text.find("wert\u201c") != std::string::npos)
          << text;
    }
  }
}

// A search, or the calibration, with what `adjust` changes in the request.
Command search(cli::Request::Mode mode, void (*adjust)(cli::Request&) = nullptr) {
  Command command = figures({}, adjust);
  command.request.mode = mode;
  return command;
}

// The searches, the calibration, the tape speeds and the ratio: what each option sets, and the
// options that do not go together.
TEST(CommandLine, searches_speeds_and_ratio) {
  using Mode = cli::Request::Mode;
  // clang-format off
  const ParseCase cases[] = {
      {{"--at", "1:30", "-c", "750"}, search(Mode::at, [](cli::Request& r) {
         r.search.minutes = 90.0f;
         r.cassettes = {l750};
       })},
      {{"-c", "125", "--left=0,5", "-c", "960", "--hm"}, search(Mode::left, [](cli::Request& r) {
         r.search.minutes = 0.5f;
         r.cassettes = {l125, l960};
         r.output.hours_minutes = true;
       })},
      // Both readings of a span are taken as they come, also when they look like options.
      {{"--span", "-5", "--", "-c", "750"}, usage(UsageFault::bad_reading, "--span", "--")},
      {{"--span=1210", "1875,5", "-c", "750"}, search(Mode::span, [](cli::Request& r) {
         r.search.from = {"1210", 1210.0f};
         r.search.to = {"1875,5", 1875.5f};
         r.cassettes = {l750};
       })},
      {{"--span", "1000", "-5", "-c", "750", "--format", "json"},
       search(Mode::span, [](cli::Request& r) {
         r.search.from = {"1000", 1000.0f};
         r.search.to = {"-5", -5.0f};
         r.cassettes = {l750};
         r.output.format = cli::Format::json;
       })},
      {{"--after", "1400", "--fits", "90", "-c", "960", "--csv-de"},
       search(Mode::fits, [](cli::Request& r) {
         r.search.minutes = 90.0f;
         r.search.from = {"1400", 1400.0f};
         r.cassettes = {l960};
         r.output.format = cli::Format::csv;
         r.output.csv = cli::csv_german;
       })},
      // Points in the order given; --speed beside them, and --save.
      {{"--calibrate", "600=1:09", "--calibrate=1100=154", "-c", "750", "--speed", "beta2",
        "--save"},
       search(Mode::calibrate, [](cli::Request& r) {
         r.search.points = {{600.0f, 69.0f}, {1100.0f, 154.0f}};
         r.search.save = true;
         r.settings.speed = cli::speed_at(20.0f);
         r.cassettes = {l750};
       })},
      // The speed and the ratio in every mode.
      {{"--speed", "Beta3", "--ratio", "1,2", "100"}, figures({"100"}, [](cli::Request& r) {
         r.settings = {1.2f, cli::parse_speed("beta3")};
       })},
      {{"--table", "--speed=19.05"},
       table([](cli::Request& r) { r.settings.speed = cli::speed_at(19.05f); })},
      {{"--ratio", "1.2", "--at", "90", "-c", "750"}, search(Mode::at, [](cli::Request& r) {
         r.settings.ratio = 1.2f;
         r.search.minutes = 90.0f;
         r.cassettes = {l750};
       })},
      // The recorder in effect: no cassette needed, the options shown over the file.
      {{"--settings"}, search(Mode::settings, nullptr)},
      {{"--settings", "--speed", "beta2"},
       search(Mode::settings, [](cli::Request& r) { r.settings.speed = cli::speed_at(20.0f); })},
      {{"--settings", "100"}, usage(UsageFault::unexpected_argument, "100")},
      {{"--settings", "--table"}, usage(UsageFault::options_conflict, "--table", "--settings")},
      // What does not go together.
      {{"--at", "90", "--left", "30", "-c", "750"},
       usage(UsageFault::options_conflict, "--left", "--at")},
      {{"--table", "--calibrate", "1=1", "-c", "750"},
       usage(UsageFault::options_conflict, "--calibrate", "--table")},
      {{"--calibrate", "1=1", "--ratio", "1.2", "-c", "750"},
       usage(UsageFault::options_conflict, "--ratio", "--calibrate")},
      {{"--calibrate", "1=1", "-c", "750", "-c", "960"},
       usage(UsageFault::one_cassette, "--calibrate")},
      {{"--span", "1", "2"}, usage(UsageFault::needs_cassette, "--span")},
      {{"--fits", "90", "-c", "750"}, usage(UsageFault::fits_without_after, "--fits")},
      {{"--after", "90", "--at", "1", "-c", "750"},
       usage(UsageFault::needs_option, "--after", "--fits")},
      {{"--save", "--table"}, usage(UsageFault::needs_option, "--save", "--calibrate")},
      {{"--at", "90", "-c", "750", "100"}, unexpected("100")},
      {{"--at", "90", "-c", "750", "-"}, unexpected("-")},
      {{"--hm", "--at", "90", "-c", "750", "--format", "json"},
       usage(UsageFault::hours_minutes_text, "--hm")},
      {{"--step", "5", "--at", "90", "-c", "750"}, usage(UsageFault::needs_table, "--step")},
      {{"--ratio", "1.2"}, usage(UsageFault::no_reading, "")},
      // Values that are wrong, and values that are missing.
      {{"--at", "1:75"}, usage(UsageFault::bad_time, "--at", "1:75")},
      {{"--left", "-1"}, usage(UsageFault::bad_time, "--left", "-1")},
      {{"--fits", "1E39"}, usage(UsageFault::bad_time, "--fits", "1E39")},
      {{"--span", "1", "abc"}, usage(UsageFault::bad_reading, "--span", "abc")},
      {{"--span", "", "1"}, usage(UsageFault::bad_reading, "--span", "")},
      {{"--after", "1E39"}, usage(UsageFault::bad_reading, "--after", "1E39")},
      {{"--calibrate", "600"}, usage(UsageFault::bad_point, "--calibrate", "600")},
      {{"--calibrate", "-600=1"}, usage(UsageFault::bad_point, "--calibrate", "-600=1")},
      {{"--calibrate", "600=x"}, usage(UsageFault::bad_point, "--calibrate", "600=x")},
      {{"--calibrate", "=5"}, usage(UsageFault::bad_point, "--calibrate", "=5")},
      {{"--speed", "vhs"}, usage(UsageFault::unknown_speed, "--speed", "vhs")},
      {{"--speed", "-20"}, usage(UsageFault::unknown_speed, "--speed", "-20")},
      {{"--ratio", "0"}, usage(UsageFault::bad_ratio, "--ratio", "0")},
      {{"--ratio", "-0,5"}, usage(UsageFault::bad_ratio, "--ratio", "-0,5")},
      {{"--ratio", "1E39"}, usage(UsageFault::bad_ratio, "--ratio", "1E39")},
      {{"-c", "750", "--at"}, usage(UsageFault::missing_value, "--at")},
      {{"-c", "750", "--span"}, usage(UsageFault::missing_value, "--span")},
      {{"-c", "750", "--span", "1"}, usage(UsageFault::missing_second_value, "--span")},
      {{"-c", "750", "--span=1"}, usage(UsageFault::missing_second_value, "--span")},
      {{"--save=yes"}, unknown_option("--save=yes")},
  };
  // clang-format on
  check_parses(cases);
}

TEST(CommandLineTexts, version_is_the_projects) {
  EXPECT_EQ(app::version_text(), std::string("spulenlauf ") + PROJECT_VERSION + "\n");
}

// The number of characters of a UTF-8 text.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

TEST(CommandLineTexts, help_lists_every_option_in_lines_that_fit_a_terminal) {
  const std::string text = app::help_text();
  EXPECT_EQ(text.rfind("Aufruf: spulenlauf", 0), 0u) << text;
  // Every option has its line, and their texts start in one column.
  const std::string_view option_lines[] = {
      "\n  -h, --help ",
      "\n  -V, --version ",
      "\n  -c, --cassette=KASSETTE ",
      "\n      --format=FORMAT ",
      "\n      --csv-de ",
      "\n      --hm ",
      "\n      --table ",
      "\n      --from=A ",
      "\n      --to=B ",
      "\n      --step=S ",
      "\n      --at=ZEIT ",
      "\n      --left=ZEIT ",
      "\n      --span A B ",
      "\n      --fits=ZEIT ",
      "\n      --after=A ",
      "\n      --calibrate=PUNKT ",
      "\n      --save ",
      "\n      --ratio=K ",
      "\n      --speed=TEMPO ",
      "\n      --completion=SHELL ",
  };
  std::size_t text_column = 0;
  for (const std::string_view start : option_lines) {
    SCOPED_TRACE(start);
    const std::size_t at = text.find(start);
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t column = text.find_first_not_of(' ', at + start.size()) - at - 1;
    if (text_column == 0) text_column = column;
    EXPECT_EQ(column, text_column) << text;
  }
  EXPECT_NE(text.find("diese Hilfe"), std::string::npos) << text;
  EXPECT_NE(text.find("Beispiele:"), std::string::npos) << text;
  EXPECT_NE(text.find("Eine Stelle auf dem Band finden:"), std::string::npos) << text;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    const std::string_view line(text.data() + start, end - start);
    EXPECT_LE(characters(line), 79u) << line;
  }
}

// What run_text_command writes to each stream, and its status.
struct Written {
  std::string out;
  std::string err;
  int status = -1;
};

std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

Written run_text(const Command& command) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Written written;
  written.status = app::run_text_command(command, out, err);
  written.out = contents(out);
  written.err = contents(err);
  return written;
}

TEST(CommandLineTexts, each_outcome_goes_to_its_stream_with_its_status) {
  const Written shown_help = run_text(help());
  EXPECT_EQ(shown_help.status, 0);
  EXPECT_EQ(shown_help.out, app::help_text());
  EXPECT_EQ(shown_help.err, "");

  const Written shown_version = run_text(version());
  EXPECT_EQ(shown_version.status, 0);
  EXPECT_EQ(shown_version.out, app::version_text());
  EXPECT_EQ(shown_version.err, "");

  const Written usage = run_text(unknown_option("-x"));
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_EQ(usage.err, app::usage_error_text(unknown_option("-x")));
}

// Help written into a full device: the text did not arrive, which is an error of its own, named
// as every failed write of standard output is.
TEST(CommandLineTexts, write_error_on_standard_output_is_reported) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(app::run_text_command(help(), full, err), 1);
  std::fclose(full);
  EXPECT_EQ(contents(err),
            "spulenlauf: Schreibfehler auf der Standardausgabe: Auf dem Ger\u00e4t ist kein "
            "Speicherplatz mehr verf\u00fcgbar\n");
}

}  // namespace
