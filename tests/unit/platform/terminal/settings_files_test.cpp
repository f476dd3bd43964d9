// The settings file on a POSIX system: its folder as the environment gives it, and reading and
// writing real files in a temporary directory (through platform/terminal/files), including the
// failures that must leave the old file as it was.
#include "cli/settings.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/terminal/files.h"
#include "tests/support/posix/temporary_directory.h"
#include "tests/support/settings_checks.h"

namespace {

namespace fs = std::filesystem;
using cli::Settings;
using test_support::bits_text;
using test_support::settings_error;

std::string contents(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

void write_text(const fs::path& file, std::string_view text) {
  std::ofstream stream(file, std::ios::binary);
  stream << text;
}

// A fresh directory for each test, removed afterwards.
class SettingsFiles : public testing::Test {
 protected:
  // The names in the directory, to see that no temporary file stays behind.
  std::vector<std::string> names_in(const fs::path& where) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(where)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  test_support::TemporaryDirectory temporary;
  const fs::path directory = temporary.path();
};

// --- Where the file is ---------------------------------------------------------------------

TEST(SettingsFolder, from_the_environment) {
  struct Case {
    const char* xdg_config_home;
    const char* home;
    const char* path;  // nullptr: no place
  };
  const Case cases[] = {
      {"/x/config", "/home/a", "/x/config/spulenlauf/spulenlauf.conf"},
      {nullptr, "/home/a", "/home/a/.config/spulenlauf/spulenlauf.conf"},
      {"", "/home/a", "/home/a/.config/spulenlauf/spulenlauf.conf"},
      {"relative/config", "/home/a", "/home/a/.config/spulenlauf/spulenlauf.conf"},  // ignored
      {"/x", nullptr, "/x/spulenlauf/spulenlauf.conf"},
      {nullptr, nullptr, nullptr},
      {nullptr, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdg_config_home ? c.xdg_config_home : "(unset)") + " " +
                 (c.home ? c.home : "(unset)"));
    const platform::SettingsFolder place = platform::settings_folder_of(c.xdg_config_home, c.home);
    if (c.path == nullptr) {
      EXPECT_EQ(
          settings_error([&] { cli::settings_file_in(place); }),
          "weder XDG_CONFIG_HOME noch HOME ist gesetzt: die Einstellungsdatei hat keinen Ort");
    } else {
      EXPECT_EQ(cli::settings_file_in(place), fs::path(c.path));
    }
  }
}

// --- Files ---------------------------------------------------------------------------------

TEST_F(SettingsFiles, round_trip_creates_the_directory) {
  const fs::path file = directory / "config" / "spulenlauf" / "spulenlauf.conf";
  const Settings saved{1.10350001f, cli::speed_at(std::strtof("13.33", nullptr))};
  cli::save_settings(file, saved);
  const Settings read = cli::read_settings(file);
  EXPECT_EQ(bits_text(read.ratio), bits_text(saved.ratio));
  EXPECT_EQ(read.speed, saved.speed);
  EXPECT_EQ(contents(file),
            "# spulenlauf: Einstellungen der Kommandozeile\n"
            "# ratio: Umdrehungen je Zählwerkseinheit (1.1 ohne Eintrag)\n"
            "# speed: pal, beta1, beta2, beta3 oder mm/s (pal ohne Eintrag)\n"
            "ratio = 1.1035\n"
            "speed = beta3\n");
  EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"spulenlauf.conf"});
}

TEST_F(SettingsFiles, saving_keeps_the_other_lines) {
  struct Case {
    const char* old_text;
    Settings changes;
    const char* new_text;
  };
  const Case cases[] = {
      {"# mein Rekorder\nspeed = beta3\n",
       {1.2f, std::nullopt},
       "# mein Rekorder\nspeed = beta3\nratio = 1.2\n"},
      {"# mein Rekorder\nratio=1.0\n\nspeed = beta3",
       {1.25f, cli::speed_at(40.0f)},
       "# mein Rekorder\nratio = 1.25\n\nspeed = beta1\n"},
      // Every line keeps its own line end, and a new one ends as the last one does.
      {"ratio = 1.1\r\n# Ende\r\n",
       {std::nullopt, cli::speed_at(25.0f)},
       "ratio = 1.1\r\n# Ende\r\nspeed = 25\r\n"},
      {"# x\r\r\nratio = 1.1\n# y\r", {1.2f, std::nullopt}, "# x\r\r\nratio = 1.2\n# y\r\n"},
      {"ratio = 1.1\n", {}, "ratio = 1.1\n"},
  };
  const fs::path file = directory / "spulenlauf.conf";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old_text);
    write_text(file, c.old_text);
    cli::save_settings(file, c.changes);
    EXPECT_EQ(contents(file), c.new_text);
  }
}

TEST_F(SettingsFiles, missing_and_empty_files_set_nothing) {
  const fs::path missing = directory / "nowhere" / "spulenlauf.conf";
  const fs::path empty = directory / "empty.conf";
  write_text(empty, "");
  for (const fs::path& file : {missing, empty}) {
    SCOPED_TRACE(file.string());
    const Settings settings = cli::read_settings(file);
    EXPECT_FALSE(settings.ratio.has_value());
    EXPECT_FALSE(settings.speed.has_value());
  }
  // A malformed file read from disk names its path.
  const fs::path bad = directory / "bad.conf";
  write_text(bad, "speed = pal\nratio = schnell\n");
  EXPECT_EQ(
      settings_error([&] { cli::read_settings(bad); }),
      bad.string() +
          ", Zeile 2: „schnell“ ist kein Übersetzungsverhältnis (eine Zahl von 0.1 bis 10 wie "
          "1.1)");
}

// A directory where the file should be cannot be read, whoever runs the test.
TEST_F(SettingsFiles, unreadable_file_is_an_error) {
  const fs::path file = directory / "spulenlauf.conf";
  fs::create_directory(file);
  EXPECT_EQ(settings_error([&] { cli::read_settings(file); }),
            file.string() + ": kann nicht gelesen werden (Es ist ein Verzeichnis)");
}

// What is no regular file is not read: a FIFO (whose opening would wait for a writer), a device,
// a socket. The read is refused at once, in a child process that an alarm ends should it wait.
TEST_F(SettingsFiles, file_that_is_no_regular_file_is_an_error) {
  const fs::path fifo = directory / "fifo.conf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = directory / "spulenlauf.conf";
  fs::create_symlink("fifo.conf", link);
  for (const fs::path& file : {fifo, link, fs::path("/dev/zero")}) {
    SCOPED_TRACE(file.string());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(5);
      const std::string message = settings_error([&] { cli::read_settings(file); });
      _exit(message == file.string() + ": kann nicht gelesen werden (Es ist keine gewöhnliche Datei)" ? 0
                                                                                               : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the read waited, ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  }
}

// Beyond 1 MiB a "settings file" is surely something else, however far beyond.
TEST_F(SettingsFiles, file_beyond_a_mebibyte_is_an_error) {
  const fs::path file = directory / "spulenlauf.conf";
  for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
    SCOPED_TRACE(size);
    std::string text;  // comments of 64 bytes, and blank lines to fill up
    while (text.size() + 64 <= size) text += "#" + std::string(62, ' ') + "\n";
    write_text(file, text + std::string(size - text.size(), '\n'));
    if (size == std::size_t{1} << 20) {
      EXPECT_EQ(cli::read_settings(file), Settings{});
    } else {
      EXPECT_EQ(settings_error([&] { cli::read_settings(file); }),
                file.string() + ": kann nicht gelesen werden (Die Datei ist zu groß)");
    }
  }
}

// Without read permission: only where the permission counts, which it does not for root.
TEST_F(SettingsFiles, file_without_read_permission_is_an_error) {
  const fs::path file = directory / "spulenlauf.conf";
  write_text(file, "ratio = 1.2\n");
  fs::permissions(file, fs::perms::none);
  if (access(file.c_str(), R_OK) == 0) {
    GTEST_SKIP() << "this user (root) reads files without read permission";
  }
  EXPECT_EQ(settings_error([&] { cli::read_settings(file); }),
            file.string() + ": kann nicht gelesen werden (Keine Berechtigung)");
}

// Failed writes: each leaves the old file (or what stands in its place) exactly as it was and no
// temporary file behind.
TEST_F(SettingsFiles, failed_write_leaves_the_old_file) {
  // The old file is malformed: it is not overwritten.
  const fs::path file = directory / "spulenlauf.conf";
  write_text(file, "ratio = 1.2\nspeed = schnell\n");
  EXPECT_EQ(settings_error([&] {
              cli::save_settings(file, Settings{1.3f, std::nullopt});
            }),
            file.string() +
                ", Zeile 2: „schnell“ ist keine Bandgeschwindigkeit (pal, beta1, "
                "beta2, beta3 oder 5 bis 100 mm/s)");
  EXPECT_EQ(contents(file), "ratio = 1.2\nspeed = schnell\n");

  // The directory cannot be made: a parent is a regular file.
  const fs::path blocker = directory / "config";
  write_text(blocker, "kein Verzeichnis\n");
  EXPECT_EQ(settings_error([&] {
              cli::save_settings(blocker / "spulenlauf" / "spulenlauf.conf", Settings{1.3f, {}});
            }),
            (blocker / "spulenlauf").string() +
                ": Verzeichnis kann nicht angelegt werden (Ein Teil des Pfads ist kein "
                "Verzeichnis)");
  EXPECT_EQ(contents(blocker), "kein Verzeichnis\n");

  // A directory stands where the file should be.
  const fs::path occupied = directory / "occupied";
  fs::create_directories(occupied / "spulenlauf.conf");
  EXPECT_EQ(settings_error([&] {
              cli::save_settings(occupied / "spulenlauf.conf", Settings{1.3f, {}});
            }),
            (occupied / "spulenlauf.conf").string() +
                ": kann nicht gelesen werden (Es ist ein Verzeichnis)");
  EXPECT_TRUE(fs::is_directory(occupied / "spulenlauf.conf"));
  EXPECT_EQ(names_in(occupied), std::vector<std::string>{"spulenlauf.conf"});
}

// The write itself fails half-way (a file size limit, which binds root too, makes the system
// refuse the bytes beyond it): the old file keeps its text. Run in a child process, so that the
// limit binds nothing else. The child keeps SIGXFSZ's default action, which ends a process at
// the refused write: the save must hold it off itself, and set it back afterwards.
TEST_F(SettingsFiles, write_failing_half_way_leaves_the_old_file) {
  const fs::path file = directory / "spulenlauf.conf";
  const std::string old_text = "ratio = 1.2\n";
  write_text(file, old_text);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{8, 8};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string message = settings_error([&] {
      cli::save_settings(file, Settings{1.3f, cli::speed_at(20.0f)});
    });
    [[maybe_unused]] const ssize_t wrote = write(channel[1], message.data(), message.size());
    struct sigaction after = {};
    sigaction(SIGXFSZ, nullptr, &after);
    _exit(after.sa_handler == SIG_DFL ? 0 : 3);
  }
  close(channel[1]);
  std::string message;
  char buffer[512];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<std::size_t>(got));
  }
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "SIGXFSZ's action was not set back";
  EXPECT_EQ(message, file.string() +
                         ": kann nicht geschrieben werden (Die Datei ist zu groß); die Datei ist "
                         "unverändert");
  EXPECT_EQ(contents(file), old_text);
  EXPECT_EQ(names_in(directory), std::vector<std::string>{"spulenlauf.conf"});
}

// A settings file kept elsewhere through a symbolic link stays linked, and a file keeps its
// permissions.
TEST_F(SettingsFiles, links_followed_and_permissions_kept) {
  const fs::path real = directory / "dotfiles" / "spulenlauf.conf";
  fs::create_directories(real.parent_path());
  write_text(real, "speed = beta2\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path link = directory / "spulenlauf.conf";
  fs::create_symlink(fs::path("dotfiles") / "spulenlauf.conf", link);
  cli::save_settings(link, Settings{1.3f, std::nullopt});
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(contents(real), "speed = beta2\nratio = 1.3\n");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names_in(real.parent_path()), std::vector<std::string>{"spulenlauf.conf"});
}

// A save follows a link only to a regular file, or to a file not there yet in a folder that is:
// anything else is refused and left exactly as it was, the link too.
TEST_F(SettingsFiles, links_to_anything_else_are_not_replaced) {
  const fs::path fifo = directory / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path device = directory / "null";
  const bool device_made = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  struct Case {
    const char* name;
    fs::path target;  // what the link names
    std::string message;
  };
  const std::string refused =
      ": ist keine gewöhnliche Datei und wird nicht ersetzt; nichts "
      "gespeichert";
  std::vector<Case> cases = {
      {"a FIFO", fifo, fifo.string() + refused},
      {"a file in a folder that is not there", directory / "gone" / "spulenlauf.conf",
       (directory / "gone" / "spulenlauf.conf").string() +
           ": kann nicht geschrieben werden (das Verzeichnis " + (directory / "gone").string() +
           " fehlt); nichts gespeichert"},
  };
  // A device node needs the right to make one (root has it, as in CI).
  if (device_made) cases.push_back({"a device node", device, device.string() + refused});
  const fs::path link = directory / "spulenlauf.conf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(link);
    fs::create_symlink(c.target, link);
    EXPECT_EQ(settings_error([&] {
                cli::save_settings(link, Settings{1.3f, std::nullopt});
              }),
              c.message);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link), c.target);
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  if (device_made) {
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(device)));
  }
  EXPECT_FALSE(fs::exists(directory / "gone"));
  std::vector<std::string> names{"fifo", "spulenlauf.conf"};
  if (device_made) names.insert(names.begin() + 1, "null");
  EXPECT_EQ(names_in(directory), names);

  // A FIFO as the settings file itself is refused the same way.
  fs::remove(link);
  ASSERT_EQ(mkfifo(link.c_str(), 0600), 0);
  EXPECT_EQ(settings_error([&] {
              cli::save_settings(link, Settings{1.3f, std::nullopt});
            }),
            link.string() + refused);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(link)));

  // A link to a file not there yet, in a folder that is: the file is made there.
  fs::remove(link);
  fs::create_symlink("new.conf", link);
  cli::save_settings(link, Settings{1.3f, std::nullopt});
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_NE(contents(directory / "new.conf").find("ratio = 1.3\n"), std::string::npos);
}

// The lock of a save: a second lock of the same file, in another process, waits until the first
// ends, and no lock file stays behind. (The child starts before the first lock, which it would
// otherwise share through the descriptor it inherits.)
TEST_F(SettingsFiles, a_second_lock_waits_for_the_first) {
  const fs::path file = directory / "spulenlauf.conf";
  int go[2];
  int locked[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(locked), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(go[1]);
    close(locked[0]);
    alarm(10);
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) _exit(2);
    {
      const platform::FileLock second(file);
      [[maybe_unused]] const ssize_t wrote = write(locked[1], "L", 1);
    }
    _exit(0);
  }
  close(go[0]);
  close(locked[1]);
  std::optional<platform::FileLock> first(std::in_place, file);
  ASSERT_EQ(write(go[1], "G", 1), 1);
  pollfd entry{locked[0], POLLIN, 0};
  EXPECT_EQ(poll(&entry, 1, 300), 0) << "the second lock did not wait";
  first.reset();
  EXPECT_EQ(poll(&entry, 1, 10000), 1) << "the second lock never came";
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(go[1]);
  close(locked[0]);
  EXPECT_EQ(names_in(directory), std::vector<std::string>{});
}

}  // namespace
