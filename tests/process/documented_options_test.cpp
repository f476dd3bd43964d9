// The documents list the options the program has: the manual page's OPTIONS has one entry per row
// of the option table, in its order and with its names, and the README holds the option lines of
// the built program's --help as they stand. A new row of the table fails here until both say it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/support/posix/process.h"

namespace {

std::string source_file(const std::string& relative) {
  std::ifstream in(test_support::source_path(relative), std::ios::binary);
  EXPECT_TRUE(in) << relative;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "-c --cassette": an option's names as a row of the table gives them.
std::string names_of(const app::OptionDescription& option) {
  std::string names;
  if (option.short_name != 0) names = std::string{'-', option.short_name} + " ";
  return names + std::string(option.long_name);
}

// The names of each entry (.TP) of the manual page's OPTIONS, from the line that heads it
// (".BR \-c \", \" \-\-cassette =\fIcassette\fR" -> "-c --cassette"); the entry of "--" alone,
// which ends the options and is no row of the table, has none and is left out.
std::vector<std::string> manual_option_entries(const std::string& page) {
  const std::size_t start = page.find("\n.SH OPTIONS\n");
  EXPECT_NE(start, std::string::npos);
  const std::size_t end = page.find("\n.SH ", start + 1);
  std::istringstream section(page.substr(start, end - start));
  const std::regex name(R"((^|[ "])(--?[A-Za-z][A-Za-z-]*))");
  std::vector<std::string> entries;
  bool heading = false;  // the line after .TP
  for (std::string line; std::getline(section, line);) {
    if (heading) {
      line = std::regex_replace(line, std::regex(R"(\\-)"), "-");  // roff's minus: the hyphen
      std::string names;
      for (auto it = std::sregex_iterator(line.begin(), line.end(), name);
           it != std::sregex_iterator(); ++it) {
        names += (names.empty() ? "" : " ") + (*it)[2].str();
      }
      if (!names.empty()) entries.push_back(names);
    }
    heading = line == ".TP";
  }
  return entries;
}

TEST(DocumentedOptions, manual_page_has_an_entry_for_every_option_in_the_tables_order) {
  std::vector<std::string> table;
  for (const app::OptionDescription& option : app::option_descriptions()) {
    table.push_back(names_of(option));
  }
  EXPECT_EQ(manual_option_entries(source_file("doc/spulenlauf.1")), table);
}

TEST(DocumentedOptions, readme_lists_the_option_lines_of_help) {
  const test_support::ProcessResult help = test_support::run_process(
      test_support::program_path(), test_support::ProcessStart{{"--help"}, ""});
  ASSERT_EQ(help.exit_code, 0);
  const std::size_t start = help.output.find("Optionen:\n");
  ASSERT_NE(start, std::string::npos) << help.output;
  const std::size_t end = help.output.find("\n\n", start);
  // The option lines, each indented by four blanks as a block of the README.
  std::istringstream lines(help.output.substr(start, end - start));
  std::string block;
  std::string line;
  std::getline(lines, line);  // "Optionen:"
  while (std::getline(lines, line)) block += "    " + line + "\n";
  ASSERT_FALSE(block.empty());
  EXPECT_NE(source_file("README.md").find("\n\n" + block + "\n"), std::string::npos)
      << "README.md should hold the option lines of --help as a block:\n"
      << block;
}

}  // namespace
