#include "tests/support/posix/cli_cases.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/posix/process.h"
#include "tests/support/posix/temporary_directory.h"

namespace test_support {

std::string with_file(std::string text, const std::string& file) {
  const std::string placeholder = "{file}";
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + file.size())) {
    text.replace(at, placeholder.size(), file);
  }
  return text;
}

void check_cli_cases(std::span<const CliCase> cases) {
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryDirectory config_home;
    const std::string file = (config_home.path() / "spulenlauf" / "spulenlauf.conf").string();
    if (c.settings) write_file(file, *c.settings);
    ProcessStart start{c.arguments, c.input};
    start.environment = {{"XDG_CONFIG_HOME", config_home.path().string()}};
    const ProcessResult result = run_process(program_path(), start);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(result.output, with_file(c.output, file));
    EXPECT_EQ(result.errors, with_file(c.errors, file));
    if (c.settings_after) {
      EXPECT_EQ(std::filesystem::exists(file) ? read_file(file) : "", *c.settings_after);
    }
  }
}

}  // namespace test_support
