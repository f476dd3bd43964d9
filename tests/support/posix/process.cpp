#include "tests/support/posix/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace test_support {

namespace {

// An environment variable, or `fallback` when it is not set.
std::string environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program stopped reading: the rest of the input is not needed
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string program_path() { return environment("SPULENLAUF_BINARY", SPULENLAUF_BINARY_PATH); }

std::string source_path(const std::string& relative) {
  return std::string(SPULENLAUF_SOURCE_DIR) + "/" + relative;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ProcessResult run_program(const std::string& input, bool close_output, bool close_input) {
  return run_process(program_path(), input, close_output, close_input);
}

ProcessResult run_process(const std::string& path, const std::string& input, bool close_output,
                          bool close_input) {
  return run_process(path, ProcessStart{{}, input, close_output, close_input});
}

void exec_program(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  ::_exit(127);
}

ProcessResult run_process(const std::string& path, const ProcessStart& start) {
  int in_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // The test writes into a pipe the child may stop reading; that must not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(in_pipe[0], 0);
    if (start.close_input) ::close(0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    for (const int fd :
         {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      ::close(fd);
    }
    ::signal(SIGPIPE, SIG_DFL);  // the program must protect itself
    for (const EnvironmentChange& change : start.environment) {
      if (change.value) {
        ::setenv(change.name.c_str(), change.value->c_str(), 1);
      } else {
        ::unsetenv(change.name.c_str());
      }
    }
    exec_program(path, start.arguments);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (start.close_output) ::close(out_pipe[0]);

  std::thread feeder([&] {
    write_all(in_pipe[1], start.input);
    ::close(in_pipe[1]);
  });
  ProcessResult result;
  // Both pipes are read as data comes, so that the child never waits on a full one.
  std::vector<pollfd> open_pipes{{err_pipe[0], POLLIN, 0}};
  if (!start.close_output) open_pipes.push_back({out_pipe[0], POLLIN, 0});
  while (!open_pipes.empty()) {
    if (::poll(open_pipes.data(), open_pipes.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = open_pipes.size(); i-- > 0;) {
      if (open_pipes[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(open_pipes[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(open_pipes[i].fd);
        open_pipes.erase(open_pipes.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      std::string& sink = open_pipes[i].fd == err_pipe[0] ? result.errors : result.output;
      sink.append(buffer, static_cast<std::size_t>(n));
    }
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peak_kilobytes = usage.ru_maxrss;
  feeder.join();
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

Pipe::Pipe() {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  read_end = fds[0];
  write_end = fds[1];
}

Pipe::~Pipe() {
  close_read();
  close_write();
}

void Pipe::close_read() {
  if (read_end >= 0) ::close(read_end);
  read_end = -1;
}

void Pipe::close_write() {
  if (write_end >= 0) ::close(write_end);
  write_end = -1;
}

pid_t spawn(const std::string& path, const std::vector<std::string>& arguments,
            const ChildStreams& streams) {
  ::signal(SIGPIPE, SIG_IGN);  // the test writes into pipes the child may stop reading
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child != 0) return child;
  if (streams.terminal >= 0) {
    ::setsid();
    ::ioctl(streams.terminal, TIOCSCTTY, 0);
    ::setenv("TERM", "xterm-256color", 1);
  }
  const int null_device = ::open("/dev/null", O_RDWR);
  const int wanted[3] = {streams.input, streams.output, streams.errors};
  int sources[3];
  for (int fd = 0; fd < 3; ++fd) {  // duplicated first, so that one may be another's number
    sources[fd] = ::fcntl(wanted[fd] >= 0 ? wanted[fd] : null_device, F_DUPFD, 10);
  }
  for (int fd = 0; fd < 3; ++fd) {
    if (wanted[fd] == closed_stream) {
      ::close(fd);
    } else {
      ::dup2(sources[fd], fd);
    }
  }
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  ::signal(SIGPIPE, SIG_DFL);  // the program must protect itself
  exec_program(path, arguments);
}

std::string read_until(int fd, const std::function<bool(const std::string&)>& enough,
                       std::chrono::milliseconds limit) {
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!enough(received)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  return received;
}

std::optional<int> wait_within(pid_t child, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(child, SIGKILL);
  wait_for_exit(child);
  return std::nullopt;
}

std::string read_to_end(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

int wait_for_exit(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool sleeping(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  char line[512] = {};
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  // The state follows the command name, which stands in parentheses and may hold any of them.
  const char* after_name = read ? std::strrchr(line, ')') : nullptr;
  return after_name != nullptr && after_name[1] == ' ' && after_name[2] == 'S';
}

bool signal_once_blocked(pid_t child, int signal) {
  for (int i = 0; i < 500 && !sleeping(child); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return ::kill(child, signal) == 0;
}

}  // namespace test_support
