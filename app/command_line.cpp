#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

#ifndef SPULENLAUF_VERSION
#error "SPULENLAUF_VERSION must be defined by the build (CMake's project version)"
#endif

namespace app {

namespace {

constexpr std::string_view program_name = "spulenlauf";

// One option of the command line. Options are written as given here, in full, one per
// argument: no abbreviations, no clusters of short options ("-hV" is unknown).
struct Option {
  std::string_view long_name;  // "--help"
  char short_name;             // 'h' for "-h", or 0 when there is none
  void (*apply)(Command&);     // what the option sets
  std::string_view help;       // its line in the usage text
};

void ask_for_help(Command& command) { command.action = Action::show_help; }
void ask_for_version(Command& command) { command.action = Action::show_version; }

// The options, in the order the usage text lists them.
constexpr std::array options{
    Option{"--help", 'h', ask_for_help, "diese Hilfe zeigen und beenden"},            // help
    Option{"--version", 'V', ask_for_version, "Name und Version zeigen und beenden"},  // version
};

// The usage text around the option lines.
constexpr std::string_view help_head =
    "Aufruf: spulenlauf [OPTION]\n"
    "Bandzeitrechner f\u00fcr Betakassetten: zu einem Z\u00e4hlwerkstand zeigt er f\u00fcr jede\n"
    "Kassettenl\u00e4nge von L-125 bis L-960 die gelaufene Zeit und die Restzeit.\n"
    "Ohne Argumente startet er im Terminal und fragt nach dem Z\u00e4hlwerkstand;\n"
    "0 beendet ihn.\n"
    "\n"
    "Optionen:\n";
constexpr std::string_view help_tail =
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

// Whether the parse has its outcome: the arguments after it are not looked at.
bool decided(const Command& command) { return command.action != Action::run_calculator; }

Command usage_error(UsageFault fault, std::string_view argument) {
  Command command;
  command.action = Action::usage_error;
  command.fault = fault;
  command.argument = std::string(argument);
  return command;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it starts with
// a byte that begins none (a stray continuation byte, an overlong form, a surrogate, a code
// point above U+10FFFF, or a sequence cut short).
std::size_t utf8_sequence_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80;  // the range of the second byte, narrowed for the lead bytes
  std::uint8_t high = 0xBF;  // whose plain range would allow forms that are not well-formed
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return 0;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// An argument as it can stand inside a one-line UTF-8 message: control characters and bytes
// that are not UTF-8 are written as \xNN, so that no argument breaks the line or the encoding.
std::string printable(std::string_view argument) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  while (!argument.empty()) {
    const auto first = static_cast<std::uint8_t>(argument[0]);
    const std::size_t length = utf8_sequence_length(argument);
    if (length == 0 || first < 0x20 || first == 0x7F) {
      out += "\\x";
      out += hex[first >> 4];
      out += hex[first & 0x0F];
      argument.remove_prefix(1);
    } else {
      out += argument.substr(0, length);
      argument.remove_prefix(length);
    }
  }
  return out;
}

}  // namespace

Command parse_command_line(std::span<const std::string_view> arguments) {
  Command command;
  bool options_ended = false;  // after "--" every argument is a word
  for (const std::string_view argument : arguments) {
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      const Option* option = find_option(argument);
      if (option == nullptr) return usage_error(UsageFault::unknown_option, argument);
      option->apply(command);
    } else {
      return usage_error(UsageFault::unexpected_argument, argument);
    }
    if (decided(command)) return command;
  }
  return command;
}

Command parse_command_line(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parse_command_line(arguments);
}

std::string help_text() {
  std::size_t longest = 0;
  for (const Option& option : options) longest = std::max(longest, option.long_name.size());
  std::string text(help_head);
  for (const Option& option : options) {
    // "  -h, --help     text": the texts of all options start in one column.
    std::string names = "  ";
    names += option.short_name != 0 ? std::string{'-', option.short_name} + ", " : "    ";
    names += option.long_name;
    names.resize(2 + 4 + longest + 2, ' ');
    text += names;
    text += option.help;
    text += '\n';
  }
  text += help_tail;
  return text;
}

std::string version_text() { return std::string(program_name) + " " + SPULENLAUF_VERSION + "\n"; }

std::string usage_error_text(const Command& command) {
  const std::string_view what =
      command.fault == UsageFault::unknown_option ? "unbekannte Option" : "unerwartetes Argument";
  return std::string(program_name) + ": " + std::string(what) + " \u201e" +
         printable(command.argument) + "\u201c (Hilfe mit \u201espulenlauf --help\u201c)\n";
}

int run_text_command(const Command& command, std::FILE* out, std::FILE* err) {
  assert(command.action != Action::run_calculator);
  if (command.action == Action::usage_error) {
    std::fputs(usage_error_text(command).c_str(), err);
    std::fflush(err);
    return exit_usage;
  }
  const std::string text = command.action == Action::show_help ? help_text() : version_text();
  const bool written = std::fputs(text.c_str(), out) >= 0;
  if (std::fflush(out) != 0 || !written || std::ferror(out)) {
    std::fputs("spulenlauf: Schreibfehler auf der Standardausgabe\n", err);
    std::fflush(err);
    return exit_write_error;
  }
  return exit_success;
}

}  // namespace app
