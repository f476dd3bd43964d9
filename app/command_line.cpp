#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/completion.h"
#include "app/help_text.h"
#include "app/write_failure.h"
#include "calculator/tape_model.h"
#include "cli/reading.h"
#include "cli/recorder_values.h"
#include "cli/search.h"
#include "cli/table.h"
#include "cli/texts.h"
#include "console/runtime_error.h"

#ifndef SPULENLAUF_VERSION
#error "SPULENLAUF_VERSION must be defined by the build (CMake's project version)"
#endif

namespace app {

namespace {

constexpr std::string_view program_name = "spulenlauf";

// What the parse has seen beside the Command it builds, for the checks after the last argument.
struct Parse {
  Command command;
  std::string_view option;                 // the long name of the option being applied
  std::optional<cli::Format> format;       // --format, as given last
  std::string_view format_name;            // its value
  bool german_csv = false;                 // --csv-de
  std::optional<cli::Request::Mode> mode;  // chosen by an option: --table, --at, ...
  std::string_view mode_option;            // the option that chose it
  std::string_view range_option;           // the first of --from, --to, --step given, or empty
  std::string_view range_to;               // the value of --to, for its message
  bool figures_option = false;             // some option of the figures was given
  bool after = false;                      // --after
  bool ratio = false;                      // --ratio
  std::string_view second_value;           // the second value of an option of two (--span A B)
  std::optional<std::string_view> faulty_value;  // the value at fault, when it is not the first
};

// What an option sets, given its value ("" for an option without one); a fault of the value is
// its return.
using Apply = UsageFault (*)(Parse&, std::string_view value);

// One option of the command line. Options are written as given here, in full: no
// abbreviations, no clusters of short options ("-hV" is unknown). An option with a value takes
// the next argument, for the long name the text after "=", and for the short name the text
// joined to it ("-c750", as the usual tools read it); an option with two values (--span A B)
// takes the argument after that as its second value, whatever it looks like.
struct Option {
  OptionDescription description;  // its names, its value and its line in the usage text
  Apply apply;                    // what it sets; each option has its own
};

UsageFault ask_for_help(Parse& parse, std::string_view) {
  parse.command.action = Action::show_help;
  return UsageFault::none;
}

UsageFault ask_for_version(Parse& parse, std::string_view) {
  parse.command.action = Action::show_version;
  return UsageFault::none;
}

// The shells by their names on the command line.
struct ShellName {
  std::string_view name;
  Shell shell;
};
constexpr ShellName shell_names[] = {
    {"bash", Shell::bash},  // with Debian's bash-completion
    {"zsh", Shell::zsh},    // its completion system (compinit)
    {"fish", Shell::fish},  // its complete builtin
};

UsageFault ask_for_completion(Parse& parse, std::string_view value) {
  for (const ShellName& entry : shell_names) {
    if (value == entry.name) {
      parse.command.action = Action::show_completion;
      parse.command.shell = entry.shell;
      return UsageFault::none;
    }
  }
  return UsageFault::unknown_shell;
}

UsageFault choose_cassette(Parse& parse, std::string_view value) {
  parse.figures_option = true;
  const std::optional<std::size_t> row = cli::cassette_named(value);
  if (!row) return UsageFault::unknown_cassette;
  std::vector<std::size_t>& cassettes = parse.command.request.cassettes;
  if (std::find(cassettes.begin(), cassettes.end(), *row) == cassettes.end()) {
    cassettes.push_back(*row);
  }
  return UsageFault::none;
}

// The formats by their names on the command line.
struct FormatName {
  std::string_view name;
  cli::Format format;
};
constexpr FormatName format_names[] = {
    {"text", cli::Format::text},  // the default
    {"csv", cli::Format::csv},    // RFC 4180
    {"json", cli::Format::json},  // one document
    {"svg", cli::Format::svg},    // a chart: the table and the calibration
};

UsageFault choose_format(Parse& parse, std::string_view value) {
  parse.figures_option = true;
  for (const FormatName& entry : format_names) {
    if (value == entry.name) {
      parse.format = entry.format;
      parse.format_name = value;
      return UsageFault::none;
    }
  }
  return UsageFault::unknown_format;
}

UsageFault choose_german_csv(Parse& parse, std::string_view) {
  parse.figures_option = true;
  parse.german_csv = true;
  return UsageFault::none;
}

UsageFault choose_hours_minutes(Parse& parse, std::string_view) {
  parse.figures_option = true;
  parse.command.request.output.hours_minutes = true;
  return UsageFault::none;
}

// The mode the option being applied chooses; another mode chosen before is a conflict, the same
// one is not (--calibrate is given once per point).
UsageFault choose_mode(Parse& parse, cli::Request::Mode mode) {
  parse.figures_option = true;
  if (parse.mode && *parse.mode != mode) {
    parse.faulty_value = parse.mode_option;
    return UsageFault::options_conflict;
  }
  parse.mode = mode;
  parse.mode_option = parse.option;
  return UsageFault::none;
}

UsageFault choose_table(Parse& parse, std::string_view) {
  return choose_mode(parse, cli::Request::Mode::table);
}

UsageFault choose_settings(Parse& parse, std::string_view) {
  return choose_mode(parse, cli::Request::Mode::settings);
}

// TIME of --at, --left and --fits.
UsageFault set_time(Parse& parse, std::string_view value) {
  const std::optional<float> minutes = cli::parse_time(value);
  if (!minutes) return UsageFault::bad_time;
  parse.command.request.search.minutes = *minutes;
  return UsageFault::none;
}

UsageFault choose_at(Parse& parse, std::string_view value) {
  const UsageFault fault = choose_mode(parse, cli::Request::Mode::at);
  return fault != UsageFault::none ? fault : set_time(parse, value);
}

UsageFault choose_left(Parse& parse, std::string_view value) {
  const UsageFault fault = choose_mode(parse, cli::Request::Mode::left);
  return fault != UsageFault::none ? fault : set_time(parse, value);
}

UsageFault choose_fits(Parse& parse, std::string_view value) {
  const UsageFault fault = choose_mode(parse, cli::Request::Mode::fits);
  return fault != UsageFault::none ? fault : set_time(parse, value);
}

// A reading of --span and --after: one number, as a reading is typed.
std::optional<cli::ReadingValue> search_reading(std::string_view text) {
  try {
    const std::optional<float> value = cli::parse_reading(text);
    if (value) return cli::ReadingValue{std::string(text), *value};
  } catch (const console::RuntimeError&) {  // beyond binary32, or a suffix that does not fit
  }
  return std::nullopt;
}

UsageFault choose_span(Parse& parse, std::string_view value) {
  const UsageFault fault = choose_mode(parse, cli::Request::Mode::span);
  if (fault != UsageFault::none) return fault;
  const std::optional<cli::ReadingValue> from = search_reading(value);
  if (!from) return UsageFault::bad_reading;
  const std::optional<cli::ReadingValue> to = search_reading(parse.second_value);
  if (!to) {
    parse.faulty_value = parse.second_value;
    return UsageFault::bad_reading;
  }
  parse.command.request.search.from = *from;
  parse.command.request.search.to = *to;
  return UsageFault::none;
}

UsageFault set_after(Parse& parse, std::string_view value) {
  parse.figures_option = true;
  parse.after = true;
  const std::optional<cli::ReadingValue> after = search_reading(value);
  if (!after) return UsageFault::bad_reading;
  parse.command.request.search.from = *after;
  return UsageFault::none;
}

// READING=TIME of --calibrate: a reading above zero, the minutes that had run there.
UsageFault add_point(Parse& parse, std::string_view value) {
  const UsageFault fault = choose_mode(parse, cli::Request::Mode::calibrate);
  if (fault != UsageFault::none) return fault;
  const std::size_t equals = value.find('=');
  if (equals == std::string_view::npos) return UsageFault::bad_point;
  const std::optional<cli::ReadingValue> reading = search_reading(value.substr(0, equals));
  const std::optional<float> minutes = cli::parse_time(value.substr(equals + 1));
  if (!reading || !(reading->value > 0.0f) || !minutes) return UsageFault::bad_point;
  parse.command.request.search.points.push_back({reading->value, *minutes});
  return UsageFault::none;
}

UsageFault choose_save(Parse& parse, std::string_view) {
  parse.figures_option = true;
  parse.command.request.search.save = true;
  return UsageFault::none;
}

UsageFault set_speed(Parse& parse, std::string_view value) {
  parse.figures_option = true;
  parse.command.request.settings.speed = cli::parse_speed(value);
  return parse.command.request.settings.speed ? UsageFault::none : UsageFault::unknown_speed;
}

UsageFault set_ratio(Parse& parse, std::string_view value) {
  parse.figures_option = true;
  parse.ratio = true;
  parse.command.request.settings.ratio = cli::parse_ratio(value);
  return parse.command.request.settings.ratio ? UsageFault::none : UsageFault::bad_ratio;
}

// --from, --to and --step: `value` as a number of the table's range.
UsageFault range_number(Parse& parse, std::string_view value,
                        std::optional<cli::TableNumber>& number) {
  parse.figures_option = true;
  if (parse.range_option.empty()) parse.range_option = parse.option;
  number = cli::parse_table_number(value);
  return number ? UsageFault::none : UsageFault::bad_number;
}

UsageFault set_from(Parse& parse, std::string_view value) {
  std::optional<cli::TableNumber> number;
  const UsageFault fault = range_number(parse, value, number);
  if (number) parse.command.request.range.from = *number;
  return fault;
}

UsageFault set_to(Parse& parse, std::string_view value) {
  parse.range_to = value;
  std::optional<cli::TableNumber> number;
  const UsageFault fault = range_number(parse, value, number);
  if (number) parse.command.request.range.to = *number;
  return fault;
}

UsageFault set_step(Parse& parse, std::string_view value) {
  std::optional<cli::TableNumber> number;
  const UsageFault fault = range_number(parse, value, number);
  if (!number) return fault;
  if (number->units <= 0) return UsageFault::step_not_positive;
  parse.command.request.range.step = *number;
  return UsageFault::none;
}

// The options, in the order the usage text lists them.
// clang-format off
constexpr std::array options{
    Option{{"--help", 'h', "", ValueSet::none,  // the usage text
            "diese Hilfe zeigen und beenden"}, ask_for_help},
    Option{{"--version", 'V', "", ValueSet::none,  // name and version
            "Name und Version zeigen und beenden"}, ask_for_version},
    Option{{"--cassette", 'c', "KASSETTE", ValueSet::cassettes,  // the cassettes to show
            "diese Kassette zeigen (L-750, l750, 750), mehrfach"}, choose_cassette},
    Option{{"--format", 0, "FORMAT", ValueSet::formats,  // text, csv, json, svg
            "Ausgabe als text (Vorgabe), csv, json oder svg"}, choose_format},
    Option{{"--csv-de", 0, "", ValueSet::none,  // CSV for German spreadsheets
            "CSV mit Semikolon und Dezimalkomma"}, choose_german_csv},
    Option{{"--hm", 0, "", ValueSet::none,  // hours and minutes in the text
            "Zeiten auch in Stunden und Minuten (1:05)"}, choose_hours_minutes},
    Option{{"--table", 0, "", ValueSet::none,  // the printable table
            "Tabelle Zählwerkstand zu Laufzeit, zum Ausdrucken"}, choose_table},
    Option{{cli::texts::options::from, 0, "A", ValueSet::none,  // the table's first reading
            "Tabelle ab Zählwerkstand A (Vorgabe 0)"}, set_from},
    Option{{cli::texts::options::to, 0, "B", ValueSet::none,  // the table's last reading
            "Tabelle bis B (Vorgabe: solange eine Kassette läuft)"}, set_to},
    Option{{"--step", 0, "S", ValueSet::none,  // between the table's lines
            "Tabelle in Schritten von S (Vorgabe 50)"}, set_step},
    Option{{"--at", 0, "ZEIT", ValueSet::none,  // where to stop
            "Zählwerkstand, an dem ZEIT gelaufen ist"}, choose_at},
    Option{{"--left", 0, "ZEIT", ValueSet::none,  // where a time is left
            "Zählwerkstand, ab dem höchstens ZEIT bleibt"}, choose_left},
    Option{{"--span", 0, "A B", ValueSet::none,  // the minutes between two readings
            "Laufzeit von Zählwerkstand A bis B", true}, choose_span},
    Option{{"--fits", 0, "ZEIT", ValueSet::none,  // whether a recording fits
            "ob ZEIT hinter dem Stand von --after passt"}, choose_fits},
    Option{{"--after", 0, "A", ValueSet::none,  // the reading of --fits
            "mit --fits: hinter Zählwerkstand A"}, set_after},
    Option{{"--calibrate", 0, "PUNKT", ValueSet::none,  // a measured point
            "Messpunkt STAND=ZEIT (1000=1:30) für K, mehrfach"}, add_point},
    Option{{cli::texts::options::save, 0, "", ValueSet::none,  // keep the ratio found
            "mit --calibrate: K (und --speed) speichern"}, choose_save},
    Option{{cli::texts::options::ratio, 0, "K", ValueSet::none,  // one's own recorder's gear
            "Umdrehungen je Zählwerkseinheit (Vorgabe 1.1)"}, set_ratio},
    Option{{cli::texts::options::speed, 0, "TEMPO", ValueSet::speeds,  // the tape speed
            "pal (Vorgabe), beta1, beta2, beta3 oder mm/s"}, set_speed},
    Option{{"--settings", 0, "", ValueSet::none,  // the recorder in effect
            "Einstellungsdatei, K und Tempo mit Herkunft zeigen"}, choose_settings},
    Option{{"--completion", 0, "SHELL", ValueSet::shells,  // the shells' completion
            "Vervollständigung für bash, zsh oder fish ausgeben"}, ask_for_completion},
};
// clang-format on

// Each option has an apply of its own, so that the apply names its option (option_name).
static_assert([] {
  for (std::size_t i = 0; i < options.size(); ++i) {
    for (std::size_t j = i + 1; j < options.size(); ++j) {
      if (options[i].apply == options[j].apply) return false;
    }
  }
  return true;
}());

// The descriptions alone, for option_descriptions.
constexpr auto descriptions = [] {
  std::array<OptionDescription, options.size()> rows{};
  for (std::size_t i = 0; i < options.size(); ++i) rows[i] = options[i].description;
  return rows;
}();

// The option whose apply is `apply`, so that the checks and the messages name an option as the
// table spells it.
const OptionDescription& option_of(Apply apply) {
  for (const Option& option : options) {
    if (option.apply == apply) return option.description;
  }
  assert(false && "an apply of no option");
  return options.front().description;
}

std::string_view option_name(Apply apply) { return option_of(apply).long_name; }

const Option* find_option(std::string_view argument) {
  for (const Option& option : options) {
    const OptionDescription& description = option.description;
    if (argument == description.long_name) return &option;
    if (description.short_name != 0 && argument.size() == 2 && argument[0] == '-' &&
        argument[1] == description.short_name) {
      return &option;
    }
  }
  return nullptr;
}

// Whether an argument is an option: it starts with "-" and is neither "-" alone (standard
// input) nor a negative reading ("-5", "-.5", "-,5").
bool option_like(std::string_view argument) {
  if (argument.size() < 2 || argument[0] != '-') return false;
  const char second = argument[1];
  return !((second >= '0' && second <= '9') || second == '.' || second == ',');
}

// Whether the parse has its outcome: the arguments after it are not looked at.
bool decided(const Command& command) {
  return command.action == Action::show_help || command.action == Action::show_version ||
         command.action == Action::show_completion;
}

Command usage_error(UsageFault fault, std::string_view argument, std::string_view value = {}) {
  Command command;
  command.action = Action::usage_error;
  command.fault = fault;
  command.argument = std::string(argument);
  command.value = std::string(value);
  return command;
}

// After the last argument: what the options ask for together, or why they do not fit.
Command finished(Parse& parse) {
  using Mode = cli::Request::Mode;
  Command& command = parse.command;
  cli::Request& request = command.request;
  const bool table = parse.mode == Mode::table;
  const bool search =  // a search, or the calibration
      parse.mode && !table && *parse.mode != Mode::settings;
  if (parse.mode && !request.readings.empty()) {
    return usage_error(UsageFault::unexpected_argument, request.readings.front());
  }
  if (!table && !parse.range_option.empty()) {
    return usage_error(UsageFault::needs_table, parse.range_option);
  }
  if (parse.after && parse.mode != Mode::fits) {
    return usage_error(UsageFault::needs_option, option_name(set_after), option_name(choose_fits));
  }
  if (request.search.save && parse.mode != Mode::calibrate) {
    return usage_error(UsageFault::needs_option, option_name(choose_save), option_name(add_point));
  }
  if (parse.mode == Mode::fits && !parse.after) {
    return usage_error(UsageFault::fits_without_after, option_name(choose_fits));
  }
  if (parse.ratio && parse.mode == Mode::calibrate) {
    return usage_error(UsageFault::options_conflict, option_name(set_ratio),
                       option_name(add_point));
  }
  if (search && request.cassettes.empty()) {
    return usage_error(UsageFault::needs_cassette, parse.mode_option);
  }
  if (parse.mode == Mode::calibrate && request.cassettes.size() > 1) {
    return usage_error(UsageFault::one_cassette, option_name(add_point));
  }
  if (parse.german_csv && parse.format && *parse.format != cli::Format::csv) {
    return usage_error(UsageFault::format_conflict, option_name(choose_german_csv),
                       parse.format_name);
  }
  const cli::Format format = parse.format       ? *parse.format
                             : parse.german_csv ? cli::Format::csv
                                                : cli::Format::text;
  if (format == cli::Format::svg && parse.mode != Mode::table && parse.mode != Mode::calibrate) {
    return usage_error(
        UsageFault::chart_without_figures,
        std::string(option_name(choose_format)) + " " + std::string(parse.format_name),
        option_name(add_point));
  }
  if (request.output.hours_minutes && (format != cli::Format::text || table)) {
    return usage_error(UsageFault::hours_minutes_text, option_name(choose_hours_minutes));
  }
  if (request.range.to) {
    const cli::TableGrid grid(request.range);
    if (!grid.reading(0)) {
      return usage_error(UsageFault::range_reversed, option_name(set_to), parse.range_to);
    }
  }
  if (!parse.mode && request.readings.empty()) {
    if (parse.figures_option) return usage_error(UsageFault::no_reading, "");
    return command;  // the calculator
  }
  command.action = Action::print_figures;
  request.mode = parse.mode.value_or(Mode::readings);
  request.output.format = format;
  if (parse.german_csv) request.output.csv = cli::csv_german;
  return command;
}

}  // namespace

Command parse_command_line(std::span<const std::string_view> arguments) {
  Parse parse;
  bool options_ended = false;  // after "--" every argument is a word
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    if (options_ended || !option_like(argument)) {
      parse.command.request.readings.emplace_back(argument);
      continue;
    }
    std::string_view name = argument;
    std::optional<std::string_view> value;  // given in the same argument
    const std::size_t equals = argument.find('=');
    if (argument.starts_with("--")) {
      if (equals != std::string_view::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
      }
    } else if (argument.size() > 2) {  // "-c750": a short option's value joined to it
      const Option* joined = find_option(argument.substr(0, 2));
      if (joined != nullptr && !joined->description.value_name.empty()) {
        name = argument.substr(0, 2);
        value = argument.substr(2);
      }
    }
    const Option* option = find_option(name);
    if (option == nullptr || (option->description.value_name.empty() && value)) {
      return usage_error(UsageFault::unknown_option, argument);
    }
    if (!option->description.value_name.empty() && !value) {
      if (i + 1 == arguments.size()) return usage_error(UsageFault::missing_value, name);
      value = arguments[++i];
    }
    if (option->description.two_values) {
      if (i + 1 == arguments.size()) return usage_error(UsageFault::missing_second_value, name);
      parse.second_value = arguments[++i];
    }
    parse.option = option->description.long_name;
    const UsageFault fault = option->apply(parse, value.value_or(""));
    if (fault != UsageFault::none) {
      return usage_error(fault, name, parse.faulty_value.value_or(value.value_or("")));
    }
    if (decided(parse.command)) {
      Command command;  // nothing else of the parse counts
      command.action = parse.command.action;
      command.shell = parse.command.shell;
      return command;
    }
  }
  return finished(parse);
}

Command parse_command_line(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parse_command_line(arguments);
}

std::vector<std::string_view> value_names(ValueSet set) {
  std::vector<std::string_view> names;
  switch (set) {
    case ValueSet::none:
      break;
    case ValueSet::cassettes:
      for (const calculator::CassetteRow& row : calculator::cassette_rows) {
        names.push_back(row.label);
      }
      break;
    case ValueSet::formats:
      for (const FormatName& entry : format_names) names.push_back(entry.name);
      break;
    case ValueSet::speeds:
      for (const calculator::TapeSpeed& speed : calculator::tape_speeds) {
        names.push_back(speed.name);
      }
      break;
    case ValueSet::shells:
      for (const ShellName& entry : shell_names) names.push_back(entry.name);
      break;
  }
  return names;
}

std::span<const OptionDescription> option_descriptions() { return descriptions; }

std::string help_text() {
  // "  -c, --cassette=KASSETTE  text": the texts of all options start in one column.
  auto names_of = [](const OptionDescription& option) {
    std::string names = "  ";
    names += option.short_name != 0 ? std::string{'-', option.short_name} + ", " : "    ";
    names += option.long_name;
    if (!option.value_name.empty()) {
      names += option.two_values ? ' ' : '=';
      names += option.value_name;
    }
    return names;
  };
  std::size_t longest = 0;
  for (const OptionDescription& option : descriptions) {
    longest = std::max(longest, names_of(option).size());
  }
  std::string lines;
  for (const OptionDescription& option : descriptions) {
    std::string names = names_of(option);
    names.resize(longest + 2, ' ');
    lines += names;
    lines += option.help;
    lines += '\n';
  }
  constexpr std::string_view marker = "{options}\n";
  const std::size_t at = help_template.find(marker);
  assert(at != std::string_view::npos && "app/help.txt has no line {options}");
  std::string text(help_template);
  text.replace(at, marker.size(), lines);
  return text;
}

std::string version_text() { return std::string(program_name) + " " + SPULENLAUF_VERSION + "\n"; }

std::string no_screen_text() {
  return std::string(program_name) +
         ": Dieses Terminal kann den Bildschirm nicht darstellen (TERM fehlt, ist leer oder "
         "\u201edumb\u201c). Z\u00e4hlwerkst\u00e4nde stattdessen \u00fcber eine Pipe eingeben, "
         "etwa \u201eprintf '100\\r0\\r' | spulenlauf\u201c, oder auf der Kommandozeile: "
         "\u201espulenlauf 100\u201c, \u201espulenlauf -\u201c f\u00fcr die Zeilen der "
         "Standardeingabe.\n";
}

namespace {

// The message of one usage fault: a template, in which
//   {argument}          is the argument, quoted ("„--step“");
//   {value}             the value at fault, quoted;
//   {argument value}    both, quoted as one ("„--to 10“");
//   {option}            the row's option by its long name, quoted ("„--table“");
//   {option value}      that option with the value at fault, quoted ("„--format json“");
//   {option VALUE}      that option with the name of its value, quoted ("„--after A“");
//   {short VALUE}       that option by its shortest name and its value's name ("-c KASSETTE");
//   {short}             that option by its shortest name ("-c");
//   {known}             the names of the row's value set, separated by ", ";
//   {whole digits}      the most digits of a table number before its point, {decimals} after it;
//   {ratio range}       the ratios a recorder can have ("0.1 bis 10"), {speed range} its speeds.
// The line is "spulenlauf: " and the text, and for a fault that a look at the usage text mends,
// the pointer to --help behind it.
struct FaultMessage {
  UsageFault fault;                 // the row's fault: the rows follow the enum
  std::string_view text;            // the template
  Apply option = nullptr;           // the option of {option} and {short}, by its apply
  ValueSet known = ValueSet::none;  // the names of {known}
  bool help_pointer = false;        // " (Hilfe mit „spulenlauf --help“)" behind it
};

// clang-format off
constexpr FaultMessage fault_messages[] = {
    {UsageFault::none, ""},
    {UsageFault::unknown_option, "unbekannte Option {argument}", nullptr, ValueSet::none, true},
    {UsageFault::unexpected_argument, "unerwartetes Argument {argument}", nullptr, ValueSet::none,
     true},
    {UsageFault::missing_value, "Option {argument} verlangt einen Wert", nullptr, ValueSet::none,
     true},
    {UsageFault::unknown_cassette, "unbekannte Kassette {value} (bekannt sind {known})", nullptr,
     ValueSet::cassettes},
    {UsageFault::unknown_format, "unbekanntes Format {value} (bekannt sind {known})", nullptr,
     ValueSet::formats},
    {UsageFault::bad_number, "{argument} verlangt eine Dezimalzahl mit höchstens {whole digits} "
                             "Stellen vor und {decimals} nach dem Komma, nicht {value}"},
    {UsageFault::step_not_positive, "{argument} muss größer als 0 sein, nicht {value}"},
    {UsageFault::range_reversed, "{argument value} liegt unter dem Wert von {option}", set_from},
    {UsageFault::needs_table, "{argument} gilt nur mit {option}", choose_table, ValueSet::none,
     true},
    {UsageFault::hours_minutes_text,
     "{argument} gilt nur für die Textausgabe, nicht für CSV, JSON und die Tabelle"},
    {UsageFault::format_conflict, "{argument} passt nicht zu {option value}", choose_format},
    {UsageFault::chart_without_figures,
     "{argument} zeichnet nur die Tabelle ({option}) und die Kalibrierung ({value})", choose_table},
    {UsageFault::no_reading, "kein Zählwerkstand angegeben", nullptr, ValueSet::none, true},
    {UsageFault::missing_second_value, "Option {argument} verlangt zwei Werte", nullptr,
     ValueSet::none, true},
    {UsageFault::options_conflict, "{argument} passt nicht zu {value}"},
    {UsageFault::needs_option, "{argument} gilt nur mit {value}", nullptr, ValueSet::none, true},
    {UsageFault::fits_without_after, "{argument} verlangt {option VALUE}, den Zählwerkstand dahinter",
     set_after, ValueSet::none, true},
    {UsageFault::needs_cassette, "{argument} verlangt eine Kassette ({short VALUE})",
     choose_cassette, ValueSet::none, true},
    {UsageFault::one_cassette, "{argument} gilt für genau eine Kassette (ein {short})",
     choose_cassette},
    {UsageFault::bad_time, "{argument} verlangt eine Zeit in Minuten (90, 90,5) oder "
                           "Stunden:Minuten (1:30), nicht {value}"},
    {UsageFault::bad_reading, "{argument} verlangt einen Zählwerkstand (eine Zahl), nicht {value}"},
    {UsageFault::bad_point, "{argument} verlangt ZÄHLWERKSTAND=ZEIT mit einem Zählwerkstand über 0 "
                            "(etwa 1000=1:30), nicht {value}"},
    {UsageFault::unknown_speed,
     "{argument} verlangt {known} oder eine Zahl von {speed range} (mm/s), nicht {value}",
     nullptr, ValueSet::speeds},
    {UsageFault::bad_ratio, "{argument} verlangt eine Zahl von {ratio range} (Umdrehungen je "
                            "Zählwerkseinheit), nicht {value}"},
    {UsageFault::unknown_shell, "unbekannte Shell {value} (bekannt sind {known})", nullptr,
     ValueSet::shells},
};
// clang-format on

static_assert(std::size(fault_messages) == static_cast<std::size_t>(UsageFault::count));
static_assert([] {
  for (std::size_t i = 0; i < std::size(fault_messages); ++i) {
    if (fault_messages[i].fault != static_cast<UsageFault>(i)) return false;
  }
  return true;
}());

// The text of one placeholder of a fault's template (without its braces).
std::string placeholder_text(std::string_view name, const FaultMessage& row,
                             const Command& command) {
  const auto quoted = [](std::string_view text) { return cli::quoted_input(text); };
  if (name == "argument") return quoted(command.argument);
  if (name == "value") return quoted(command.value);
  if (name == "argument value") return quoted(command.argument + " " + command.value);
  if (name == "known") {
    std::string names;
    for (const std::string_view known : value_names(row.known)) {
      if (!names.empty()) names += ", ";
      names += known;
    }
    return names;
  }
  if (name == "whole digits") return std::to_string(cli::table_max_whole_digits);
  if (name == "decimals") return std::to_string(cli::table_max_decimals);
  if (name == "ratio range") return cli::range_text(calculator::ratio_range);
  if (name == "speed range") return cli::range_text(calculator::speed_range);
  assert(row.option != nullptr && "a template names an option that its row does not give");
  const OptionDescription& option = option_of(row.option);
  const std::string shortest =
      option.short_name != 0 ? std::string{'-', option.short_name} : std::string(option.long_name);
  const std::string long_name(option.long_name);
  if (name == "option") return quoted(long_name);
  if (name == "option value") return quoted(long_name + " " + command.value);
  if (name == "option VALUE") return quoted(long_name + " " + std::string(option.value_name));
  if (name == "short VALUE") return shortest + " " + std::string(option.value_name);
  if (name == "short") return shortest;
  assert(false && "an unknown placeholder in a fault's template");
  return {};
}

}  // namespace

std::string usage_error_text(const Command& command) {
  assert(command.fault != UsageFault::none && command.fault < UsageFault::count);
  const FaultMessage& row = fault_messages[static_cast<std::size_t>(command.fault)];
  std::string line = std::string(program_name) + ": ";
  std::string_view text = row.text;
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{')) {
    const std::size_t close = text.find('}', open);
    assert(close != std::string_view::npos && "a fault's template with an open brace");
    line += text.substr(0, open);
    line += placeholder_text(text.substr(open + 1, close - open - 1), row, command);
    text.remove_prefix(close + 1);
  }
  line += text;
  if (row.help_pointer) {
    const std::string help_call =
        std::string(program_name) + " " + std::string(option_name(ask_for_help));
    line += " (Hilfe mit " + cli::quoted_input(help_call) + ")";
  }
  return line + "\n";
}

int run_text_command(const Command& command, std::FILE* out, std::FILE* err) {
  assert(command.action != Action::run_calculator && command.action != Action::print_figures);
  if (command.action == Action::usage_error) {
    std::fputs(usage_error_text(command).c_str(), err);
    std::fflush(err);
    return exit_usage;
  }
  const std::string text = command.action == Action::show_help ? help_text()
                           : command.action == Action::show_version
                               ? version_text()
                               : completion_script(command.shell, option_descriptions());
  errno = 0;
  const bool written = std::fputs(text.c_str(), out) >= 0;
  if (std::fflush(out) != 0 || !written || std::ferror(out)) {
    const int error = errno != 0 ? errno : EIO;  // a stream that failed without naming why
    return end_for_write_failure({error, error == EPIPE}, err);
  }
  return exit_success;
}

}  // namespace app
