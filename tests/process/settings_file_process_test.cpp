// The settings file against what other processes do to it, with the built program: a FIFO or a
// device node where the file should be, many saves at once, and a save ended by SIGTERM.
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/posix/process.h"
#include "tests/support/posix/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A settings folder of the test's own, which the programs it starts use (XDG_CONFIG_HOME).
class SettingsFileProcess : public testing::Test {
 protected:
  SettingsFileProcess() {
    fs::create_directories(file.parent_path());
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  }

  // A started program: its id and the pipe that gets its standard output and error.
  struct Started {
    pid_t pid;
    int output;
  };
  Started start(const std::vector<std::string>& arguments) {
    test_support::Pipe both;
    const pid_t pid = test_support::spawn(test_support::program_path(), arguments,
                                          {-1, both.write_end, both.write_end});
    const int output = dup(both.read_end);
    return {pid, output};
  }

  // What a started program wrote and its exit status (-1 when it did not end within the guard,
  // or ended by a signal).
  std::pair<std::string, int> finish(const Started& started) {
    // Guarded: a program that waits (on a FIFO) fails the test rather than holding it.
    const std::string text = test_support::read_until(
        started.output, [](const std::string&) { return false; }, 20s);
    close(started.output);
    const std::optional<int> status = test_support::wait_within(started.pid, 1s);
    return {text, status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1};
  }

  std::pair<std::string, int> run(const std::vector<std::string>& arguments) {
    return finish(start(arguments));
  }

  // The names in the settings folder.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  test_support::TemporaryDirectory home;
  const fs::path file = home.path() / "spulenlauf" / "spulenlauf.conf";
  const std::vector<std::string> save = {"--calibrate", "600=69", "-c", "750", "--save"};
};

// A FIFO (or a link to one, or to a device node) as the settings file: every mode refuses it at
// once, status 2, naming the file, and leaves it as it is; no mode waits for a writer.
TEST_F(SettingsFileProcess, fifo_or_device_is_refused_at_once) {
  const fs::path fifo = home.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path device = home.path() / "null";
  const bool device_made = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  std::vector<fs::path> targets = {fifo};
  if (device_made) targets.push_back(device);  // needs the right to make one (root, as in CI)
  for (const fs::path& target : targets) {
    for (const bool linked : {false, true}) {
      SCOPED_TRACE(target.string() + (linked ? " through a link" : ""));
      fs::remove(file);
      if (linked) {
        fs::create_symlink(target, file);
      } else if (target == fifo) {
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
      } else {
        continue;
      }
      const std::string refused = "spulenlauf: " + file.string() +
                                  ": kann nicht gelesen werden (Es ist keine gewöhnliche Datei)\n";
      for (const std::vector<std::string>& arguments :
           {std::vector<std::string>{"100"}, std::vector<std::string>{"-"}, save}) {
        SCOPED_TRACE(arguments.front());
        EXPECT_EQ(run(arguments), std::make_pair(refused, 2));
      }
      EXPECT_EQ(fs::is_symlink(fs::symlink_status(file)), linked);
    }
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  if (device_made) {
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(device)));
  }
}

// Thirty saves at once, one of them with --speed: each reads the file, changes its lines and
// writes it back, one after the other, so the result is that of some serial order: the last
// saver's ratio, and the speed line, which no other save touches. Without the lock most rounds
// lost the speed line.
TEST_F(SettingsFileProcess, concurrent_saves_keep_every_change) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    test_support::write_file(file, "ratio = 1.2\n");
    std::vector<Started> savers;
    for (int i = 0; i < 30; ++i) {
      std::vector<std::string> arguments = {"--calibrate", "600=" + std::to_string(60 + i), "-c",
                                            "750", "--save"};
      if (i == 7 + round) {
        arguments.push_back("--speed");
        arguments.push_back("beta2");
      }
      savers.push_back(start(arguments));
    }
    std::set<std::string> ratios;
    for (const Started& saver : savers) {
      const auto [output, status] = finish(saver);
      EXPECT_EQ(status, 0) << output;
      const std::size_t at = output.find("K = ");
      ASSERT_NE(at, std::string::npos) << output;
      ratios.insert(output.substr(at + 4, output.find(' ', at + 4) - at - 4));
    }
    const std::string text = test_support::read_file(file.string());
    const std::string prefix = "ratio = ";
    const std::string suffix = "\nspeed = beta2\n";
    ASSERT_TRUE(text.starts_with(prefix) && text.ends_with(suffix)) << text;
    const std::string ratio =
        text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    EXPECT_TRUE(ratios.count(ratio) == 1) << text;
    EXPECT_EQ(names(), std::set<std::string>{"spulenlauf.conf"});
  }
}

// SIGTERM at any moment of a save: the file is the old one or the new one, whole, and no
// temporary file (nor lock file) stays behind. The settings file is large (16 000 comment lines),
// so that writing it takes a while, and the signal comes at moments spread over the run.
TEST_F(SettingsFileProcess, terminated_save_leaves_nothing_behind) {
  std::string old_text;
  for (int i = 0; i < 16000; ++i) old_text += "# " + std::string(60, 'x') + "\n";
  old_text += "ratio = 1.2\n";
  std::mt19937 random(7);
  int ended_by_signal = 0;
  for (int attempt = 0; attempt < 60; ++attempt) {
    SCOPED_TRACE(attempt);
    test_support::write_file(file, old_text);
    const Started saver = start(save);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    kill(saver.pid, SIGTERM);
    const std::string output = test_support::read_to_end(saver.output);
    close(saver.output);
    const std::optional<int> status = test_support::wait_within(saver.pid, 20s);
    ASSERT_TRUE(status.has_value());
    if (WIFSIGNALED(*status)) ++ended_by_signal;
    const std::string text = test_support::read_file(file.string());
    EXPECT_TRUE(text == old_text || text.starts_with(old_text.substr(0, old_text.size() - 12)))
        << text.substr(text.size() - 40);
    EXPECT_EQ(names(), std::set<std::string>{"spulenlauf.conf"});
  }
  EXPECT_GT(ended_by_signal, 0);  // the signal did come while the program ran
}

}  // namespace
