// The command line as a pure function from the argument list to what the process does, and the
// texts of its outcomes.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using app::Action;
using app::Command;
using app::UsageFault;

Command run() { return {}; }
Command help() { return {Action::show_help, UsageFault::none, ""}; }
Command version() { return {Action::show_version, UsageFault::none, ""}; }
Command unknown_option(const char* argument) {
  return {Action::usage_error, UsageFault::unknown_option, argument};
}
Command unexpected(const char* argument) {
  return {Action::usage_error, UsageFault::unexpected_argument, argument};
}

std::string joined(const std::vector<std::string_view>& arguments) {
  std::string text;
  for (const std::string_view argument : arguments) text += "[" + std::string(argument) + "] ";
  return text;
}

TEST(CommandLine, argument_lists) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command expected;
  };
  const Case cases[] = {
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
      {{"word", "--help"}, unexpected("word")},
      // Options are taken only as written: no abbreviations, no clusters, no values, case counts.
      {{"--hel"}, unknown_option("--hel")},
      {{"--helpme"}, unknown_option("--helpme")},
      {{"-hV"}, unknown_option("-hV")},
      {{"--help=yes"}, unknown_option("--help=yes")},
      {{"-H"}, unknown_option("-H")},
      {{"-v"}, unknown_option("-v")},
      {{"---help"}, unknown_option("---help")},
      {{"-help"}, unknown_option("-help")},
      // Words: the program takes none. "-" alone and the empty argument are words too.
      {{"100"}, unexpected("100")},
      {{"-"}, unexpected("-")},
      {{""}, unexpected("")},
      {{"-5"}, unknown_option("-5")},
      // "--" ends the options: what follows is a word even when it looks like an option.
      {{"--"}, run()},
      {{"--", "--help"}, unexpected("--help")},
      {{"--", "--"}, unexpected("--")},
      {{"-h", "--"}, help()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const Command command = app::parse_command_line(c.arguments);
    EXPECT_EQ(command.action, c.expected.action);
    EXPECT_EQ(command.fault, c.expected.fault);
    EXPECT_EQ(command.argument, c.expected.argument);
  }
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(app::usage_error_text(c.command), c.expected);
  }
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
  EXPECT_NE(text.find("\n  -h, --help     diese Hilfe"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  -V, --version  Name und Version"), std::string::npos) << text;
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

// Help written into a full device: the text did not arrive, which is an error of its own.
TEST(CommandLineTexts, write_error_on_standard_output_is_reported) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(app::run_text_command(help(), full, err), 1);
  std::fclose(full);
  EXPECT_EQ(contents(err), "spulenlauf: Schreibfehler auf der Standardausgabe\n");
}

}  // namespace
