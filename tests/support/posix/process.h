// Child processes for tests: the built program run with redirected standard input and output,
// and the pieces every test with a child of its own needs (reading a pipe to its end, waiting
// for the child, signalling it once it blocks).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ProcessResult {
  std::string output;       // everything the program wrote to standard output
  std::string errors;       // everything it wrote to standard error
  int exit_code = -1;       // its exit code, or -1 when it did not exit normally
  int signal = 0;           // the signal that ended it, or 0
  long peak_kilobytes = 0;  // the most memory it held at once (its peak resident set)
};

// The path of the built program (SPULENLAUF_BINARY when set, else the one this build made) and
// of a file in the source tree.
std::string program_path();
std::string source_path(const std::string& relative);

// Starts the program with `input` as its standard input (a pipe, closed after the input) and a
// pipe as its standard output, and waits for it to end. With `close_output` the read end of the
// output pipe is closed before the program writes anything; with `close_input` the program starts
// with its standard input closed.
ProcessResult run_program(const std::string& input, bool close_output = false,
                          bool close_input = false);

// The same for the program at `path`.
ProcessResult run_process(const std::string& path, const std::string& input,
                          bool close_output = false, bool close_input = false);

// A change of the child's environment: the variable set to `value`, or unset without one.
struct EnvironmentChange {
  std::string name;
  std::optional<std::string> value;
};

// How a child is started: its arguments after the program's name, and its standard input.
struct ProcessStart {
  std::vector<std::string> arguments;
  std::string input;          // written into a pipe that is closed after it
  bool close_output = false;  // the reader of the output pipe goes before the program writes
  bool close_input = false;   // the program starts with standard input closed
  std::vector<EnvironmentChange> environment = {};  // made in the child before it starts
};

// In a child process: replaces it by the program at `path` with `arguments` after its name; exits
// with 127 when that fails.
[[noreturn]] void exec_program(const std::string& path, const std::vector<std::string>& arguments);

// Starts the program at `path` with pipes as standard input, output and error; waits for it.
ProcessResult run_process(const std::string& path, const ProcessStart& start);

// Both ends of a pipe, closed on destruction (or before, one by one).
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_read();
  void close_write();
};

// A stream of ChildStreams that the child starts with closed (`spulenlauf >&-`).
inline constexpr int closed_stream = -2;

// The descriptors a child gets as its standard input, output and error, and its terminal.
struct ChildStreams {
  int input = -1;     // -1: /dev/null; closed_stream: closed
  int output = -1;    // -1: /dev/null; closed_stream: closed
  int errors = -1;    // -1: /dev/null; closed_stream: closed
  int terminal = -1;  // >= 0: a terminal that becomes the child's controlling terminal, in a
                      // session of its own, with TERM=xterm-256color
};

// Starts the program at `path` with `arguments` on `streams`; every other descriptor of the test
// is closed in the child. Returns the child's process id.
pid_t spawn(const std::string& path, const std::vector<std::string>& arguments,
            const ChildStreams& streams);

// What `fd` gives until `enough(received)` holds, the end comes, or `limit` has passed (a guard,
// not a measurement).
std::string read_until(int fd, const std::function<bool(const std::string&)>& enough,
                       std::chrono::milliseconds limit = std::chrono::seconds(10));

// The wait status of `child` once it has ended, within `limit` (a guard); std::nullopt when it
// is still running then, after which it is killed.
std::optional<int> wait_within(pid_t child, std::chrono::milliseconds limit);

std::string read_file(const std::string& path);

// Everything `fd` gives until its end (or a read error), repeating interrupted reads.
std::string read_to_end(int fd);

// Waits until `child` has ended, repeating an interrupted wait; returns its wait status.
int wait_for_exit(pid_t child);

// Whether the process `pid` sleeps in the kernel (blocked in a write or a poll, say), from
// /proc/<pid>/stat.
bool sleeping(pid_t pid);

// Sends `signal` to `child` once it blocks: waits until it sleeps in the kernel (for about a
// second at most), then 50 ms more, so that it sits in the blocking call it was heading for.
// Returns whether the signal was sent.
bool signal_once_blocked(pid_t child, int signal);

}  // namespace test_support
