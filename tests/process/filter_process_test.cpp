// The built program between pipes, files and terminals: a process that feeds it readings and
// waits for each answer, standard input given back where the program stopped reading, a reader
// of standard output that goes away, a full disk or a closed standard output, and a terminal
// that shows each page while the piped input is still open.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/posix/process.h"
#include "tests/support/posix/pty.h"

namespace {

using namespace std::chrono_literals;
using test_support::ChildStreams;
using test_support::Pipe;

const std::string prompt = "Z\x84hlwerkstand eingeben: (0 = Ende) ";

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void write_all(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string describe(const std::optional<int>& status) {
  if (!status) return "still running at the time limit";
  if (WIFSIGNALED(*status)) return "ended by signal " + std::to_string(WTERMSIG(*status));
  return "exit code " + std::to_string(WEXITSTATUS(*status));
}

// A process at the other end of two pipes writes one reading, reads until the page and the next
// prompt have come, and only then writes the next: the program must never leave a page waiting
// in its buffer while it waits for the next reading.
TEST(CoProcess, each_page_and_the_next_prompt_come_before_the_next_reading) {
  Pipe to_program;
  Pipe from_program;
  const pid_t child = test_support::spawn(test_support::program_path(), {},
                                          {to_program.read_end, from_program.write_end});
  to_program.close_read();
  from_program.close_write();
  std::string received = test_support::read_until(
      from_program.read_end, [](const std::string& r) { return count(r, prompt) == 1; });
  ASSERT_EQ(count(received, prompt), 1u) << "the first prompt did not come";
  const std::string readings[] = {"100", "1500", "29788.634765625", "0.4"};
  for (std::size_t i = 0; i < std::size(readings); ++i) {
    SCOPED_TRACE(readings[i]);
    write_all(to_program.write_end, readings[i] + "\r");
    received += test_support::read_until(from_program.read_end, [&](const std::string& r) {
      return count(received + r, prompt) == i + 2 && (received + r).ends_with(prompt);
    });
    ASSERT_EQ(count(received, prompt), i + 2) << "the page did not come before the next reading";
    EXPECT_EQ(count(received, "Z\x84hlwerkstand: "), i + 1);  // the page's first line
  }
  write_all(to_program.write_end, "0\r");
  const std::optional<int> status = test_support::wait_within(child, 10s);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status);
}

// What the program takes of its standard input and what it leaves for whoever reads next.
struct InputCase {
  const char* name;
  std::string used;  // the bytes the program takes
  std::string rest;  // what follows them
};

const InputCase input_cases[] = {
    {"normal end", "100\r0\r", "REST\r\n"},
    {"error 62 at the end of the input", "100\r12", ""},
    {"overflow", "1500\r30000\r", "REST\r\n"},
    {"Ctrl+C in the input", "100\r12\x03", "0\rREST\r\n"},
};

// `{ spulenlauf > out; cat; } < file`: the program reads a regular file in blocks, and at every
// end the file's offset stands just after the last byte it used.
TEST(InputGivenBack, a_file_stands_after_the_last_byte_used_at_every_end) {
  const std::string padding(100000, '\n');  // more than one block: line feeds do nothing
  for (const InputCase& c : input_cases) {
    SCOPED_TRACE(c.name);
    char name[] = "/tmp/spulenlauf-input-XXXXXX";
    const int file = ::mkstemp(name);
    ASSERT_GE(file, 0);
    ::unlink(name);
    const std::string used = padding + c.used;
    write_all(file, used + c.rest);
    ::lseek(file, 0, SEEK_SET);
    Pipe output;
    const pid_t child =
        test_support::spawn(test_support::program_path(), {}, {file, output.write_end});
    output.close_write();
    const std::string pages = test_support::read_to_end(output.read_end);
    const std::optional<int> status = test_support::wait_within(child, 10s);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status);
    EXPECT_EQ(::lseek(file, 0, SEEK_CUR), static_cast<off_t>(used.size()));
    EXPECT_EQ(test_support::read_to_end(file), c.rest);
    EXPECT_NE(pages.find(prompt), std::string::npos);
    ::close(file);
  }
}

// From a pipe the program reads byte by byte: whoever reads the pipe next finds everything after
// the last byte the program used.
TEST(InputGivenBack, a_pipe_is_taken_exactly_up_to_the_last_byte_used) {
  for (const InputCase& c : input_cases) {
    SCOPED_TRACE(c.name);
    Pipe input;
    Pipe output;
    write_all(input.write_end, c.used + c.rest);
    input.close_write();
    const pid_t child =
        test_support::spawn(test_support::program_path(), {}, {input.read_end, output.write_end});
    output.close_write();
    test_support::read_to_end(output.read_end);
    const std::optional<int> status = test_support::wait_within(child, 10s);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status);
    EXPECT_EQ(test_support::read_to_end(input.read_end), c.rest);
  }
}

// `yes 1 | tr '\n' '\r' | spulenlauf | head -c 10`: the reader takes ten bytes and goes; the
// program, with endless input, ends at once, quietly, by SIGPIPE as a filter does.
TEST(ClosedOutput, endless_input_ends_when_the_reader_goes) {
  Pipe input;
  Pipe output;
  Pipe errors;
  const pid_t child = test_support::spawn(test_support::program_path(), {},
                                          {input.read_end, output.write_end, errors.write_end});
  input.close_read();
  output.close_write();
  errors.close_write();
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    const std::string readings(4096, '1');
    std::string lines;
    for (char digit : readings) lines += std::string(1, digit) + "\r";
    while (!stop && ::write(input.write_end, lines.data(), lines.size()) > 0) {
    }
  });
  char ten[10];
  EXPECT_EQ(::read(output.read_end, ten, sizeof ten), 10);
  output.close_read();
  const std::optional<int> status = test_support::wait_within(child, 10s);
  stop = true;
  input.close_write();
  feeder.join();
  ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE) << describe(status);
  EXPECT_EQ(test_support::read_to_end(errors.read_end), "");
}

// Typed on a terminal with standard output piped into a reader that has gone: the terminal is
// handed back, modes as found, before the program ends by SIGPIPE, and nothing is said.
TEST(ClosedOutput, a_terminal_is_handed_back_before_the_end) {
  test_support::Pty pty;
  const termios before = pty.modes();
  Pipe output;
  output.close_read();
  const pid_t child = test_support::spawn(test_support::program_path(), {},
                                          {pty.slave, output.write_end, pty.slave, pty.slave});
  output.close_write();
  pty.type("100\r");
  int status = 0;
  const std::string shown = test_support::output_until_exit(pty, child, status, 10s);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << describe(status);
  EXPECT_TRUE(test_support::same_modes(pty.modes(), before));
  EXPECT_EQ(shown.find("Schreibfehler"), std::string::npos);
  if (shown.find("\x1b[?7l") != std::string::npos) {  // drawn: line wrap back on at the end
    EXPECT_GT(shown.rfind("\x1b[?7h"), shown.rfind("\x1b[?7l"));
  }
}

// Standard output on a full device, or closed from the start (`spulenlauf >&-`: the descriptor
// is taken by the null device, which must not swallow the output), in every mode of the program:
// one German line on standard error names the error, and the status is 1.
TEST(RefusedOutput, every_mode_names_the_error_and_fails) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
  };
  const Case cases[] = {
      {{}, "100\r0\r"},                   // the calculator
      {{"--help"}, ""},                   //
      {{"--version"}, ""},                //
      {{"100", "1500"}, ""},              // the figures of readings
      {{"-"}, "100\n1500\n"},             // the figures of the lines of standard input
      {{"--table"}, ""},                  // the table
      {{"--at", "90", "-c", "750"}, ""},  // a search
  };
  struct Output {
    const char* name;
    const char* device;  // opened as standard output; nullptr: standard output closed
    std::string error;   // the error's words in the line
  };
  const Output outputs[] = {
      {"a full device", "/dev/full",
       "Auf dem Ger\u00e4t ist kein Speicherplatz mehr verf\u00fcgbar"},
      {"closed", nullptr, "Die Standardausgabe ist nicht zum Schreiben ge\u00f6ffnet"},
  };
  for (const Output& output : outputs) {
    SCOPED_TRACE(output.name);
    const std::string line =
        "spulenlauf: Schreibfehler auf der Standardausgabe: " + output.error + "\n";
    for (const Case& c : cases) {
      std::string name = "spulenlauf";
      for (const std::string& argument : c.arguments) name += " " + argument;
      SCOPED_TRACE(name);
      int device = test_support::closed_stream;
      if (output.device != nullptr) {
        device = ::open(output.device, O_WRONLY | O_CLOEXEC);
        ASSERT_GE(device, 0);
      }
      Pipe input;
      Pipe errors;
      write_all(input.write_end, c.input);
      input.close_write();
      const pid_t child = test_support::spawn(test_support::program_path(), c.arguments,
                                              {input.read_end, device, errors.write_end});
      if (device >= 0) ::close(device);
      errors.close_write();
      const std::string said = test_support::read_to_end(errors.read_end);
      const std::optional<int> status = test_support::wait_within(child, 10s);
      ASSERT_TRUE(status && WIFEXITED(*status)) << describe(status);
      EXPECT_EQ(WEXITSTATUS(*status), 1);
      EXPECT_EQ(said, line);
    }
  }
}

// Standard output and standard error into one pipe (2>&1): the line about a reading that is no
// number stands between the figures of the readings around it, as they were written.
TEST(SharedOutput, an_error_line_keeps_its_place_among_the_figures) {
  Pipe output;
  const pid_t child =
      test_support::spawn(test_support::program_path(), {"-c", "750", "100", "abc", "235"},
                          {-1, output.write_end, output.write_end});
  output.close_write();
  const std::string both = test_support::read_to_end(output.read_end);
  const std::optional<int> status = test_support::wait_within(child, 10s);
  ASSERT_TRUE(status && WIFEXITED(*status)) << describe(status);
  const std::size_t first = both.find("9.8 min");
  const std::size_t error = both.find("spulenlauf: ");
  const std::size_t second = both.find("24.4 min");
  ASSERT_NE(error, std::string::npos) << both;
  EXPECT_LT(first, error) << both;
  EXPECT_LT(error, second) << both;
  EXPECT_NE(second, std::string::npos) << both;
}

// `(printf '100\r'; sleep 30) | spulenlauf` on a terminal: the page is on the terminal while the
// piped input is still open, not only once it ends.
TEST(TerminalOutput, the_page_shows_before_the_piped_input_ends) {
  test_support::Pty pty;
  Pipe input;
  const pid_t child = test_support::spawn(test_support::program_path(), {},
                                          {input.read_end, pty.slave, pty.slave, pty.slave});
  input.close_read();
  write_all(input.write_end, "100\r");
  const std::string page = test_support::read_until(
      pty.master, [](const std::string& shown) { return shown.find("16.6") != std::string::npos; });
  EXPECT_NE(page.find("16.6"), std::string::npos) << "the page for 100 did not show";
  input.close_write();
  int status = 0;
  const std::string end = test_support::output_until_exit(pty, child, status, 10s);
  EXPECT_NE((page + end).find("Eingabe nach Dateiende"), std::string::npos);
  ASSERT_TRUE(WIFEXITED(status)) << describe(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
