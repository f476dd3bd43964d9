// The Windows program end to end: spulenlauf.exe under Wine, whose console draws on the tmux pane
// it runs in, driven by typed keys, its screen, colours and cursor read back from the pane. Every
// run goes through an interactive shell in the pane (tests/support/posix/shell_run), which checks
// that the terminal is handed back at every end.
//
// And the command line's settings file under Wine, where it lives in the user's application data
// (%APPDATA%): saved by one run, read by the next.
//
// A native program that .ci/windows runs with the Windows build: SPULENLAUF_WINDOWS_PROGRAM names
// spulenlauf.exe, WINEPREFIX the Wine prefix to run it in (made and served by .ci/windows).
//
// Where Wine's console differs from Windows' own, the tests say so: it reads the keys from the
// terminal's escape sequences, so a key is what Wine makes of them (its Home and End are the
// xterm forms, and the grey cursor keys come without their ENHANCED_KEY flag), a typed Ctrl+C
// arrives through the console control handler even with processed input off, and the bell (the
// BEL character written to the console) does not reach the terminal, so it is not tested here.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/posix/process.h"
#include "tests/support/posix/shell_run.h"
#include "tests/support/posix/tmux.h"

namespace {

using test_support::key_line;
using test_support::PaneCell;
using test_support::PaneCursor;
using test_support::pause_prompt;
using test_support::prompt;
using test_support::prompt_end_column;
using test_support::retry;
using test_support::shell_prompt;

// Wine takes its time to start a program; the first screen may take a few seconds to come.
constexpr test_support::TmuxPane::Timeout first_screen{30000};

// Home and End as Wine's console understands them (tmux's own Home and End, CSI 1 ~ and CSI 4 ~,
// it drops).
const std::string home = "\x1B[H";
const std::string end = "\x1B[F";

std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

class WineConsoleEndToEnd : public ::testing::Test, protected test_support::ShellRun {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::tmux_available()) << "tmux is not installed";
    program_ = environment_value("SPULENLAUF_WINDOWS_PROGRAM");
    prefix_ = environment_value("WINEPREFIX");
    ASSERT_FALSE(program_.empty()) << "SPULENLAUF_WINDOWS_PROGRAM names no spulenlauf.exe";
    ASSERT_TRUE(std::filesystem::exists(program_)) << program_;
    ASSERT_FALSE(prefix_.empty()) << "WINEPREFIX names no Wine prefix";
  }

  std::string environment() const {
    return "TERM=xterm-256color LANG=C.UTF-8 WINEDEBUG=-all WINEPREFIX='" + prefix_ + "'";
  }

  std::string wine(const std::string& program) const { return "wine '" + program + "'"; }

  // Starts the program from the shell and waits for its start screen; `preamble` runs first.
  void start_program(const std::string& preamble = "") {
    ShellRun::start_program(environment(), preamble, wine(program_), first_screen);
  }

  std::string program_;
  std::string prefix_;
};

TEST_F(WineConsoleEndToEnd, start_screen_with_the_earlier_lines_in_the_scrollback) {
  const std::string marker = "marker-before-the-program";
  start_program("echo " + marker);
  check_start_screen();
  const std::vector<std::string> all = pane().rows_with_history(200);
  bool marker_seen = false;
  for (std::size_t i = 0; i + 25 < all.size(); ++i) marker_seen = marker_seen || all[i] == marker;
  EXPECT_TRUE(marker_seen) << "the earlier lines went up into the scrollback";
  end_with_zero();
  EXPECT_TRUE(pane().wait_until([&] { return pane().row(4).rfind(shell_prompt, 0) == 0; }))
      << "the shell goes on below the last line\n"
      << pane().dump();
  const PaneCell shell_cell = pane().cells().at(3).at(0);
  EXPECT_TRUE(shell_cell.foreground.empty() && shell_cell.background.empty())
      << "the shell writes in the terminal's own colours: "
      << test_support::describe_pen(shell_cell);
}

TEST_F(WineConsoleEndToEnd, page_for_100_with_its_header_colours) {
  start_program();
  ASSERT_NO_FATAL_FAILURE(check_page_for_100());
  // Black on light grey in columns 1 to 56 of the header; light grey on black, which Wine writes
  // as the terminal's own colours, elsewhere.
  const std::vector<std::vector<PaneCell>> cells = pane().cells();
  const auto pen = [&](int row, int column) {
    const PaneCell& cell =
        cells.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
    return cell.foreground + "/" + cell.background;
  };
  for (const int column : {1, 30, 56}) EXPECT_EQ(pen(2, column), "30/47") << "column " << column;
  for (const int column : {57, 80}) EXPECT_EQ(pen(2, column), "/") << "column " << column;
  EXPECT_EQ(pen(3, 1), "/");
  end_with_zero();
}

// A line built with the editing keys, then Enter: the line before Enter (with the cursor), and
// then the page for the number it holds, or the retry.
TEST_F(WineConsoleEndToEnd, editing_keys_build_the_line) {
  // clang-format off
  const test_support::EditedLine cases[] = {
      {"Left then typing overwrites", {"=1234", "Left", "Left", "=9"}, "1294", 39, "1294"},
      {"Home, Ins and typing inserts", {"=234", "=" + home, "IC", "=1"}, "1234", 37, "1234"},
      {"Backspace and Del", {"=12345", "Left", "BSpace", "=" + home, "DC"}, "235", 36, "235"},
      {"End, Ctrl+Left and Ctrl+Right",
       {"=1.5", "C-Left", "=7", "=" + home, "C-Right", "=8", "=" + end, "=9"}, "1.89", 40, "1.89"},
      {"Esc erases the line", {"=999", "Escape", "=42"}, "42", 38, "42"},
      {"Tab at index 3 puts 5 blanks", {"=123", "Tab", "=4"}, "123     4", 45, "1234"},
      {"a typed umlaut shows its glyph and is retried", {"=\xC3\xA4"}, "\xC3\xA4", 37, ""},
      {"F1 and Up leave the line alone", {"=7", "F1", "Up", "=8"}, "78", 38, "78"},
  };
  // clang-format on
  check_edited_lines(cases, [&] { start_program(); });
}

TEST_F(WineConsoleEndToEnd, ctrl_t_shows_the_key_line) {
  start_program();
  pane().key("C-t");
  ASSERT_TRUE(pane().wait_for_row(25, key_line())) << pane().dump();
  EXPECT_EQ(pane().cursor(), (PaneCursor{3, prompt_end_column})) << "the cursor stays";
  pane().key("C-t");
  EXPECT_TRUE(pane().wait_for_row(25, "")) << pane().dump();
  end_with_zero();
}

// Ctrl+C (which Wine's console raises as a control event) ends the input with "*Unterbrochen*";
// the pause prompt then waits for a key, and the console is handed back after it.
TEST_F(WineConsoleEndToEnd, ctrl_c_ends_with_interrupted_and_the_pause_prompt) {
  start_program();
  pane().text("12");
  ASSERT_TRUE(pane().wait_for_row(3, prompt + "12")) << pane().dump();
  pane().key("C-c");
  check_interrupted_end();
}

TEST_F(WineConsoleEndToEnd, overflow_ends_with_the_error_report_and_the_pause_prompt) {
  start_program();
  pane().text("3.2E+38");
  pane().key("Enter");
  ASSERT_TRUE(pane().wait_for_row(7, pause_prompt)) << pane().dump();
  const std::regex report(
      "\xC3\x9C"
      "berlauf in Modul LORK     an Adresse "
      "[0-9A-F]{4}:[0-9A-F]{4} *");
  EXPECT_TRUE(std::regex_match(pane().row(5), report)) << pane().dump();
  press_keys_until_the_end();
  EXPECT_EQ(wait_for_end(), 0);
  EXPECT_TRUE(std::regex_match(pane().row(5), report)) << "the report stays";
}

// Standard output redirected to a file, standard input the console: the typed line shows on the
// console, and the file gets the screen text byte for byte as the Linux build writes it.
TEST_F(WineConsoleEndToEnd, standard_output_redirected_writes_what_the_linux_build_writes) {
  struct Run {
    std::string command;  // the program, run with its standard output in `file`
    std::string file;
  };
  const Run runs[] = {
      {"'" + test_support::program_path() + "'", work() + "/linux.out"},
      {wine(program_), work() + "/windows.out"},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.command);
    ASSERT_NO_FATAL_FAILURE(start(environment(), "", run.command + " > '" + run.file + "'"));
    // Nothing shows before the first line is typed: the program has started once the terminal is
    // in raw mode. (Typed earlier, Enter would pass the terminal's line discipline as a line feed,
    // which is Ctrl+Enter.)
    const std::string device = pane().format("#{pane_tty}");
    ASSERT_TRUE(pane().wait_until(
        [&] { return test_support::stty(device, "-a").find("-icanon") != std::string::npos; },
        first_screen));
    pane().text("100");
    EXPECT_TRUE(pane().wait_for_text("100", first_screen)) << "the typed line shows\n"
                                                           << pane().dump();
    pane().key("Enter");
    pane().text("0");
    pane().key("Enter");
    EXPECT_EQ(wait_for_end(), 0);
    forget_end();
  }
  const std::string windows = test_support::read_file(runs[1].file);
  EXPECT_NE(windows.find("Z\x84hlwerkstand: 100"), std::string::npos) << windows;
  EXPECT_EQ(windows, test_support::read_file(runs[0].file));
}

// The key tester under Wine: each key tmux types comes out as the PC keystroke. Wine reports the
// grey cursor keys without their ENHANCED_KEY flag, so they arrive as the keypad's (character 0);
// on Windows they carry the marker 0xE0.
TEST_F(WineConsoleEndToEnd, key_tester_shows_the_pc_keystrokes) {
  struct Case {
    std::string key;  // a tmux key name, or "=text" for typed text
    const char* keystroke;
  };
  const Case cases[] = {
      {"Left", "(0x00, 0x4B)"},      {"C-Left", "(0x00, 0x73)"}, {"=" + home, "(0x00, 0x47)"},
      {"C-End", "(0x00, 0x75)"},     {"IC", "(0x00, 0x52)"},     {"DC", "(0x00, 0x53)"},
      {"F1", "(0x00, 0x3B)"},        {"F12", "(0x00, 0x86)"},    {"S-F1", "(0x00, 0x54)"},
      {"BTab", "(0x00, 0x0F)"},      {"Escape", "(0x1B, 0x01)"}, {"M-a", "(0x00, 0x1E)"},
      {"M-1", "(0x00, 0x78)"},       {"BSpace", "(0x08, 0x0E)"}, {"Enter", "(0x0D, 0x1C)"},
      {"C-j", "(0x0A, 0x1C)"},       {"C-t", "(0x14, 0x14)"},    {"C-6", "(0x1E, 0x07)"},
      {"=\xC3\xA4", "(0x84, 0x00)"}, {"=5", "(0x35, 0x06)"},
  };
  const std::string tester =
      (std::filesystem::path(program_).parent_path() / "spulenlauf-keytest.exe").string();
  start(environment(), "", wine(tester));
  ASSERT_TRUE(pane().wait_for_text("Tasten", first_screen)) << pane().dump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    type_steps({c.key});
    EXPECT_TRUE(pane().wait_for_text(c.keystroke)) << pane().dump();
  }
  pane().key("C-c");
  EXPECT_EQ(wait_for_end(), 0);
}

// The command line under Wine, run as a process with pipes as its standard streams.
class WineCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = environment_value("SPULENLAUF_WINDOWS_PROGRAM");
    ASSERT_FALSE(program_.empty()) << "SPULENLAUF_WINDOWS_PROGRAM names no spulenlauf.exe";
    ASSERT_FALSE(environment_value("WINEPREFIX").empty()) << "WINEPREFIX names no Wine prefix";
  }

  // spulenlauf.exe with `arguments`; nothing of the Unix user's settings reaches it.
  test_support::ProcessResult run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), program_);
    return test_support::run_process(
        wine_, {arguments, "", false, false, {{"WINEDEBUG", "-all"}, {"XDG_CONFIG_HOME", {}}}});
  }

  // The Unix path of a Windows path of the prefix.
  std::string unix_path(const std::string& windows_path) const {
    const test_support::ProcessResult result = test_support::run_process(
        "/usr/bin/winepath", {{"-u", windows_path}, "", false, false, {{"WINEDEBUG", "-all"}}});
    std::string path = result.output;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
  }

  // %APPDATA% as Wine sets it for its programs.
  std::string application_data() const {
    const test_support::ProcessResult result = test_support::run_process(
        wine_, {{"cmd", "/c", "echo %APPDATA%"}, "", false, false, {{"WINEDEBUG", "-all"}}});
    std::string folder = result.output;
    while (!folder.empty() && std::isspace(static_cast<unsigned char>(folder.back()))) {
      folder.pop_back();
    }
    return folder;
  }

  std::string wine_ = "/usr/bin/wine";
  std::string program_;
};

// --save writes the calibration to %APPDATA%\spulenlauf\spulenlauf.conf through the Windows
// file replacement, and the next run takes the ratio from there.
TEST_F(WineCommandLine, saved_calibration_lands_in_the_application_data_and_is_used) {
  const std::string folder = application_data();
  ASSERT_FALSE(folder.empty());
  const std::filesystem::path file = unix_path(folder + "\\spulenlauf\\spulenlauf.conf");
  ASSERT_FALSE(file.empty());
  std::filesystem::remove(file);
  const test_support::ProcessResult unsaved = run({"-c", "750", "100"});

  const test_support::ProcessResult saved = run({"--calibrate", "600=1:09", "-c", "750", "--save"});
  EXPECT_EQ(saved.exit_code, 0) << saved.errors;
  EXPECT_EQ(saved.errors, "");
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  const std::string text = test_support::read_file(file.string());
  const std::size_t ratio_at = text.find("\nratio = ");
  ASSERT_NE(ratio_at, std::string::npos) << text;
  const std::size_t value_at = ratio_at + std::string_view("\nratio = ").size();
  const std::string ratio = text.substr(value_at, text.find('\n', value_at) - value_at);
  // Nothing of the temporary file is left beside it (the save's lock file may stay).
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    const std::filesystem::path name = entry.path().filename();
    EXPECT_TRUE(name == "spulenlauf.conf" || name == ".spulenlauf.conf.lock") << name;
  }

  const test_support::ProcessResult used = run({"-c", "750", "100"});
  const test_support::ProcessResult given = run({"--ratio", ratio, "-c", "750", "100"});
  std::filesystem::remove_all(file.parent_path());  // the prefix's settings as they were
  EXPECT_EQ(used.exit_code, 0) << used.errors;
  // The same figures; the line of the recorder in effect names where its K comes from.
  std::string from_the_file = given.output;
  const std::size_t option_at = from_the_file.find("(Option)");
  ASSERT_NE(option_at, std::string::npos) << given.output;
  from_the_file.replace(option_at, std::string_view("(Option)").size(),
                        "(aus " + folder + "\\spulenlauf\\spulenlauf.conf)");
  EXPECT_EQ(used.output, from_the_file);
  EXPECT_NE(used.output, unsaved.output);
}

}  // namespace
