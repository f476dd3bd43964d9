// Table tests of the command line as the built program: each case its arguments and standard
// input, and the exit status, standard output and standard error it must give.
//
// Every case runs with XDG_CONFIG_HOME set to a fresh directory, so that no settings file of the
// user's running the tests plays a part; a case with `settings` finds that text as its settings
// file, and "{file}" in its expected texts stands for the path of that file; a case with
// `settings_after` finds that text in the file after the run.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace test_support {

struct CliCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;  // standard input
  int status;
  std::string output;
  std::string errors;
  std::optional<std::string> settings = std::nullopt;  // the settings file's text, if any
  // The settings file's text after the run, when the case checks it ("" for no file at all).
  std::optional<std::string> settings_after = std::nullopt;
};

// Runs every case, each in its own SCOPED_TRACE, and checks what it gives.
void check_cli_cases(std::span<const CliCase> cases);

// `text` with every "{file}" replaced by `file`.
std::string with_file(std::string text, const std::string& file);

}  // namespace test_support
