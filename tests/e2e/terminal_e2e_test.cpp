// The real program in a real terminal emulator: tmux at 80 x 25, driven by typed keys, its screen,
// colours and cursor read back from the pane. Every run goes through an interactive shell in the
// pane, the way a user starts the program (tests/support/posix/shell_run).
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/posix/process.h"
#include "tests/support/posix/shell_run.h"
#include "tests/support/posix/tmux.h"

namespace {

using test_support::padded;
using test_support::PaneCell;
using test_support::PaneCursor;

using test_support::banner;
using test_support::expect_rows;
using test_support::file_text;
using test_support::key_line;
using test_support::page_for_100;
using test_support::pause_prompt;
using test_support::prompt;
using test_support::prompt_end_column;
using test_support::retry;
using test_support::shell_prompt;

class TerminalEndToEnd : public ::testing::Test, protected test_support::ShellRun {
 protected:
  void SetUp() override {
    if (!test_support::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    program_ = test_support::program_path();
    ASSERT_TRUE(std::filesystem::exists(program_)) << program_;
  }

  std::string key_tester() const {
    return (std::filesystem::path(program_).parent_path() / "spulenlauf-keytest").string();
  }

  // Starts the shell and runs `program` (the program under test when empty) from it; see
  // ShellRun::start.
  void start(const std::string& environment = "TERM=xterm-256color",
             const std::string& preamble = "", const std::string& program = "") {
    ShellRun::start(environment, preamble, "'" + (program.empty() ? program_ : program) + "'");
  }

  // Starts the program and waits for its start screen.
  void start_program(const std::string& environment = "TERM=xterm-256color",
                     const std::string& preamble = "") {
    ShellRun::start_program(environment, preamble, "'" + program_ + "'");
  }

  // The process of the program, the shell's child.
  int program_process() {
    const std::string wanted = std::filesystem::canonical(program_).string();
    for (const int child : test_support::child_processes(pane().pane_pid())) {
      if (test_support::process_executable(child) == wanted) return child;
    }
    return 0;
  }

  // Waits until the pane shows the whole page for 100, the cursor at the end of its prompt.
  bool shows_page_for_100_at_its_prompt() {
    const std::vector<std::string> page = page_for_100();
    return pane().wait_until([&] {
      const std::vector<std::string> shown = pane().rows();
      for (std::size_t r = 0; r < 25; ++r) {
        if (shown[r] != padded(page[r])) return false;
      }
      return pane().cursor() == PaneCursor{22, prompt_end_column};
    });
  }

  std::string program_;
};

TEST_F(TerminalEndToEnd, start_screen_shows_the_banner_and_the_prompt) {
  start_program();
  check_start_screen();
  EXPECT_EQ(pane().format("#{alternate_on}"), "0") << "the normal screen is drawn on";
  end_with_zero();
}

TEST_F(TerminalEndToEnd, page_for_100_is_laid_out_row_by_row) {
  start_program();
  ASSERT_NO_FATAL_FAILURE(check_page_for_100());
  end_with_zero();
  // The normal end writes nothing: the page stays, and the shell goes on below the input line.
  std::vector<std::string> last = page_for_100();
  last[21] = prompt + "0";
  last.resize(22);
  expect_rows(pane(), last);
  EXPECT_EQ(pane().row(23).rfind(shell_prompt, 0), 0u) << pane().dump();
}

// The header is black on light grey in columns 1 to 56, the rest of its row and the page in the
// cleared screen's light grey on black, in each colour form the environment asks for.
TEST_F(TerminalEndToEnd, header_colours_follow_the_environment) {
  struct Pen {
    std::string foreground, background;
    bool reverse;
  };
  struct Case {
    const char* name;
    const char* environment;
    Pen header;  // black on light grey
    Pen screen;  // light grey on black
  };
  // clang-format off
  const Case cases[] = {
      {"true colour", "COLORTERM=truecolor TERM=xterm-256color",
       {"38;2;0;0;0", "48;2;170;170;170", false}, {"38;2;170;170;170", "48;2;0;0;0", false}},
      {"256 colours", "TERM=xterm-256color", {"38;5;16", "48;5;248", false},
       {"38;5;248", "48;5;16", false}},
      {"16 colours", "TERM=xterm", {"30", "47", false}, {"37", "40", false}},
      {"no colour", "NO_COLOR=1 COLORTERM=truecolor TERM=xterm-256color", {"", "", true},
       {"", "", false}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(start_program(c.environment));
    ASSERT_NO_FATAL_FAILURE(enter_reading("100"));
    ASSERT_TRUE(pane().wait_for_row(22, prompt)) << pane().dump();
    const std::vector<std::vector<PaneCell>> cells = pane().cells();
    const auto check = [&](int row, int column, const Pen& pen) {
      const PaneCell& cell =
          cells.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
      EXPECT_TRUE(cell.foreground == pen.foreground && cell.background == pen.background &&
                  cell.reverse == pen.reverse && !cell.blink)
          << "row " << row << " column " << column << ": " << test_support::describe_pen(cell);
    };
    for (int column = 1; column <= 56; ++column) check(2, column, c.header);
    for (int column = 57; column <= 80; ++column) check(2, column, c.screen);
    for (const int column : {1, 5, 30, 80}) check(3, column, c.screen);
    check(25, 1, c.screen);
    end_with_zero();
    forget_end();
  }
}

// A line built with the editing keys, then Enter: the line as the screen shows it before Enter
// (with the cursor), and then either the page for the number it holds or the retry.
TEST_F(TerminalEndToEnd, editing_keys_build_the_line) {
  // clang-format off
  const test_support::EditedLine cases[] = {
      {"digits", {"=100"}, "100", 39, "100"},
      {"Left then typing overwrites", {"=1234", "Left", "Left", "=9"}, "1294", 39, "1294"},
      {"Home then typing overwrites", {"=234", "Home", "=1"}, "134", 37, "134"},
      {"Ins makes typing insert", {"=234", "Home", "IC", "=1"}, "1234", 37, "1234"},
      {"Left switches insert off", {"=234", "IC", "Left", "=5"}, "235", 39, "235"},
      {"Backspace keeps insert on", {"=1234", "Left", "IC", "BSpace", "=9"}, "1294", 39, "1294"},
      {"Backspace at the start removes the first character", {"=123", "Home", "BSpace"}, "23",
       36, "23"},
      {"End then typing appends", {"=12", "Home", "End", "=3"}, "123", 39, "123"},
      {"Del removes at the cursor", {"=1234", "Home", "DC"}, "234", 36, "234"},
      {"Del keeps insert on", {"=1234", "Home", "IC", "DC", "=5"}, "5234", 37, "5234"},
      {"Ctrl+Left goes to the start of the word", {"=12.5", "C-Left", "=7"}, "12.7", 40, "12.7"},
      {"Ctrl+Left twice passes the point", {"=12.5", "C-Left", "C-Left", "=9"}, "92.5", 37,
       "92.5"},
      {"Ctrl+Right goes to the next word", {"=1.5", "Home", "C-Right", "=7"}, "1.7", 39, "1.7"},
      {"Right at the end appends a blank", {"=5", "Right", "=6"}, "5 6", 39, "56"},
      {"Esc erases the line", {"=999", "Escape", "=42"}, "42", 38, "42"},
      {"Tab at index 3 puts 5 blanks", {"=123", "Tab", "=4"}, "123     4", 45, "1234"},
      {"Tab in insert mode puts 8 blanks before", {"=12", "Home", "IC", "Tab"},
       std::string(8, ' ') + "12", 44, "12"},
      {"Tab in overwrite mode blanks the line", {"=12", "Home", "Tab", "=3"},
       std::string(8, ' ') + "3", 45, "3"},
      {"a decimal comma is retried", {"=1,5"}, "1,5", 39, ""},
      {"a letter typed over a digit is retried", {"=12", "Left", "=x"}, "1x", 38, ""},
      {"a typed umlaut shows its glyph and is retried", {"=\xC3\xA4"}, "\xC3\xA4", 37, ""},
      {"Ctrl+Z types its glyph and is retried", {"C-z"}, "\xE2\x86\x92", 37, ""},
      {"F1 and Up leave the line alone", {"=7", "F1", "Up", "=8"}, "78", 38, "78"},
  };
  // clang-format on
  check_edited_lines(cases, [&] { start_program(); });
}

// A line longer than the row after the prompt goes on in column 1 of the next row; the cursor
// follows it there and back.
TEST_F(TerminalEndToEnd, a_long_line_wraps_onto_the_next_row) {
  start_program();
  pane().text(std::string(50, '7'));
  EXPECT_TRUE(pane().wait_until([&] {
    return pane().row(3) == prompt + std::string(45, '7') &&
           pane().row(4) == padded(std::string(5, '7')) && pane().cursor() == PaneCursor{4, 6};
  })) << pane().dump();
  pane().key("Home");
  EXPECT_TRUE(pane().wait_until([&] {
    return pane().cursor() == PaneCursor{3, 36};
  })) << pane().dump();
  pane().key("Escape");
  EXPECT_TRUE(pane().wait_until([&] {
    return pane().row(3) == padded(prompt) && pane().row(4) == padded("") &&
           pane().cursor() == PaneCursor{3, 36};
  })) << pane().dump();
  end_with_zero();
}

// Retries typed ahead fill the text window, which scrolls; the key line on the bottom row stays.
TEST_F(TerminalEndToEnd, the_text_window_scrolls_above_the_key_line) {
  start_program();
  pane().key("C-t");
  ASSERT_TRUE(pane().wait_for_row(25, key_line())) << pane().dump();
  std::string typed;
  for (int i = 0; i < 10; ++i) typed += "x\r";
  pane().text(typed);
  std::vector<std::string> bottom;  // rows 15 to 25
  for (int cycle = 0; cycle < 3; ++cycle) {
    bottom.push_back(prompt + "x");
    bottom.push_back("");
    bottom.push_back(retry);
  }
  bottom.push_back(prompt);
  bottom.push_back(key_line());
  const bool scrolled = pane().wait_until([&] {
    const std::vector<std::string> shown = pane().rows();
    for (std::size_t i = 0; i < bottom.size(); ++i) {
      if (shown[14 + i] != padded(bottom[i])) return false;
    }
    return pane().cursor() == PaneCursor{24, prompt_end_column};
  });
  EXPECT_TRUE(scrolled) << pane().dump();
  end_with_zero();
}

TEST_F(TerminalEndToEnd, ctrl_t_shows_and_hides_the_key_line) {
  start_program();
  pane().key("C-t");
  ASSERT_TRUE(pane().wait_for_row(25, key_line())) << pane().dump();
  const std::string line = pane().row(25);
  EXPECT_EQ(line.substr(0, 1), "1");
  EXPECT_EQ(line.substr(8, 1), "2");
  EXPECT_EQ(line.substr(72, 2), "10");
  EXPECT_EQ(pane().cursor(), (PaneCursor{3, prompt_end_column})) << "the cursor stays";
  pane().key("C-t");
  EXPECT_TRUE(pane().wait_for_row(25, "")) << pane().dump();
  // Switched on again, the line comes back with the next page.
  pane().key("C-t");
  ASSERT_TRUE(pane().wait_for_row(25, key_line())) << pane().dump();
  ASSERT_NO_FATAL_FAILURE(enter_reading("100"));
  ASSERT_TRUE(pane().wait_for_row(22, prompt)) << pane().dump();
  std::vector<std::string> expected = page_for_100();
  expected[24] = key_line();
  expect_rows(pane(), expected);
  end_with_zero();
}

// Ctrl+C typed, and a SIGINT from outside (which arrives as Ctrl+Break), end the input alike.
TEST_F(TerminalEndToEnd, break_keys_end_with_interrupted_and_the_pause_prompt) {
  struct Case {
    const char* name;
    bool signal;  // a SIGINT sent to the process instead of the typed Ctrl+C
  };
  const Case cases[] = {{"Ctrl+C typed", false}, {"SIGINT from outside", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(start_program());
    pane().text("12");
    ASSERT_TRUE(pane().wait_for_row(3, prompt + "12")) << pane().dump();
    if (c.signal) {
      const int pid = program_process();
      ASSERT_GT(pid, 0) << "the program's process was not found";
      ASSERT_EQ(::kill(pid, SIGINT), 0);
    } else {
      pane().key("C-c");
    }
    ASSERT_NO_FATAL_FAILURE(check_interrupted_end());
    forget_end();
  }
}

// At the pause prompt a key typed together with the Ctrl+C is thrown away; a cursor key pressed
// afterwards ends the program whole, leaving none of its bytes to the shell.
TEST_F(TerminalEndToEnd, the_pause_prompt_takes_only_a_key_pressed_after_it) {
  start_program();
  pane().text("12");
  ASSERT_TRUE(pane().wait_for_row(3, prompt + "12")) << pane().dump();
  pane().tmux({"send-keys", "-t", "e2e", "C-c", "x"});
  ASSERT_TRUE(pane().wait_for_row(4, pause_prompt)) << pane().dump();
  EXPECT_FALSE(pane().wait_until([&] { return ended(); }, std::chrono::milliseconds(400)))
      << "the key typed before the pause ended the program";
  pane().key("Left");
  EXPECT_EQ(wait_for_end(), 0);
  EXPECT_TRUE(pane().wait_for_row(5, shell_prompt)) << pane().dump();
}

// An overflow ends with the error report below the screen's last line, then the pause prompt.
TEST_F(TerminalEndToEnd, overflow_ends_with_the_error_report) {
  struct Case {
    const char* name;
    std::string reading;
    std::vector<std::string> rows;  // the rows above the report
  };
  const std::string header = "       Laufzeit       Restzeit                          ";
  // clang-format off
  const Case cases[] = {
      {"the revolution count overflows below the header", "30000",
       {"Z\xC3\xA4hlwerkstand: 30000 ", header, ""}},
      {"the scaled reading overflows below the prompt", "3.2E+38",
       {banner, "", prompt + "3.2E+38", ""}},
  };
  // clang-format on
  const std::regex report(
      "\xC3\x9C"
      "berlauf in Modul LORK     an Adresse "
      "[0-9A-F]{4}:[0-9A-F]{4} *");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(start_program());
    pane().text(c.reading);
    pane().key("Enter");
    const int report_row = static_cast<int>(c.rows.size()) + 1;
    ASSERT_TRUE(pane().wait_for_row(report_row + 2, pause_prompt)) << pane().dump();
    expect_rows(pane(), c.rows);
    EXPECT_TRUE(std::regex_match(pane().row(report_row), report)) << pane().dump();
    EXPECT_EQ(pane().row(report_row + 1), padded(""));
    press_keys_until_the_end();
    EXPECT_EQ(wait_for_end(), 0);
    expect_rows(pane(), c.rows);
    EXPECT_TRUE(std::regex_match(pane().row(report_row), report)) << "the report stays";
    EXPECT_EQ(pane().row(report_row + 3).rfind(shell_prompt, 0), 0u) << pane().dump();
    forget_end();
  }
}

TEST_F(TerminalEndToEnd, zero_at_the_first_prompt_ends_and_keeps_the_screen) {
  start_program();
  end_with_zero();
  std::vector<std::string> last(3, "");
  last[0] = banner;
  last[2] = prompt + "0";
  expect_rows(pane(), last);
  EXPECT_TRUE(pane().wait_until([&] { return pane().row(4).rfind(shell_prompt, 0) == 0; }))
      << pane().dump();
}

// A signal that ends the program during input: the terminal handed back, the last screen kept,
// and the signal's ordinary end (the shell's status 128 + the signal).
TEST_F(TerminalEndToEnd, a_fatal_signal_during_input_hands_the_terminal_back) {
  const int signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT};
  for (const int signal : signals) {
    SCOPED_TRACE(::strsignal(signal));
    ASSERT_NO_FATAL_FAILURE(start_program());
    pane().text("12");
    ASSERT_TRUE(pane().wait_for_row(3, prompt + "12")) << pane().dump();
    const int pid = program_process();
    ASSERT_GT(pid, 0) << "the program's process was not found";
    ASSERT_EQ(::kill(pid, signal), 0);
    EXPECT_EQ(wait_for_end(), 128 + signal);
    EXPECT_EQ(pane().row(1), padded(banner));
    EXPECT_EQ(pane().row(3), padded(prompt + "12")) << "the last screen stays";
    forget_end();
  }
}

// A stop from outside hands the terminal back while the program is stopped; continued, it takes
// the terminal again and draws the whole page anew.
TEST_F(TerminalEndToEnd, stop_and_continue_hands_back_and_repaints) {
  start_program();
  ASSERT_NO_FATAL_FAILURE(enter_reading("100"));
  ASSERT_TRUE(pane().wait_for_row(22, prompt)) << pane().dump();
  const int pid = program_process();
  ASSERT_GT(pid, 0) << "the program's process was not found";
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  // The shell sees the job stop and goes on with the script: the modes it records now are those
  // of the stopped program.
  EXPECT_EQ(wait_for_end(), 128 + SIGTSTP);
  forget_end();

  pane().text("fg");
  pane().key("Enter");
  EXPECT_TRUE(shows_page_for_100_at_its_prompt()) << pane().dump();
  // The keys reach the program again, in raw mode: no echo of the terminal's own.
  pane().text("0");
  ASSERT_TRUE(pane().wait_for_row(22, prompt + "0")) << pane().dump();
  pane().key("Enter");
  ASSERT_TRUE(pane().wait_until([&] { return pane().row(23).rfind(shell_prompt, 0) == 0; }))
      << pane().dump();
  pane().text("stty -g > '" + work() + "/end'");
  pane().key("Enter");
  ASSERT_TRUE(pane().wait_until([&] { return !file_text(work() + "/end").empty(); }));
  EXPECT_EQ(file_text(work() + "/end"), file_text(work() + "/before"));
}

// Stopped from outside (kill -STOP, which the program cannot see) and continued in the
// background, the program meets a key typed to the shell: reading it from the background stops
// it again (SIGTTIN), inside its read of the terminal, whose byte the shell then takes. Brought
// back with fg, it must draw its whole page at once, not wait in that read for the next key with
// the shell's lines on its screen.
TEST_F(TerminalEndToEnd, stopped_in_the_background_and_brought_back_repaints_at_once) {
  start_program();
  ASSERT_NO_FATAL_FAILURE(enter_reading("100"));
  ASSERT_TRUE(pane().wait_for_row(22, prompt)) << pane().dump();
  const int pid = program_process();
  ASSERT_GT(pid, 0) << "the program's process was not found";
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  EXPECT_EQ(wait_for_end(), 128 + SIGSTOP);
  forget_end();
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  auto stopped = [&] {
    return test_support::file_text("/proc/" + std::to_string(pid) + "/stat").find(") T ") !=
           std::string::npos;
  };
  // A space typed to the shell's line, until the program has tried to read one and stopped.
  bool stopped_by_reading = false;
  for (int attempt = 0; attempt < 20 && !stopped_by_reading; ++attempt) {
    pane().text(" ");
    stopped_by_reading = pane().wait_until(stopped, std::chrono::milliseconds(250));
  }
  ASSERT_TRUE(stopped_by_reading) << "the program never read in the background\n" << pane().dump();

  pane().text("fg");
  pane().key("Enter");
  EXPECT_TRUE(shows_page_for_100_at_its_prompt()) << pane().dump();
  // The run's script went on when the program stopped: its end shows as the shell's prompt.
  pane().text("0");
  ASSERT_TRUE(pane().wait_for_row(22, prompt + "0")) << pane().dump();
  pane().key("Enter");
  EXPECT_TRUE(pane().wait_until([&] { return pane().row(23).rfind(shell_prompt, 0) == 0; }))
      << pane().dump();
}

// Readings piped in, standard output the terminal: the program switches the Ctrl+C checking off
// there, and a SIGCONT from outside (kill -CONT) must leave every mode as it is, the checking
// included, so that a Ctrl+C typed afterwards still cannot end the program by a signal.
TEST_F(TerminalEndToEnd, continuing_with_readings_piped_in_keeps_the_checking_off) {
  const std::string fifo = work() + "/readings";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string feed = work() + "/feed.sh";
  {
    std::ofstream script(feed);
    script << "exec '" << program_ << "' < '" << fifo << "'\n";
  }
  std::filesystem::permissions(feed, std::filesystem::perms::owner_all);
  // Held open for reading and writing, the pipe neither waits for its reader nor ends early.
  const int readings = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(readings, 0);
  ASSERT_EQ(::write(readings, "100\r", 4), 4);
  ASSERT_NO_FATAL_FAILURE(start("TERM=xterm-256color", "", feed));
  const std::string device = pane().format("#{pane_tty}");
  EXPECT_TRUE(pane().wait_until([&] {
    return test_support::stty(device, "-a").find("-isig") != std::string::npos;
  })) << test_support::stty(device, "-a");
  const std::string run = test_support::stty(device, "-g");
  const int pid = program_process();
  ASSERT_GT(pid, 0) << "the program's process was not found";
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  EXPECT_FALSE(pane().wait_until(
      [&] { return test_support::stty(device, "-a").find("-isig") == std::string::npos; },
      std::chrono::milliseconds(500)))
      << "the Ctrl+C checking came back on";
  EXPECT_EQ(test_support::stty(device, "-g"), run);
  ::close(readings);  // the input ends: the program ends with its report
  EXPECT_EQ(wait_for_end(), 0);
}

TEST_F(TerminalEndToEnd, resize_and_back_repaints_the_whole_page) {
  start_program();
  ASSERT_NO_FATAL_FAILURE(enter_reading("100"));
  ASSERT_TRUE(pane().wait_for_row(22, prompt)) << pane().dump();
  const std::vector<std::string> page = page_for_100();

  // At 60 x 20 the part that fits shows: the first 60 columns of rows 1 to 20.
  pane().resize(60, 20);
  const bool clipped = pane().wait_until([&] {
    const std::vector<std::string> shown = pane().rows();
    for (std::size_t r = 0; r < 20; ++r) {
      if (shown[r] != padded(page[r], 60)) return false;
    }
    return true;
  });
  EXPECT_TRUE(clipped) << pane().dump();
  EXPECT_FALSE(ended()) << "the program survives the change of size";

  pane().resize(80, 25);
  const bool whole = pane().wait_until([&] {
    const std::vector<std::string> shown = pane().rows();
    for (std::size_t r = 0; r < 25; ++r) {
      if (shown[r] != padded(page[r], 80)) return false;
    }
    return pane().cursor() == PaneCursor{22, prompt_end_column};
  });
  EXPECT_TRUE(whole) << pane().dump();
  // The page is still the program's: the next reading works as ever.
  ASSERT_NO_FATAL_FAILURE(enter_reading("100"));
  ASSERT_TRUE(pane().wait_for_row(22, prompt)) << pane().dump();
  expect_rows(pane(), page);
  end_with_zero();
}

TEST_F(TerminalEndToEnd, earlier_shell_lines_stay_in_the_scrollback) {
  const std::string marker = "marker-before-the-program";
  start_program("TERM=xterm-256color", "echo " + marker);
  for (const std::string& row : pane().rows()) {
    EXPECT_EQ(row.find(marker), std::string::npos) << "the program starts on an empty screen";
  }
  const std::vector<std::string> all = pane().rows_with_history(200);
  std::size_t marker_at = all.size();
  std::size_t banner_at = all.size();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == marker && marker_at == all.size()) marker_at = i;
    if (all[i] == banner) banner_at = i;
  }
  ASSERT_LT(marker_at, all.size()) << "the marker is not in the scrollback";
  ASSERT_LT(banner_at, all.size());
  EXPECT_LT(marker_at, banner_at);
  EXPECT_EQ(banner_at, all.size() - 25) << "the banner is on the first visible row";
  end_with_zero();
}

// The key tester on a real terminal: each key tmux types comes out as the PC keystroke.
TEST_F(TerminalEndToEnd, key_tester_shows_the_pc_keystrokes) {
  struct Case {
    std::string key;  // a tmux key name, or "=text" for typed text
    const char* keystroke;
  };
  // clang-format off
  const Case cases[] = {
      {"Left", "(0x00, 0x4B)"},  {"C-Left", "(0x00, 0x73)"}, {"C-Right", "(0x00, 0x74)"},
      {"Home", "(0x00, 0x47)"},  {"End", "(0x00, 0x4F)"},    {"C-End", "(0x00, 0x75)"},
      {"IC", "(0x00, 0x52)"},    {"DC", "(0x00, 0x53)"},     {"Up", "(0x00, 0x48)"},
      {"PPage", "(0x00, 0x49)"}, {"F1", "(0x00, 0x3B)"},     {"F12", "(0x00, 0x86)"},
      {"BTab", "(0x00, 0x0F)"},  {"Escape", "(0x1B, 0x01)"}, {"M-a", "(0x00, 0x1E)"},
      {"BSpace", "(0x08, 0x0E)"}, {"Tab", "(0x09, 0x0F)"},   {"Enter", "(0x0D, 0x1C)"},
      {"C-t", "(0x14, 0x14)"},   {"C-z", "(0x1A, 0x2C)"},    {"=\xC3\xA4", "(0x84, 0x00)"},
      {"=5", "(0x35, 0x06)"},
  };
  // clang-format on
  start("TERM=xterm-256color", "", key_tester());
  // The key tester writes below the shell's command line, without a screen of its own.
  ASSERT_TRUE(pane().wait_until([&] { return pane().row(2).rfind("Tasten", 0) == 0; }))
      << pane().dump();
  int row = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (c.key.rfind("=", 0) == 0) {
      pane().text(c.key.substr(1));
    } else {
      pane().key(c.key);
    }
    EXPECT_TRUE(pane().wait_until([&] { return pane().row(row).rfind(c.keystroke, 0) == 0; }))
        << pane().dump();
    ++row;
  }
  pane().key("C-c");
  EXPECT_EQ(wait_for_end(), 0);
}

}  // namespace
