#include "tests/support/posix/pty.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace test_support {

Pty::Pty(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
  }
}

Pty::~Pty() {
  ::close(master);
  ::close(slave);
}

std::string Pty::drain(int quiet_ms) {
  std::string out;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) <= 0) return out;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

void Pty::type(const std::string& bytes) {
  ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

termios Pty::modes() const {
  termios t{};
  tcgetattr(slave, &t);
  return t;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string output_until_exit(Pty& pty, pid_t child, int& status) {
  return output_until_exit(pty, child, status, std::chrono::milliseconds::max());
}

std::string output_until_exit(Pty& pty, pid_t child, int& status, std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  std::string out;
  for (;;) {
    out += pty.drain(20);
    if (::waitpid(child, &status, WNOHANG) == child) break;
    // Compared in milliseconds: the limit's own unit, in which "no limit" (the largest count)
    // does not overflow, as it would in the clock's nanoseconds.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    if (waited > limit) ::kill(child, SIGKILL);
  }
  return out + pty.drain(20);
}

}  // namespace test_support
