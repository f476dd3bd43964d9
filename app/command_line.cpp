#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/write_failure.h"
#include "calculator/tape_model.h"
#include "cli/reading.h"
#include "cli/search.h"
#include "cli/settings.h"
#include "cli/table.h"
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

// One option of the command line. Options are written as given here, in full: no
// abbreviations, no clusters of short options ("-hV" is unknown). An option with a value takes
// the next argument, for the long name the text after "=", and for the short name the text
// joined to it ("-c750", as the usual tools read it); an option with two values (--span A B)
// takes the argument after that as its second value, whatever it looks like.
struct Option {
  std::string_view long_name;   // "--help"
  char short_name;              // 'h' for "-h", or 0 when there is none
  std::string_view value_name;  // "KASSETTE" for an option with a value; empty: none
  UsageFault (*apply)(Parse&, std::string_view value);  // what the option sets
  std::string_view help;                                // its line in the usage text
  bool two_values = false;  // a second value follows (Parse::second_value); value_name names both
};

UsageFault ask_for_help(Parse& parse, std::string_view) {
  parse.command.action = Action::show_help;
  return UsageFault::none;
}

UsageFault ask_for_version(Parse& parse, std::string_view) {
  parse.command.action = Action::show_version;
  return UsageFault::none;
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

// The mode an option chooses; another mode chosen before is a conflict, the same one is not
// (--calibrate is given once per point).
UsageFault choose_mode(Parse& parse, cli::Request::Mode mode, std::string_view option) {
  parse.figures_option = true;
  if (parse.mode && *parse.mode != mode) {
    parse.faulty_value = parse.mode_option;
    return UsageFault::options_conflict;
  }
  parse.mode = mode;
  parse.mode_option = option;
  return UsageFault::none;
}

UsageFault choose_table(Parse& parse, std::string_view) {
  return choose_mode(parse, cli::Request::Mode::table, "--table");
}

// TIME of --at, --left and --fits.
UsageFault set_time(Parse& parse, std::string_view value) {
  const std::optional<float> minutes = cli::parse_time(value);
  if (!minutes) return UsageFault::bad_time;
  parse.command.request.search.minutes = *minutes;
  return UsageFault::none;
}

UsageFault choose_at(Parse& parse, std::string_view value) {
  const UsageFault fault = choose_mode(parse, cli::Request::Mode::at, "--at");
  return fault != UsageFault::none ? fault : set_time(parse, value);
}

UsageFault choose_left(Parse& parse, std::string_view value) {
  const UsageFault fault = choose_mode(parse, cli::Request::Mode::left, "--left");
  return fault != UsageFault::none ? fault : set_time(parse, value);
}

UsageFault choose_fits(Parse& parse, std::string_view value) {
  const UsageFault fault = choose_mode(parse, cli::Request::Mode::fits, "--fits");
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
  const UsageFault fault = choose_mode(parse, cli::Request::Mode::span, "--span");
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
  const UsageFault fault = choose_mode(parse, cli::Request::Mode::calibrate, "--calibrate");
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
UsageFault range_number(Parse& parse, std::string_view name, std::string_view value,
                        std::optional<cli::TableNumber>& number) {
  parse.figures_option = true;
  if (parse.range_option.empty()) parse.range_option = name;
  number = cli::parse_table_number(value);
  return number ? UsageFault::none : UsageFault::bad_number;
}

UsageFault set_from(Parse& parse, std::string_view value) {
  std::optional<cli::TableNumber> number;
  const UsageFault fault = range_number(parse, "--from", value, number);
  if (number) parse.command.request.range.from = *number;
  return fault;
}

UsageFault set_to(Parse& parse, std::string_view value) {
  parse.range_to = value;
  std::optional<cli::TableNumber> number;
  const UsageFault fault = range_number(parse, "--to", value, number);
  if (number) parse.command.request.range.to = *number;
  return fault;
}

UsageFault set_step(Parse& parse, std::string_view value) {
  std::optional<cli::TableNumber> number;
  const UsageFault fault = range_number(parse, "--step", value, number);
  if (!number) return fault;
  if (number->units <= 0) return UsageFault::step_not_positive;
  parse.command.request.range.step = *number;
  return UsageFault::none;
}

// The options, in the order the usage text lists them.
// clang-format off
constexpr std::array options{
    Option{"--help", 'h', "", ask_for_help,  // the usage text
           "diese Hilfe zeigen und beenden"},
    Option{"--version", 'V', "", ask_for_version,  // name and version
           "Name und Version zeigen und beenden"},
    Option{"--cassette", 'c', "KASSETTE", choose_cassette,  // the cassettes to show
           "diese Kassette zeigen (L-750, l750, 750), mehrfach"},
    Option{"--format", 0, "FORMAT", choose_format,  // text, csv, json, svg
           "Ausgabe als text (Vorgabe), csv, json oder svg"},
    Option{"--csv-de", 0, "", choose_german_csv,  // CSV for German spreadsheets
           "CSV mit Semikolon und Dezimalkomma"},
    Option{"--hm", 0, "", choose_hours_minutes,  // hours and minutes in the text
           "Zeiten auch in Stunden und Minuten (1:05)"},
    Option{"--table", 0, "", choose_table,  // the printable table
           "Tabelle Z\u00e4hlwerkstand zu Laufzeit, zum Ausdrucken"},
    Option{"--from", 0, "A", set_from,  // the table's first reading
           "Tabelle ab Z\u00e4hlwerkstand A (Vorgabe 0)"},
    Option{"--to", 0, "B", set_to,  // the table's last reading
           "Tabelle bis B (Vorgabe: solange eine Kassette l\u00e4uft)"},
    Option{"--step", 0, "S", set_step,  // between the table's lines
           "Tabelle in Schritten von S (Vorgabe 50)"},
    Option{"--at", 0, "ZEIT", choose_at,  // where to stop
           "Z\u00e4hlwerkstand, an dem ZEIT gelaufen ist"},
    Option{"--left", 0, "ZEIT", choose_left,  // where a time is left
           "Z\u00e4hlwerkstand, ab dem h\u00f6chstens ZEIT bleibt"},
    Option{"--span", 0, "A B", choose_span,  // the minutes between two readings
           "Laufzeit von Z\u00e4hlwerkstand A bis B", true},
    Option{"--fits", 0, "ZEIT", choose_fits,  // whether a recording fits
           "ob ZEIT hinter dem Stand von --after passt"},
    Option{"--after", 0, "A", set_after,  // the reading of --fits
           "mit --fits: hinter Z\u00e4hlwerkstand A"},
    Option{"--calibrate", 0, "PUNKT", add_point,  // a measured point
           "Messpunkt STAND=ZEIT (1000=1:30) f\u00fcr K, mehrfach"},
    Option{"--save", 0, "", choose_save,  // keep the ratio found
           "mit --calibrate: K (und --speed) speichern"},
    Option{"--ratio", 0, "K", set_ratio,  // one's own recorder's gear
           "Umdrehungen je Z\u00e4hlwerkseinheit (Vorgabe 1.1)"},
    Option{"--speed", 0, "TEMPO", set_speed,  // the tape speed
           "pal (Vorgabe), beta1, beta2, beta3 oder mm/s"},
};
// clang-format on

// The usage text around the option lines.
constexpr std::string_view help_head =
    "Aufruf: spulenlauf [OPTION]... [Z\u00c4HLWERKSTAND]...\n"
    "  oder: spulenlauf --table [--from A] [--to B] [--step S] [-c KASSETTE]...\n"
    "  oder: spulenlauf --at ZEIT | --left ZEIT -c KASSETTE...\n"
    "  oder: spulenlauf --span A B -c KASSETTE...\n"
    "  oder: spulenlauf --fits ZEIT --after A -c KASSETTE...\n"
    "  oder: spulenlauf --calibrate STAND=ZEIT... -c KASSETTE [--save]\n"
    "Bandzeitrechner f\u00fcr Betakassetten: zu einem Z\u00e4hlwerkstand zeigt er f\u00fcr jede\n"
    "Kassettenl\u00e4nge von L-125 bis L-960 die gelaufene Zeit und die Restzeit.\n"
    "Ohne Argumente startet er im Terminal und fragt nach dem Z\u00e4hlwerkstand;\n"
    "0 beendet ihn.\n"
    "\n"
    "Mit Z\u00e4hlwerkst\u00e4nden als Argumenten schreibt er die Zahlen ihrer Ergebnisseiten\n"
    "(als Text, CSV oder JSON) und endet; \u201e-\u201c liest Z\u00e4hlwerkst\u00e4nde "
    "zeilenweise\n"
    "von der Standardeingabe (Zeilenende LF oder CR LF). Ein Dezimalkomma z\u00e4hlt wie\n"
    "der Punkt; negative Werte direkt (-5) oder nach \u201e--\u201c. Fehler gehen auf die\n"
    "Standardfehlerausgabe.\n"
    "\n"
    "Optionen:\n";
constexpr std::string_view help_tail =
    "\n"
    "Eine Stelle auf dem Band finden:\n"
    "ZEIT ist in Minuten (90, 90,5) oder in Stunden:Minuten (1:30). --at nennt den\n"
    "kleinsten Z\u00e4hlwerkstand, an dem ZEIT gelaufen ist, --left den, ab dem\n"
    "h\u00f6chstens ZEIT bleibt; --span A B die Laufzeit von A bis B (negativ, wenn B\n"
    "vor A liegt); --fits, ob eine Aufnahme von ZEIT hinter --after A noch passt.\n"
    "Z\u00e4hlt der eigene Recorder anders, bestimmt --calibrate aus gemessenen\n"
    "Punkten (Z\u00e4hlwerkstand=gelaufene Zeit) sein K f\u00fcr --ratio; --save speichert\n"
    "es in der Einstellungsdatei $XDG_CONFIG_HOME/spulenlauf/spulenlauf.conf (ohne\n"
    "XDG_CONFIG_HOME in ~/.config), die jede Rechnung auf der Kommandozeile liest;\n"
    "--ratio und --speed gelten vor ihr.\n"
    "\n"
    "Beispiele:\n"
    "  spulenlauf 100 1,5            beide Z\u00e4hlwerkst\u00e4nde, alle Kassetten der Seite\n"
    "  spulenlauf -c 750 --hm 1200   nur L-750, Zeiten auch in Stunden und Minuten\n"
    "  printf '100\\n235\\n' | spulenlauf --format csv -\n"
    "  spulenlauf --table --step 100 -c 750 -c 960 | lpr\n"
    "  spulenlauf --at 1:30 -c 750   wo auf L-750 anhalten, um 1:30 zu finden\n"
    "  spulenlauf --span 500 1200 -c 960\n"
    "  spulenlauf --fits 90 --after 1400 -c 960\n"
    "  spulenlauf --calibrate 600=1:09 --calibrate 1100=2:34 -c 750 --save\n"
    "\n"
    "Exit-Status: 0 alles berechnet, 1 ein Z\u00e4hlwerkstand oder eine Suche war\n"
    "fehlerhaft oder --save scheiterte, 2 falscher Aufruf oder fehlerhafte\n"
    "Einstellungsdatei (nichts berechnet).\n"
    "\n"
    "Mehr dazu in \u201eman spulenlauf\u201c.\n";

const Option* find_option(std::string_view argument) {
  for (const Option& option : options) {
    if (argument == option.long_name) return &option;
    if (option.short_name != 0 && argument.size() == 2 && argument[0] == '-' &&
        argument[1] == option.short_name) {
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
  return command.action == Action::show_help || command.action == Action::show_version;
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
  const bool search = parse.mode && !table;  // a search, or the calibration
  if (parse.mode && !request.readings.empty()) {
    return usage_error(UsageFault::unexpected_argument, request.readings.front());
  }
  if (!table && !parse.range_option.empty()) {
    return usage_error(UsageFault::needs_table, parse.range_option);
  }
  if (parse.after && parse.mode != Mode::fits) {
    return usage_error(UsageFault::needs_option, "--after", "--fits");
  }
  if (request.search.save && parse.mode != Mode::calibrate) {
    return usage_error(UsageFault::needs_option, "--save", "--calibrate");
  }
  if (parse.mode == Mode::fits && !parse.after) {
    return usage_error(UsageFault::fits_without_after, "--fits");
  }
  if (parse.ratio && parse.mode == Mode::calibrate) {
    return usage_error(UsageFault::options_conflict, "--ratio", "--calibrate");
  }
  if (search && request.cassettes.empty()) {
    return usage_error(UsageFault::needs_cassette, parse.mode_option);
  }
  if (parse.mode == Mode::calibrate && request.cassettes.size() > 1) {
    return usage_error(UsageFault::one_cassette, "--calibrate");
  }
  if (parse.german_csv && parse.format && *parse.format != cli::Format::csv) {
    return usage_error(UsageFault::format_conflict, "--csv-de", parse.format_name);
  }
  const cli::Format format = parse.format       ? *parse.format
                             : parse.german_csv ? cli::Format::csv
                                                : cli::Format::text;
  if (format == cli::Format::svg && parse.mode != Mode::table && parse.mode != Mode::calibrate) {
    return usage_error(UsageFault::chart_without_figures, "--format svg");
  }
  if (request.output.hours_minutes && (format != cli::Format::text || table)) {
    return usage_error(UsageFault::hours_minutes_text, "--hm");
  }
  if (request.range.to) {
    const cli::TableGrid grid(request.range);
    if (!grid.reading(0)) return usage_error(UsageFault::range_reversed, "--to", parse.range_to);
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
      if (joined != nullptr && !joined->value_name.empty()) {
        name = argument.substr(0, 2);
        value = argument.substr(2);
      }
    }
    const Option* option = find_option(name);
    if (option == nullptr || (option->value_name.empty() && value)) {
      return usage_error(UsageFault::unknown_option, argument);
    }
    if (!option->value_name.empty() && !value) {
      if (i + 1 == arguments.size()) return usage_error(UsageFault::missing_value, name);
      value = arguments[++i];
    }
    if (option->two_values) {
      if (i + 1 == arguments.size()) return usage_error(UsageFault::missing_second_value, name);
      parse.second_value = arguments[++i];
    }
    const UsageFault fault = option->apply(parse, value.value_or(""));
    if (fault != UsageFault::none) {
      return usage_error(fault, name, parse.faulty_value.value_or(value.value_or("")));
    }
    if (decided(parse.command)) {
      Command command;  // nothing else of the parse counts
      command.action = parse.command.action;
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

std::string help_text() {
  // "  -c, --cassette=KASSETTE  text": the texts of all options start in one column.
  auto names_of = [](const Option& option) {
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
  for (const Option& option : options) longest = std::max(longest, names_of(option).size());
  std::string text(help_head);
  for (const Option& option : options) {
    std::string names = names_of(option);
    names.resize(longest + 2, ' ');
    text += names;
    text += option.help;
    text += '\n';
  }
  text += help_tail;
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

std::string usage_error_text(const Command& command) {
  const auto quoted = [](std::string_view text) { return cli::quoted_input(text); };
  const std::string help_pointer = " (Hilfe mit \u201espulenlauf --help\u201c)";
  const std::string argument = quoted(command.argument);
  const std::string value = quoted(command.value);
  std::string what;
  switch (command.fault) {
    case UsageFault::none:
      assert(false && "a usage error without a fault");
      break;
    case UsageFault::unknown_option:
      what = "unbekannte Option " + argument + help_pointer;
      break;
    case UsageFault::unexpected_argument:
      what = "unerwartetes Argument " + argument + help_pointer;
      break;
    case UsageFault::missing_value:
      what = "Option " + argument + " verlangt einen Wert" + help_pointer;
      break;
    case UsageFault::unknown_cassette: {
      what = "unbekannte Kassette " + value + " (bekannt sind";
      const char* separator = " ";
      for (const calculator::CassetteRow& row : calculator::cassette_rows) {
        what += separator;
        what += row.label;
        separator = ", ";
      }
      what += ")";
      break;
    }
    case UsageFault::unknown_format: {
      what = "unbekanntes Format " + value + " (bekannt sind";
      const char* separator = " ";
      for (const FormatName& entry : format_names) {
        what += separator;
        what += entry.name;
        separator = ", ";
      }
      what += ")";
      break;
    }
    case UsageFault::bad_number:
      what = argument + " verlangt eine Dezimalzahl mit h\u00f6chstens " +
             std::to_string(cli::table_max_whole_digits) + " Stellen vor und " +
             std::to_string(cli::table_max_decimals) + " nach dem Komma, nicht " + value;
      break;
    case UsageFault::step_not_positive:
      what = argument + " muss gr\u00f6\u00dfer als 0 sein, nicht " + value;
      break;
    case UsageFault::range_reversed:
      what = quoted(command.argument + " " + command.value) +
             " liegt unter dem Wert von \u201e--from\u201c";
      break;
    case UsageFault::needs_table:
      what = argument + " gilt nur mit \u201e--table\u201c" + help_pointer;
      break;
    case UsageFault::hours_minutes_text:
      what = argument +
             " gilt nur f\u00fcr die Textausgabe, nicht f\u00fcr CSV, JSON und die "
             "Tabelle";
      break;
    case UsageFault::chart_without_figures:
      what = argument + " zeichnet nur die Tabelle (" + quoted("--table") +
             ") und die Kalibrierung (" + quoted("--calibrate") + ")";
      break;
    case UsageFault::format_conflict:
      what = argument + " passt nicht zu " + quoted("--format " + command.value);
      break;
    case UsageFault::no_reading:
      what = "kein Z\u00e4hlwerkstand angegeben" + help_pointer;
      break;
    case UsageFault::missing_second_value:
      what = "Option " + argument + " verlangt zwei Werte" + help_pointer;
      break;
    case UsageFault::options_conflict:
      what = argument + " passt nicht zu " + value;
      break;
    case UsageFault::needs_option:
      what = argument + " gilt nur mit " + value + help_pointer;
      break;
    case UsageFault::fits_without_after:
      what = argument + " verlangt \u201e--after A\u201c, den Z\u00e4hlwerkstand dahinter" +
             help_pointer;
      break;
    case UsageFault::needs_cassette:
      what = argument + " verlangt eine Kassette (-c KASSETTE)" + help_pointer;
      break;
    case UsageFault::one_cassette:
      what = argument + " gilt f\u00fcr genau eine Kassette (ein -c)";
      break;
    case UsageFault::bad_time:
      what = argument +
             " verlangt eine Zeit in Minuten (90, 90,5) oder Stunden:Minuten (1:30), "
             "nicht " +
             value;
      break;
    case UsageFault::bad_reading:
      what = argument + " verlangt einen Z\u00e4hlwerkstand (eine Zahl), nicht " + value;
      break;
    case UsageFault::bad_point:
      what = argument +
             " verlangt Z\u00c4HLWERKSTAND=ZEIT mit einem Z\u00e4hlwerkstand \u00fcber 0 "
             "(etwa 1000=1:30), nicht " +
             value;
      break;
    case UsageFault::unknown_speed: {
      what = argument + " verlangt";
      for (const calculator::TapeSpeed& speed : calculator::tape_speeds) {
        what += " ";
        what += speed.name;
        what += ",";
      }
      what.pop_back();
      what += " oder eine positive Zahl in mm/s, nicht " + value;
      break;
    }
    case UsageFault::bad_ratio:
      what = argument +
             " verlangt eine positive Zahl (Umdrehungen je Z\u00e4hlwerkseinheit), "
             "nicht " +
             value;
      break;
  }
  return std::string(program_name) + ": " + what + "\n";
}

int run_text_command(const Command& command, std::FILE* out, std::FILE* err) {
  assert(command.action != Action::run_calculator && command.action != Action::print_figures);
  if (command.action == Action::usage_error) {
    std::fputs(usage_error_text(command).c_str(), err);
    std::fflush(err);
    return exit_usage;
  }
  const std::string text = command.action == Action::show_help ? help_text() : version_text();
  errno = 0;
  const bool written = std::fputs(text.c_str(), out) >= 0;
  if (std::fflush(out) != 0 || !written || std::ferror(out)) {
    const int error = errno != 0 ? errno : EIO;  // a stream that failed without naming why
    return end_for_write_failure({error, error == EPIPE}, err);
  }
  return exit_success;
}

}  // namespace app
