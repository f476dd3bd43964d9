/*
 * Controls a tmux server by running one tmux client process per request and reading what it
 * prints. Requests go through TmuxPane::tmux, which adds the server's socket and configuration, to
 * run, which forks, collects the output and waits. The object keeps the pane's size but no copy of
 * the screen, so two reads may show different moments; the waits build on this by reading again
 * until a condition holds. start must come before any request about the pane, since it creates the
 * session "e2e" that they address.
 */
#include "tests/support/posix/tmux.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/posix/process.h"

extern char** environ;

namespace test_support {

namespace {

// The sleep between two polls; the tmux processes that a condition starts add to it.
constexpr std::chrono::milliseconds poll_interval{20};
// Longer than the keyboard's wait after a lone Esc, so that the Esc is taken as the Esc key.
constexpr std::chrono::milliseconds escape_pause{80};

struct RunResult {
  int status = -1;  // exit code, or -1 when it did not exit normally
  std::string output;
};

// The environment for tmux: ours without TMUX (a server of our own is never nested), with a TERM,
// which tmux needs to start.
std::vector<std::string> tmux_environment() {
  std::vector<std::string> entries;
  bool has_term = false;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The "=" belongs to the prefix, so variables such as TMUX_TMPDIR, which places the sockets,
    // are kept.
    if (text.rfind("TMUX=", 0) == 0) continue;
    if (text.rfind("TERM=", 0) == 0) {
      if (text.size() == 5) continue;  // empty: as if unset
      has_term = true;
    }
    entries.push_back(text);
  }
  if (!has_term) entries.emplace_back("TERM=xterm-256color");
  return entries;
}

// Runs `arguments` (the program is looked up on PATH) with standard input from /dev/null and
// collects its standard output; standard error goes to ours.
RunResult run(const std::vector<std::string>& arguments) {
  RunResult result;
  int out[2];
  // When the pipe or the fork fails, the default status -1 is returned, the same as for an
  // abnormal exit.
  if (::pipe(out) != 0) return result;
  // Both arrays are built before the fork, so that the child needs no memory allocation before
  // exec. Their pointers refer to strings in `arguments` and `environment`, which must stay
  // unchanged until then.
  std::vector<std::string> environment = tmux_environment();
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  if (child == 0) {
    // With /dev/null as input, tmux cannot take keys from the terminal the tests run on.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // Reading comes before waiting: a child with more output than the pipe holds would block in its
  // write and never exit. Our copy of the write end is closed by now, since a pipe reports its end
  // only when no writer is left.
  result.output = read_to_end(out[0]);
  ::close(out[0]);
  const int status = wait_for_exit(child);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The length of the UTF-8 character that starts with `lead`.
std::size_t utf8_length(unsigned char lead) {
  // A stray continuation byte (0x80 to 0xBF) counts as one, so the parser moves forward on
  // malformed text too. The lead 0xC3 of "ä" gives 2.
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Applies one SGR sequence's parameters to `pen`.
void apply_sgr(const std::string& parameters, PaneCell& pen) {
  std::vector<int> values;
  std::string number;
  // The added ";" closes the last number. An empty parameter counts as 0, so a bare ESC[m resets
  // the pen.
  for (const char c : parameters + ";") {
    if (c == ';' || c == ':') {
      values.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
      number.clear();
    } else {
      number += c;
    }
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      pen = PaneCell{};
    } else if (v == 5 || v == 6) {
      pen.blink = true;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v == 7) {
      pen.reverse = true;
    } else if (v == 27) {
      pen.reverse = false;
    } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
      pen.foreground = std::to_string(v);
    } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
      pen.background = std::to_string(v);
    } else if (v == 39) {
      pen.foreground.clear();
    } else if (v == 49) {
      pen.background.clear();
    } else if (v == 38 || v == 48) {
      std::string colour = std::to_string(v);
      // An extended colour carries its operands along: "38;5;16" takes 2 and is stored whole,
      // "48;2;170;170;170" takes 4. Skipping them afterwards matters, as the 5 would otherwise be
      // read as blink. The bounds checks cover a sequence that is cut short.
      std::size_t take = 0;
      if (i + 1 < values.size() && values[i + 1] == 5) take = 2;
      if (i + 1 < values.size() && values[i + 1] == 2) take = 4;
      for (std::size_t k = 1; k <= take && i + k < values.size(); ++k) {
        colour += ";" + std::to_string(values[i + k]);
      }
      i += take;
      (v == 38 ? pen.foreground : pen.background) = colour;
    }
    // Bold, dim, italic, underline and the rest play no part in these tests.
  }
}

// Together with the process id this gives each pane its own server name, also when panes are made
// on several threads.
std::atomic<int> next_server{0};

}  // namespace

// If tmux is not found, the child exits with 127, which is not 0 either.
bool tmux_available() { return run({"tmux", "-V"}).status == 0; }

std::string describe_pen(const PaneCell& cell) {
  std::string text = "fg=" + (cell.foreground.empty() ? std::string("default") : cell.foreground) +
                     " bg=" + (cell.background.empty() ? std::string("default") : cell.background);
  if (cell.blink) text += " blink";
  if (cell.reverse) text += " reverse";
  return text;
}

std::vector<std::vector<PaneCell>> parse_captured_cells(const std::string& captured, int columns) {
  std::vector<std::vector<PaneCell>> rows;
  PaneCell pen;  // tmux sends a pen change only where it changes, across line ends too
  for (const std::string& line : split_lines(captured)) {
    std::vector<PaneCell> row;
    std::size_t i = 0;
    while (i < line.size()) {
      // Of the escape sequences only those ending in "m" change the pen; the others are skipped.
      // In ESC[30;47m at i = 0 the final byte is at 8 - 1 = 7, so the parameters are the 5
      // characters from index 2, and reading resumes at 8. An unterminated sequence moves i past
      // the end and finishes the line.
      if (line[i] == '\x1b') {
        std::size_t end = i + 1;
        if (end < line.size() && line[end] == '[') {
          ++end;
          while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) ++end;
          if (end < line.size() && line[end] == 'm') {
            apply_sgr(line.substr(i + 2, end - i - 2), pen);
          }
        }
        i = end + 1;
        continue;
      }
      const std::size_t length = utf8_length(static_cast<unsigned char>(line[i]));
      // The cell is a copy of the pen with its own glyph; the pen's glyph stays a blank.
      PaneCell cell = pen;
      cell.glyph = line.substr(i, length);
      row.push_back(cell);
      i += length;
    }
    while (static_cast<int>(row.size()) < columns) row.push_back(PaneCell{});
    rows.push_back(row);
  }
  return rows;
}

int cell_count(const std::string& text) {
  int count = 0;
  for (const char c : text) {
    // Continuation bytes have the form 10xxxxxx and are left out, so the two bytes of "ü" count
    // once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string padded(const std::string& text, int columns) {
  // Counting cells rather than bytes matters for umlauts: the 36-byte prompt fills 35 cells and
  // gets 45 blanks at width 80. Text that is too long is returned uncut, so a comparison with it
  // fails visibly.
  const int count = cell_count(text);
  return count >= columns ? text
                          : text + std::string(static_cast<std::size_t>(columns - count), ' ');
}

std::vector<int> child_processes(int pid) {
  std::vector<int> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = ::readdir(proc)) {
    const char* name = entry->d_name;
    if (name[0] < '0' || name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + name + "/stat");
    std::string text;
    std::getline(stat, text);
    // The parent is the second field after the command name, which is in parentheses and may
    // itself hold blanks and parentheses.
    const std::size_t close = text.rfind(')');
    // A process that ended during the scan leaves an empty text here and is passed over.
    if (close == std::string::npos) continue;
    // After the last ")" come the state and the parent: "12 (a) b) S 7" yields "S" and 7.
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    int parent = 0;
    fields >> state >> parent;
    if (parent == pid) children.push_back(std::atoi(name));
  }
  ::closedir(proc);
  return children;
}

std::string process_executable(int pid) {
  char target[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  // readlink adds no terminating zero, so the length comes from its result.
  return std::string(target, static_cast<std::size_t>(n));
}

TmuxPane::TmuxPane(int columns, int rows) : columns_(columns), rows_(rows) {
  const std::string name = "spulenlauf-e2e-" + std::to_string(::getpid()) + "-" +
                           std::to_string(next_server.fetch_add(1));
  socket_ = name;
  const char* tmp = std::getenv("TMPDIR");
  config_path_ =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/" + name + ".conf";
  // Only the configuration is written here; the server comes up in start. The stream closes with
  // the constructor, so the file is complete by then.
  std::ofstream config(config_path_);
  config << "set -g remain-on-exit on\n"
            "set -g status off\n"
            "set -g history-limit 2000\n";
}

TmuxPane::~TmuxPane() {
  if (started_) {
    // This calls run and not tmux(), so a server that is already gone does not count as a test
    // failure.
    run({"tmux", "-L", socket_, "kill-server"});
    if (!socket_path_.empty()) std::remove(socket_path_.c_str());  // tmux leaves it behind
  }
  std::remove(config_path_.c_str());
}

std::vector<std::string> TmuxPane::base_arguments() const {
  // -f takes effect when the server starts; -u makes the client treat the terminal as UTF-8.
  return {"tmux", "-u", "-L", socket_, "-f", config_path_};
}

std::string TmuxPane::tmux(const std::vector<std::string>& arguments) const {
  std::vector<std::string> all = base_arguments();
  all.insert(all.end(), arguments.begin(), arguments.end());
  const RunResult result = run(all);
  // The failure is recorded but does not stop the caller, which goes on with whatever was printed,
  // possibly nothing.
  if (result.status != 0) {
    std::string joined;
    for (const std::string& a : arguments) joined += " " + a;
    ADD_FAILURE() << "tmux" << joined << " failed with status " << result.status;
  }
  return result.output;
}

void TmuxPane::start(const std::string& command) {
  // The session is detached and has no real terminal to take its size from, so the size is given
  // here.
  tmux({"new-session", "-d", "-s", "e2e", "-x", std::to_string(columns_), "-y",
        std::to_string(rows_), command});
  started_ = true;
  // Asked for now, because after kill-server nobody could answer and the destructor needs the
  // path.
  socket_path_ = format("#{socket_path}");
}

void TmuxPane::key(const std::string& name) const {
  tmux({"send-keys", "-t", "e2e", name});
  if (name == "Escape") std::this_thread::sleep_for(escape_pause);
}

void TmuxPane::keys(std::initializer_list<std::string> names) const {
  for (const std::string& name : names) key(name);
}

void TmuxPane::text(const std::string& literal) const {
  // -l turns off the lookup of key names, so the text "Enter" is typed as five letters.
  tmux({"send-keys", "-t", "e2e", "-l", literal});
}

std::vector<std::string> TmuxPane::rows() const {
  // -N keeps the blanks at line ends. Resizing and padding then give exactly rows_ lines of at
  // least columns_ cells, even when the capture failed.
  std::vector<std::string> lines = split_lines(tmux({"capture-pane", "-p", "-N", "-t", "e2e"}));
  lines.resize(static_cast<std::size_t>(rows_));
  for (std::string& line : lines) line = padded(line, columns_);
  return lines;
}

std::vector<std::string> TmuxPane::rows_with_history(int history) const {
  return split_lines(
      tmux({"capture-pane", "-p", "-S", "-" + std::to_string(history), "-t", "e2e"}));
}

std::vector<std::vector<PaneCell>> TmuxPane::cells() const {
  std::vector<std::vector<PaneCell>> grid =
      parse_captured_cells(tmux({"capture-pane", "-p", "-e", "-N", "-t", "e2e"}), columns_);
  // Missing rows become blank cells in the default colours, so callers can index the full grid.
  grid.resize(static_cast<std::size_t>(rows_),
              std::vector<PaneCell>(static_cast<std::size_t>(columns_)));
  return grid;
}

std::string TmuxPane::format(const std::string& format) const {
  std::string value = tmux({"display-message", "-p", "-t", "e2e", format});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

PaneCursor TmuxPane::cursor() const {
  std::istringstream values(format("#{cursor_x} #{cursor_y}"));
  int x = -1;
  int y = -1;
  values >> x >> y;
  // tmux counts from 0: "35 2" becomes row 3, column 36. Without an answer both stay -1 and give
  // row 0, column 0, which is no place on the screen.
  return {y + 1, x + 1};
}

int TmuxPane::pane_pid() const { return std::atoi(format("#{pane_pid}").c_str()); }

void TmuxPane::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  // Padding and the row count depend on these, so they have to follow the window's new size.
  columns_ = columns;
  rows_ = rows;
}

bool TmuxPane::wait_until(const std::function<bool()>& condition, Timeout timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition comes before the deadline, so it is tested at least once even with a zero
    // timeout. It is not interrupted, so a slow one can overrun the timeout.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(poll_interval);
  }
}

bool TmuxPane::wait_for_row(int row, const std::string& text, Timeout timeout) const {
  const std::string expected = padded(text, columns_);
  // `this->` is needed because the parameter `row` hides the method.
  return wait_until([&] { return this->row(row) == expected; }, timeout);
}

bool TmuxPane::wait_for_text(const std::string& text, Timeout timeout) const {
  return wait_until(
      [&] {
        // Each row is searched by itself, so text wrapped onto the next row is not found. The
        // padding lets text that ends in a blank match.
        for (const std::string& line : rows()) {
          if (line.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

std::string TmuxPane::dump() const {
  std::ostringstream out;
  // The cursor and the rows come from separate tmux calls, so on a changing screen they may not
  // belong together.
  out << "pane " << columns_ << "x" << rows_ << ", cursor row " << cursor().row << " column "
      << cursor().column << ":\n";
  int number = 1;
  for (const std::string& line : rows()) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", number++);
    // The closing bar makes the blanks at the end of a row visible.
    out << label << line << "|\n";
  }
  return out.str();
}

}  // namespace test_support
