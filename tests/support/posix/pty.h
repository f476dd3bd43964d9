// A pseudo-terminal for the tests of the terminal layer and of the built program on a terminal:
// the test holds the terminal's side (master), the code under test the device (slave).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>

namespace test_support {

class Pty {
 public:
  explicit Pty(int rows = 25, int columns = 80);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // What the program wrote to the terminal, until nothing more comes for `quiet_ms`.
  std::string drain(int quiet_ms = 50);

  // Types `bytes` on the terminal's keyboard.
  void type(const std::string& bytes);

  // The device's modes as they are now.
  termios modes() const;

  int master = -1;
  int slave = -1;
};

// Whether two sets of terminal modes are the same in every flag and control character.
bool same_modes(const termios& a, const termios& b);

// What the terminal shows until `child` ends, read on the way so that its writes never stall;
// `status` gets its wait status. With a `limit` (a guard, not a measurement) a child still
// running then is killed by SIGKILL, which `status` then shows.
std::string output_until_exit(Pty& pty, pid_t child, int& status);
std::string output_until_exit(Pty& pty, pid_t child, int& status, std::chrono::milliseconds limit);

}  // namespace test_support
