// The web page's calculator forms run the command line in memory: the same answer as the program
// gives for the same arguments (its text, its --format csv, its status and error lines), the
// argument a usage error names for the page to mark, and the note over answers computed with
// saved settings.
#include "app/page_run.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/posix/process.h"
#include "tests/support/posix/temporary_directory.h"

namespace {

using Arguments = std::vector<std::string>;

app::PageAnswer page_answer(const Arguments& arguments,
                            const platform::SettingsFolder& settings_folder = {}) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  return app::run_page_arguments(views, settings_folder);
}

test_support::ProcessResult program(Arguments arguments, const std::string& config_home) {
  return test_support::run_process(test_support::program_path(),
                                   {.arguments = std::move(arguments),
                                    .input = "",
                                    .environment = {{"XDG_CONFIG_HOME", config_home}}});
}

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Every mode, the ways a question can fail, and the options that change the format's details:
// the page's text is the program's output, its CSV the program's with --format csv.
TEST(PageRun, answers_as_the_program_does) {
  const Arguments cases[] = {
      {"100", "235", "-c", "750"},
      {"abc", "100"},
      {"--at", "1:30", "-c", "750", "-c", "125"},
      {"--left", "90", "-c", "960", "--speed", "beta2"},
      {"--span", "500", "1200", "-c", "960"},
      {"--fits", "90", "--after", "1400", "-c", "960", "-c", "500"},
      {"--table", "--from", "0", "--to", "300", "--step", "100", "-c", "750"},
      {"--calibrate", "600=1:09", "--calibrate", "1100=2:34", "-c", "750"},
      {"--csv-de", "1,5"},
      {"--hm", "--at", "1:30", "-c", "750"},
      {"--at", "1:99", "-c", "750"},
      {"-c", "999", "100"},
  };
  test_support::TemporaryDirectory no_settings;
  for (const Arguments& arguments : cases) {
    SCOPED_TRACE(arguments.front() + " " + arguments.back());
    const app::PageAnswer answer = page_answer(arguments);
    const test_support::ProcessResult text = program(arguments, no_settings.path());
    Arguments csv_arguments = {"--format", "csv"};
    if (arguments.front() != "--hm") {  // CSV refuses --hm; the page's CSV leaves it off
      csv_arguments.insert(csv_arguments.end(), arguments.begin(), arguments.end());
    } else {
      csv_arguments.insert(csv_arguments.end(), arguments.begin() + 1, arguments.end());
    }
    const test_support::ProcessResult csv = program(csv_arguments, no_settings.path());
    EXPECT_EQ(answer.status, text.exit_code);
    EXPECT_EQ(answer.text, text.output);
    EXPECT_EQ(joined_lines(answer.errors), text.errors);
    if (text.exit_code != cli::exit_usage) {
      EXPECT_TRUE(answer.has_csv);
      EXPECT_EQ(answer.csv, csv.output);
    }
  }
}

// A usage error names the argument at fault, so that the page marks the field it came from.
TEST(PageRun, usage_error_names_its_argument) {
  struct Case {
    Arguments arguments;
    std::string field;
  };
  const Case cases[] = {
      {{"--at", "1:99", "-c", "750"}, "--at"},
      {{"--cassette", "999", "100"}, "--cassette"},
      {{"--span", "500", "x", "-c", "750"}, "--span"},
      {{"--table", "100"}, "100"},
      {{"--at", "90"}, "--at"},  // no cassette: the mode's option
      {{"-c", "750"}, ""},       // no reading
      {{"--ratio"}, "--ratio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const app::PageAnswer answer = page_answer(c.arguments);
    EXPECT_EQ(answer.status, cli::exit_usage);
    EXPECT_EQ(answer.field, c.field);
    ASSERT_EQ(answer.errors.size(), 1u);
    EXPECT_TRUE(answer.errors.front().starts_with("spulenlauf: "));
    EXPECT_FALSE(answer.has_csv);
  }
}

// The note is the command line's line of the recorder in effect, when the settings file sets a
// value that the answer uses.
TEST(PageRun, note_over_answers_with_saved_settings) {
  using Mode = cli::Request::Mode;
  const cli::Speed beta1 = cli::speed_at(40.0f);
  const cli::Speed beta2 = cli::speed_at(20.0f);
  struct Case {
    Mode mode;
    cli::Settings options;
    cli::Settings saved;
    std::string note;
  };
  const Case cases[] = {
      {Mode::readings, {}, {}, ""},
      {Mode::readings,
       {},
       {1.05f, {}},
       "eigenes Gerät: K = 1.05 (aus /a/spulenlauf.conf), Tempo pal"},
      {Mode::at, {}, {{}, beta2}, "eigenes Gerät: K = 1.1, Tempo beta2 (aus /a/spulenlauf.conf)"},
      {Mode::table,
       {1.2f, {}},
       {1.05f, beta2},
       "eigenes Gerät: K = 1.2 (Option), Tempo beta2 (aus /a/spulenlauf.conf)"},
      {Mode::readings, {1.2f, beta1}, {1.05f, beta2}, ""},  // the options win over both
      {Mode::calibrate, {}, {1.05f, {}}, ""},               // a calibration finds its own K
      {Mode::calibrate, {}, {1.05f, beta2}, "eigenes Gerät: Tempo beta2 (aus /a/spulenlauf.conf)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    cli::Request request;
    request.mode = c.mode;
    request.settings = c.options;
    EXPECT_EQ(app::saved_settings_note(request, c.saved, "/a/spulenlauf.conf"), c.note);
  }
}

// A calibration saved through the page is what the next question computes with, as --ratio K
// would, and says so above the answer.
TEST(PageRun, saved_calibration_used_by_the_next_question) {
  test_support::TemporaryDirectory home;
  const std::string config_home = home.path().string();
  const platform::SettingsFolder settings_folder{home.path(), {}};
  const app::PageAnswer saved =
      page_answer({"--calibrate", "600=1:09", "--calibrate", "1100=2:34", "-c", "750", "--save"},
                  settings_folder);
  ASSERT_EQ(saved.status, cli::exit_success) << joined_lines(saved.errors);
  const std::string file = test_support::read_file(config_home + "/spulenlauf/spulenlauf.conf");
  const std::size_t ratio_at = file.find("ratio = ");
  ASSERT_NE(ratio_at, std::string::npos);
  const std::string ratio = file.substr(ratio_at + 8, file.find('\n', ratio_at) - ratio_at - 8);

  const app::PageAnswer answer = page_answer({"100", "-c", "750"}, settings_folder);
  test_support::TemporaryDirectory no_settings;
  const test_support::ProcessResult expected =
      program({"--format", "csv", "--ratio", ratio, "100", "-c", "750"}, no_settings.path());
  // The same figures; the recorder's fields say where K comes from.
  std::string from_file = expected.output;
  for (std::size_t at = from_file.find(",Option,"); at != std::string::npos;
       at = from_file.find(",Option,", at)) {
    from_file.replace(at, 8, ",Einstellungsdatei,");
  }
  EXPECT_EQ(answer.csv, from_file);
  EXPECT_EQ(answer.note, "eigenes Gerät: K = " + ratio + " (aus " + config_home +
                             "/spulenlauf/spulenlauf.conf), Tempo pal");
}

}  // namespace
