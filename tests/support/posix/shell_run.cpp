/*
 * Runs a program from an interactive bash inside a tmux pane and compares the screen, cursor,
 * terminal modes and exit status with what is expected. ShellRun::start writes a script into the
 * work directory and has the shell source it; the files that script leaves there tell ended() and
 * wait_for_end() how the run went. The pane exists only once start has run, so the other steps
 * must follow it. Checks that use ASSERT return from their own function alone, so callers wrap
 * them in ASSERT_NO_FATAL_FAILURE where a failure must stop them too.
 */
#include "tests/support/posix/shell_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace test_support {

const std::string banner = "Spulenlaufanzeiger V1.1";
const std::string prompt = "Z\xC3\xA4hlwerkstand eingeben: (0 = Ende) ";
const std::string retry = "Korrigieren Sie die Eingabe";
const std::string interrupted = "*Unterbrochen*";
// The literal is split because a hex escape takes in every hex digit after it: joined, the "c" of
// "cken" would become part of \xBC.
const std::string pause_prompt =
    "Beliebige Taste zum Fortsetzen dr\xC3\xBC"
    "cken";
const std::string footnote =
    "L-960 ist eine Betakassette mit E-300 Band bef\xC3\xBC"
    "llt.";
const std::string shell_prompt = "e2e$ ";

std::vector<std::string> page_for_100() {
  // Index 0 is screen row 1, so rows[21] is row 22. Entries left empty are padded later and so
  // demand blank rows.
  std::vector<std::string> rows(25, "");
  rows[0] = "Z\xC3\xA4hlwerkstand: 100 ";
  rows[1] = "       Laufzeit       Restzeit                          ";
  rows[2] = "L-125  16.6 min       13.4 min";
  rows[4] = "L-250  16.6 min       48.4 min";
  rows[6] = "L-370   9.9 min       85.1 min";
  rows[8] = "L-500   9.9 min      120.1 min";
  rows[10] = "L-750   9.8 min      185.2 min";
  rows[12] = "L-830   9.7 min      205.3 min";
  rows[14] = "L-960   9.7 min      240.3 min";
  rows[17] = footnote;
  rows[21] = prompt;
  return rows;
}

std::string key_line() {
  std::string line;
  for (int k = 1; k <= 10; ++k) line += padded(std::to_string(k), 8);
  return line;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

std::string stty(const std::string& device, const std::string& form) {
  // Error messages of stty land in the result too. The device name stands in single quotes, so it
  // must not contain one.
  const std::string command = "stty " + form + " -F '" + device + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  ::pclose(pipe);
  return text;
}

void expect_rows(const TmuxPane& pane, const std::vector<std::string>& expected) {
  // One capture serves all rows, so they show the same moment. Rows below `expected` are not
  // checked, and each differing row is reported.
  const std::vector<std::string> shown = pane.rows();
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(shown.at(r), padded(expected[r], pane.columns())) << "row " << r + 1;
  }
}

ShellRun::ShellRun() {
  // mkdtemp replaces the X's in place, so this has to be a writable array.
  char work[] = "/tmp/spulenlauf-e2e-XXXXXX";
  if (::mkdtemp(work) == nullptr) throw std::runtime_error("no work directory for the shell");
  work_ = work;
}

ShellRun::~ShellRun() {
  // Ending the server first keeps the shell, whose HOME is this directory, from using it during
  // the removal.
  pane_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(work_, ignored);
}

void ShellRun::start(const std::string& environment, const std::string& preamble,
                     const std::string& command) {
  {
    // The inner block closes the stream, so the script is completely on disk before the shell
    // reads it.
    std::ofstream script(work_ + "/run.sh");
    script << "ulimit -c 0\n";  // no core files from the signal tests
    if (!preamble.empty()) script << preamble << "\n";
    // `code=$?` directly follows the command, since the next stty would replace the status. The
    // status is written under another name and then renamed, so ended() cannot see a file that is
    // still empty.
    script << "stty -g > '" << work_ << "/before'\n"
           << command << "\n"
           << "code=$?\n"
           << "stty -g > '" << work_ << "/after'\n"
           << "echo \"$code\" > '" << work_ << "/status.part'\n"
           << "mv '" << work_ << "/status.part' '" << work_ << "/status'\n";
  }
  pane_.emplace(80, 25);
  // `env -i` drops the test's own environment, so the program sees only the variables listed here,
  // those in `environment` and what bash adds itself.
  pane_->start("env -i PATH=/usr/local/bin:/usr/bin:/bin HOME='" + work_ +
               "' HISTFILE=/dev/null PS1='" + shell_prompt + "' " + environment +
               " bash --norc --noprofile");
  // Typing waits for the prompt at the start of row 1, when the shell is ready to read its line.
  ASSERT_TRUE(pane_->wait_until([&] { return pane_->row(1).rfind(shell_prompt, 0) == 0; }))
      << pane_->dump();
  // Sourcing runs the script in the interactive shell itself, so the program is started by that
  // shell and not by a second one.
  pane_->text(". " + work_ + "/run.sh");
  pane_->key("Enter");
}

void ShellRun::start_program(const std::string& environment, const std::string& preamble,
                             const std::string& command, TmuxPane::Timeout timeout) {
  ASSERT_NO_FATAL_FAILURE(start(environment, preamble, command));
  ASSERT_TRUE(pane().wait_for_row(3, prompt, timeout)) << pane().dump();
  // The prompt ends in a blank, which looks like an untouched cell, so the row already matches one
  // character early. Only the cursor on column 36 shows that the prompt is complete.
  ASSERT_TRUE(pane().wait_until([&] {
    return pane().cursor() == PaneCursor{3, prompt_end_column};
  })) << pane().dump();
}

bool ShellRun::ended() const { return std::filesystem::exists(work_ + "/status"); }

int ShellRun::wait_for_end() {
  // Without an end in time the recorded files are not there to compare, so the result is -1 and
  // the other checks are left out.
  if (!pane().wait_until([&] { return ended(); })) {
    ADD_FAILURE() << "the program did not end\n" << pane().dump();
    return -1;
  }
  const std::string before = file_text(work_ + "/before");
  // Two missing files would both read as empty and compare equal, so the first must hold
  // something.
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(file_text(work_ + "/after"), before) << "the terminal's modes were not restored";
  EXPECT_EQ(pane().format("#{cursor_flag}"), "1") << "the cursor was left hidden";
  EXPECT_EQ(pane().format("#{alternate_on}"), "0");
  // The shell reports death by a signal as 128 plus its number, so SIGTERM (15) gives 143.
  return std::atoi(file_text(work_ + "/status").c_str());
}

// start leaves an old status file in place, and with it ended() would be true before the new run
// is over.
void ShellRun::forget_end() { std::filesystem::remove(work_ + "/status"); }

void ShellRun::end_with_zero() {
  pane().text("0");
  pane().key("Enter");
  EXPECT_EQ(wait_for_end(), 0);
}

void ShellRun::press_keys_until_the_end() {
  // Ten tries of half a second give up after about five seconds without a failure; the caller's
  // wait_for_end reports that. Checking ended() before each key keeps further keys from reaching
  // the shell.
  for (int attempt = 0; attempt < 10 && !ended(); ++attempt) {
    pane().text("x");
    pane().wait_until([&] { return ended(); }, std::chrono::milliseconds(500));
  }
}

void ShellRun::enter_reading(const std::string& reading) {
  pane().text(reading);
  pane().key("Enter");
  // Only row 1 is awaited, so the rest of the page may still be on its way when this returns.
  ASSERT_TRUE(pane().wait_for_row(1, "Z\xC3\xA4hlwerkstand: " + reading + " ")) << pane().dump();
}

void ShellRun::check_start_screen() {
  std::vector<std::string> expected(25, "");
  expected[0] = banner;
  expected[2] = prompt;
  expect_rows(pane(), expected);
  EXPECT_EQ(pane().cursor(), (PaneCursor{3, prompt_end_column}));
  EXPECT_EQ(pane().format("#{cursor_flag}"), "1") << "the cursor shows while a key is awaited";
}

void ShellRun::check_page_for_100() {
  ASSERT_NO_FATAL_FAILURE(enter_reading("100"));
  // The whole page is compared once the prompt and the cursor have reached row 22, so a half-drawn
  // page is not taken for a wrong one.
  ASSERT_TRUE(pane().wait_for_row(22, prompt)) << pane().dump();
  ASSERT_TRUE(pane().wait_until([&] {
    return pane().cursor() == PaneCursor{22, prompt_end_column};
  })) << pane().dump();
  expect_rows(pane(), page_for_100());
}

void ShellRun::check_interrupted_end() {
  ASSERT_TRUE(pane().wait_for_row(4, pause_prompt)) << pane().dump();
  EXPECT_EQ(pane().row(3), padded(prompt + "12" + interrupted));
  EXPECT_FALSE(ended()) << "the program waits for a key";
  press_keys_until_the_end();
  EXPECT_EQ(wait_for_end(), 0);
  // Four rows only, because the shell's prompt follows on row 5.
  std::vector<std::string> last(4, "");
  last[0] = banner;
  last[2] = prompt + "12" + interrupted;
  last[3] = pause_prompt;
  expect_rows(pane(), last);
  // The status file appears before the shell prints its next prompt, so this has to be polled.
  EXPECT_TRUE(pane().wait_until([&] { return pane().row(5).rfind(shell_prompt, 0) == 0; }))
      << pane().dump();
}

void ShellRun::type_steps(const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    // "=12" types 12, "==" types a single equals sign, and "Left" goes out as a key.
    if (step.rfind("=", 0) == 0) {
      pane().text(step.substr(1));
    } else {
      pane().key(step);
    }
  }
}

void ShellRun::check_edited_line(const EditedLine& line) {
  type_steps(line.steps);
  // Row and cursor are polled together, as the keys sent may still be in progress.
  EXPECT_TRUE(pane().wait_until([&] {
    return pane().row(3) == padded(prompt + line.shown) &&
           pane().cursor() == PaneCursor{3, line.cursor_column};
  })) << pane().dump();
  pane().key("Enter");
  if (!line.reading.empty()) {
    EXPECT_TRUE(pane().wait_for_row(1, "Z\xC3\xA4hlwerkstand: " + line.reading + " "))
        << pane().dump();
    EXPECT_TRUE(pane().wait_for_text(prompt)) << pane().dump();
  } else {
    EXPECT_TRUE(pane().wait_for_row(5, retry)) << pane().dump();
    EXPECT_TRUE(pane().wait_for_row(6, prompt)) << pane().dump();
    EXPECT_EQ(pane().row(3), padded(prompt + line.shown));
    EXPECT_EQ(pane().row(4), padded(""));
    EXPECT_EQ(pane().cursor(), (PaneCursor{6, prompt_end_column}));
  }
}

void ShellRun::check_edited_lines(std::span<const EditedLine> lines,
                                  const std::function<void()>& start) {
  for (const EditedLine& line : lines) {
    SCOPED_TRACE(line.name);
    // A failed start ends the whole loop, while a mismatch within a line is recorded and the next
    // line still runs.
    ASSERT_NO_FATAL_FAILURE(start());
    check_edited_line(line);
    end_with_zero();
    forget_end();
  }
}

}  // namespace test_support
