// A program run from an interactive shell in an 80 x 25 tmux pane, the way a user starts it, for
// the end-to-end tests (the terminal program, and the Windows program under Wine).
//
// The shell records the terminal's modes (stty -g) before and after the program, and its exit
// status, so that each end is checked for handing the terminal back as it found it. The shell's
// prompt is "e2e$ ", so where the shell continues after the program shows on the screen.
//
//   ShellRun run;
//   run.start_program("TERM=xterm-256color", "", "'/path/to/spulenlauf'");
//   run.enter_reading("100");
//   run.end_with_zero();  // checks the exit status and the terminal handed back
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/support/posix/tmux.h"

namespace test_support {

// The program's texts as a terminal shows them (UTF-8).
extern const std::string banner;              // "Spulenlaufanzeiger V1.1"
extern const std::string prompt;              // the prompt for a reading, 35 cells
extern const std::string retry;               // "Korrigieren Sie die Eingabe"
extern const std::string interrupted;         // "*Unterbrochen*"
extern const std::string pause_prompt;        // "Beliebige Taste zum Fortsetzen drücken"
extern const std::string footnote;            // the page's last line
extern const std::string shell_prompt;        // the shell's prompt in the pane: "e2e$ "
inline constexpr int prompt_end_column = 36;  // the column right after the prompt

// The result page for the reading 100, row by row (rows not listed are blank).
std::vector<std::string> page_for_100();

// The function-key line: the numbers 1 to 10, each in its own 8-column slot.
std::string key_line();

// The first line of a file, or empty.
std::string file_text(const std::string& path);

// The modes of a terminal device as `stty` gives them: "-g" for all of them in one line, "-a" in
// words ("-isig" when the Ctrl+C checking is off, "-icanon" in raw mode).
std::string stty(const std::string& device, const std::string& form);

// Expects the pane's first rows to read `expected` (each padded to the pane's width).
void expect_rows(const TmuxPane& pane, const std::vector<std::string>& expected);

// A line built with the editing keys at the start screen's prompt, then taken with Enter.
struct EditedLine {
  const char* name;
  std::vector<std::string> steps;  // "=text" types text; anything else is a tmux key name
  std::string shown;               // the line after the prompt before Enter
  int cursor_column;               // the cursor before Enter
  std::string reading;             // the reading on the page, or empty for the retry
};

class ShellRun {
 public:
  ShellRun();   // a work directory of its own
  ~ShellRun();  // the tmux server first, then the work directory
  ShellRun(const ShellRun&) = delete;
  ShellRun& operator=(const ShellRun&) = delete;

  const std::string& work() const { return work_; }

  // Starts an interactive shell in a new 80 x 25 pane, with `environment` (assignments such as
  // "TERM=xterm-256color") for the shell and so for the program, and runs `command` (a shell
  // command line) from it. The shell first runs `preamble` (when not empty), then records the
  // terminal's modes, runs the command, records the modes again and last its exit status.
  void start(const std::string& environment, const std::string& preamble,
             const std::string& command);

  // The same, then waits for the program's start screen (the prompt on row 3 with the cursor
  // after it) for up to `timeout`.
  void start_program(const std::string& environment, const std::string& preamble,
                     const std::string& command,
                     TmuxPane::Timeout timeout = TmuxPane::default_timeout);

  TmuxPane& pane() { return *pane_; }

  // Whether the command has ended (the shell has recorded its status).
  bool ended() const;

  // Waits for the command's end and gives its exit status (as the shell reports it), after
  // checking that the terminal's modes are those it found and the cursor is shown.
  int wait_for_end();

  // Forgets the last end, before the next run in the same work directory.
  void forget_end();

  // Ends the program at its prompt with the reading 0: the normal end, with exit status 0.
  void end_with_zero();

  // At the pause prompt: keys typed before its pause is over are discarded, so a key is typed
  // until one is taken.
  void press_keys_until_the_end();

  // Types the reading and waits for its page.
  void enter_reading(const std::string& reading);

  // Checks the start screen: the banner and the prompt on an empty screen, the cursor shown after
  // the prompt.
  void check_start_screen();

  // Types 100 and checks its page row by row, with the cursor after the prompt on row 22.
  void check_page_for_100();

  // After a break key at the prompt with "12" typed: "*Unterbrochen*" right after the 12, the
  // pause prompt below, which waits for a key; then the end with exit status 0, the screen kept and
  // the shell going on below it.
  void check_interrupted_end();

  // Types each step: "=text" as text, anything else as a tmux key name.
  void type_steps(const std::vector<std::string>& steps);

  // Builds the line at the start screen's prompt and checks it (with the cursor), takes it with
  // Enter and checks what follows: the page for the number it holds, or the retry below it.
  void check_edited_line(const EditedLine& line);

  // Each line in a run of its own: started by `start` (which waits for the start screen), checked
  // as above and ended with 0.
  void check_edited_lines(std::span<const EditedLine> lines, const std::function<void()>& start);

 private:
  std::string work_;
  std::optional<TmuxPane> pane_;
};

}  // namespace test_support
