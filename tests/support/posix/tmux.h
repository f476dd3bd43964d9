// Drives a real terminal emulator for end-to-end tests: one tmux server of its own, with one pane
// of a given size, into which keys are typed and whose screen, colours and cursor are read back.
//
//   TmuxPane pane(80, 25);
//   pane.start("bash --norc --noprofile");
//   pane.text("echo hi");
//   pane.keys({"Enter"});
//   ASSERT_TRUE(pane.wait_for_row(2, "hi")) << pane.dump();
//
// Every object runs its own server on a socket of its own (the tests may run side by side) and
// kills it when destroyed. The server starts with an empty configuration apart from remain-on-exit
// (a pane whose process ended stays readable) and no status line (all rows belong to the pane).
// Waits poll the pane until the condition holds or a timeout passes; nothing sleeps for long.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace test_support {

// Whether a tmux program can be run here.
bool tmux_available();

// One cell of the pane as tmux holds it. Colours are kept in the SGR form in which they were sent
// ("30", "38;5;16", "38;2;0;0;0" for a foreground; "47", "48;5;248", "48;2;170;170;170" for a
// background); empty is the terminal's own colour.
struct PaneCell {
  std::string glyph = " ";  // the character, in UTF-8
  std::string foreground;
  std::string background;
  bool blink = false;
  bool reverse = false;
  bool same_pen(const PaneCell& other) const {
    return foreground == other.foreground && background == other.background &&
           blink == other.blink && reverse == other.reverse;
  }
};

// The pen of a cell, for messages: "fg=30 bg=47 reverse".
std::string describe_pen(const PaneCell& cell);

// Parses what `capture-pane -p -e` prints into cells, `columns` per row (the rest of a row is
// blank in the terminal's own colours).
std::vector<std::vector<PaneCell>> parse_captured_cells(const std::string& captured, int columns);

// The number of character cells of a UTF-8 text (every character of ours is one cell wide).
int cell_count(const std::string& text);

// `text` with blanks appended up to `columns` cells.
std::string padded(const std::string& text, int columns = 80);

struct PaneCursor {
  int row = 0;     // 1-based
  int column = 0;  // 1-based
  friend bool operator==(const PaneCursor&, const PaneCursor&) = default;
};

// The processes whose parent is `pid` (from /proc).
std::vector<int> child_processes(int pid);

// The program a process runs (the target of /proc/<pid>/exe), or empty.
std::string process_executable(int pid);

class TmuxPane {
 public:
  using Timeout = std::chrono::milliseconds;
  static constexpr Timeout default_timeout{5000};

  TmuxPane(int columns, int rows);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Starts the session: one pane running `command` (through /bin/sh).
  void start(const std::string& command);

  // Runs a tmux command against this object's server; returns what it printed. A failing command
  // is reported as a test failure.
  std::string tmux(const std::vector<std::string>& arguments) const;

  // Types keys named as tmux names them ("Left", "C-Left", "IC", "DC", "Enter", "C-c"), one
  // send-keys per key. Escape is typed alone and followed by a pause longer than the time after
  // which a lone Esc counts as the Esc key, so that it cannot merge with what follows.
  void keys(std::initializer_list<std::string> names) const;
  void key(const std::string& name) const;
  // Types `literal` as it stands (UTF-8).
  void text(const std::string& literal) const;

  // The visible rows, each padded with blanks to the pane's width.
  std::vector<std::string> rows() const;
  std::string row(int row) const { return rows().at(static_cast<std::size_t>(row - 1)); }
  // The visible rows with up to `history` rows of the scrollback above them (not padded).
  std::vector<std::string> rows_with_history(int history) const;
  // The visible cells with their colours.
  std::vector<std::vector<PaneCell>> cells() const;
  PaneCursor cursor() const;
  // A tmux format of the pane, as `display -p` gives it ("#{cursor_flag}").
  std::string format(const std::string& format) const;
  int pane_pid() const;

  // Changes the window's size (the program in the pane gets SIGWINCH).
  void resize(int columns, int rows);
  int columns() const { return columns_; }
  int height() const { return rows_; }

  // Polls until `condition` holds; false when `timeout` passed first.
  bool wait_until(const std::function<bool()>& condition, Timeout timeout = default_timeout) const;
  // Waits until row `row` reads `text` (padded to the pane's width).
  bool wait_for_row(int row, const std::string& text, Timeout timeout = default_timeout) const;
  // Waits until some visible row contains `text`.
  bool wait_for_text(const std::string& text, Timeout timeout = default_timeout) const;

  // The visible screen with row numbers and the cursor, for failure messages.
  std::string dump() const;

 private:
  std::vector<std::string> base_arguments() const;

  int columns_;
  int rows_;
  std::string socket_;       // the server's socket name (tmux -L)
  std::string socket_path_;  // where the server made its socket
  std::string config_path_;  // the server's configuration file
  bool started_ = false;
};

}  // namespace test_support
