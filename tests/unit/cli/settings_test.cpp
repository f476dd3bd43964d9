// The settings file of the command-line modes: its place, its lines and their errors, the value
// syntax shared with the options, and reading and writing real files in a temporary directory,
// including the failures that must leave the old file as it was.
#include "cli/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

#include "calculator/tape_model.h"
#include "cli/reading.h"
#include "tests/support/posix/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using cli::Settings;
using cli::SettingsError;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

std::string bits_text(const std::optional<float>& value) {
  if (!value) return "unset";
  std::ostringstream text;
  text << std::hex << bits(*value) << " (" << *value << ")";
  return text.str();
}

// The message of the SettingsError that `body` throws, or "" when it throws none.
template <class Body>
std::string settings_error(Body&& body) {
  try {
    body();
  } catch (const SettingsError& error) {
    return error.what();
  }
  return "";
}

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

TEST(SettingsPath, from_the_environment) {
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
    if (c.path == nullptr) {
      EXPECT_EQ(
          settings_error([&] { cli::settings_path(c.xdg_config_home, c.home); }),
          "weder XDG_CONFIG_HOME noch HOME ist gesetzt: die Einstellungsdatei hat keinen Ort");
    } else {
      EXPECT_EQ(cli::settings_path(c.xdg_config_home, c.home), fs::path(c.path));
    }
  }
}

// --- The lines -----------------------------------------------------------------------------

TEST(SettingsParse, lines_values_and_comments) {
  struct Case {
    std::string text;
    std::optional<float> ratio;
    std::optional<float> speed;
  };
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"\n\n   \n# Kommentar\n   # eingerückt = auch\n\t\n", std::nullopt, std::nullopt},
      {"ratio = 1.1\n", 1.1f, std::nullopt},
      {"ratio=1,1035\r\nspeed=Beta2", 1.1035f, 20.0f},  // CR LF, no last line end, comma
      // A byte order mark, as some editors write one.
      {"\xEF\xBB\xBFspeed = pal\n", std::nullopt, std::strtof("18.73", nullptr)},
      {"speed = 13,33\n", std::nullopt, std::strtof("13.33", nullptr)},
      {"\t ratio \t=\t 0.9  \n", 0.9f, std::nullopt},
      {"speed = BETA1\nratio = 1.2E0\n", 1.2f, 40.0f},
      {"ratio = &H2\n", 2.0f, std::nullopt},  // the program's own number syntax
      {"# " + std::string(253, 'x') + "\r\nratio = 1.1", 1.1f, std::nullopt},  // 255 bytes
      // The ends of what a recorder can have.
      {"ratio = 0.1\nspeed = 5\n", 0.1f, 5.0f},
      {"ratio = 10\nspeed = 100\n", 10.0f, 100.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Settings settings = cli::parse_settings(c.text, "f.conf");
    EXPECT_EQ(bits_text(settings.ratio), bits_text(c.ratio));
    EXPECT_EQ(bits_text(settings.speed), bits_text(c.speed));
  }
}

TEST(SettingsParse, malformed_lines_name_file_and_line) {
  const std::string form = " ist keine Einstellung der Form „Schlüssel = Wert“";
  const std::string known = " (bekannt sind ratio und speed)";
  const std::string no_ratio =
      " ist kein Übersetzungsverhältnis (eine Zahl von 0.1 bis 10 wie 1.1)";
  const std::string no_speed =
      " ist keine Bandgeschwindigkeit (pal, beta1, beta2, beta3 oder 5 bis 100 mm/s)";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"ratio 1.1\n", "f.conf, Zeile 1: „ratio 1.1“" + form},
      {"# a\n\nratio =\n", "f.conf, Zeile 3: „ratio =“" + form},
      {"= 1.1", "f.conf, Zeile 1: „= 1.1“" + form},
      {"rate = 1.1", "f.conf, Zeile 1: unbekannte Einstellung „rate“" + known},
      {"Ratio = 1.1", "f.conf, Zeile 1: unbekannte Einstellung „Ratio“" + known},
      {"gr\xFC\xDF\x65 = 1", "f.conf, Zeile 1: unbekannte Einstellung „gr\\xFC\\xDFe“" + known},
      {"ratio = 1.1\nratio = 1.2\n", "f.conf, Zeile 2: „ratio“ steht schon in Zeile 1"},
      {"speed = pal\r\nratio = 0\r\n", "f.conf, Zeile 2: „0“" + no_ratio},
      {"ratio = -1.1", "f.conf, Zeile 1: „-1.1“" + no_ratio},
      {"ratio = abc", "f.conf, Zeile 1: „abc“" + no_ratio},
      {"ratio = 1.1 # mine", "f.conf, Zeile 1: „1.1 # mine“" + no_ratio},
      {"ratio = 1.2.3", "f.conf, Zeile 1: „1.2.3“" + no_ratio},
      {"ratio = 1E39", "f.conf, Zeile 1: „1E39“" + no_ratio},
      // Beyond what a recorder can have: 0.1 to 10 turns per unit, 5 to 100 mm/s.
      {"ratio = 1E-45", "f.conf, Zeile 1: „1E-45“" + no_ratio},
      {"ratio = 0.099", "f.conf, Zeile 1: „0.099“" + no_ratio},
      {"ratio = 10.001", "f.conf, Zeile 1: „10.001“" + no_ratio},
      {"speed = 1e-30", "f.conf, Zeile 1: „1e-30“" + no_speed},
      {"speed = 4.99", "f.conf, Zeile 1: „4.99“" + no_speed},
      {"speed = 100,5", "f.conf, Zeile 1: „100,5“" + no_speed},
      {std::string("ratio = 1\0002", 11), "f.conf, Zeile 1: „1\\x002“" + no_ratio},
      // A C1 control (U+0084) is no printable character either, as on the command line.
      {"speed = a\xC2\x84"
       "b",
       "f.conf, Zeile 1: „a\\xC2\\x84b“" + no_speed},
      {"speed = beta4", "f.conf, Zeile 1: „beta4“" + no_speed},
      {"speed = 0", "f.conf, Zeile 1: „0“" + no_speed},
      {"speed = 1E38", "f.conf, Zeile 1: „1E38“" + no_speed},  // 60 x 1E38 is beyond binary32
      // A line has at most 255 bytes, its line end not counted, comments too.
      {"ratio = 1.1\r\n# " + std::string(254, 'x') + "\r\n",
       "f.conf, Zeile 2: zu lang (mehr als 255 Zeichen)"},
      {"speed = " + std::string(50, '9'),
       "f.conf, Zeile 1: „" + std::string(40, '9') + "…“" + no_speed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(settings_error([&] { cli::parse_settings(c.text, "f.conf"); }), c.message);
  }
}

// --- Values --------------------------------------------------------------------------------

TEST(SettingsValues, shortest_numbers_that_read_back) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {1.1f, "1.1"},
      {calculator::length_per_minute, "1123.7999"},
      {2400.0f, "2400"},
      {0.0001f, "0.0001"},
      {0.00001f, "0.00001"},
      {0.000001f, "1E-6"},
      {1.0e-30f, "1E-30"},
      {1.0e10f, "1E+10"},
      {16777216.0f, "16777216"},
      {123456789.0f, "123456790"},  // 123456792 as binary32
      {3.4028235e38f, "3.4028235E+38"},
      {std::strtof("13.33", nullptr), "13.33"},
      {1.10350001f, "1.1035"},
      {0.0f, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cli::number_text(c.value), c.text);
  }
  EXPECT_EQ(cli::speed_text(20.0f), "beta2");
  EXPECT_EQ(cli::speed_text(std::strtof("18.73", nullptr)), "pal");
  EXPECT_EQ(cli::speed_text(25.0f), "25");

  // Every positive binary32 reads back from its text, whatever its size.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const float value =
        std::bit_cast<float>(static_cast<std::uint32_t>(random() % 0x7F7F'FFFFu) + 1u);
    const std::optional<float> back = cli::parse_reading(cli::number_text(value));
    ASSERT_TRUE(back.has_value()) << cli::number_text(value);
    ASSERT_EQ(bits(*back), bits(value)) << cli::number_text(value);
  }
}

TEST(SettingsValues, decks_and_overlay) {
  const Settings none{};
  const calculator::Deck standard = cli::deck_of(none);
  EXPECT_EQ(bits(standard.ratio), bits(calculator::reading_factor));
  EXPECT_EQ(bits(standard.length_per_minute), bits(calculator::length_per_minute));
  // "pal" gives the model's own length per minute, not that of 1123.8.
  const calculator::Deck pal = cli::deck_of(Settings{std::nullopt, cli::parse_speed("pal")});
  EXPECT_EQ(bits(pal.length_per_minute), bits(calculator::length_per_minute));
  const calculator::Deck own = cli::deck_of(Settings{1.2f, 20.0f});
  EXPECT_EQ(bits(own.ratio), bits(1.2f));
  EXPECT_EQ(bits(own.length_per_minute), bits(1200.0f));

  const Settings file{1.2f, 20.0f};
  const Settings options{std::nullopt, 40.0f};
  const Settings both = cli::overlay(file, options);
  EXPECT_EQ(bits_text(both.ratio), bits_text(1.2f));
  EXPECT_EQ(bits_text(both.speed), bits_text(40.0f));
  EXPECT_EQ(bits_text(cli::overlay(none, file).ratio), bits_text(1.2f));
}

// --- Files ---------------------------------------------------------------------------------

TEST_F(SettingsFiles, round_trip_creates_the_directory) {
  const fs::path file = directory / "config" / "spulenlauf" / "spulenlauf.conf";
  const Settings saved{1.10350001f, std::strtof("13.33", nullptr)};
  cli::save_settings(file, saved);
  const Settings read = cli::read_settings(file);
  EXPECT_EQ(bits_text(read.ratio), bits_text(saved.ratio));
  EXPECT_EQ(bits_text(read.speed), bits_text(saved.speed));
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
       {1.25f, 40.0f},
       "# mein Rekorder\nratio = 1.25\n\nspeed = beta1\n"},
      // Every line keeps its own line end, and a new one ends as the last one does.
      {"ratio = 1.1\r\n# Ende\r\n",
       {std::nullopt, 25.0f},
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
            file.string() + ": kann nicht gelesen werden (ist ein Verzeichnis)");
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
            file.string() + ": kann nicht gelesen werden (keine Berechtigung)");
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
                ": Verzeichnis kann nicht angelegt werden (ein Teil des Pfads ist kein "
                "Verzeichnis)");
  EXPECT_EQ(contents(blocker), "kein Verzeichnis\n");

  // A directory stands where the file should be.
  const fs::path occupied = directory / "occupied";
  fs::create_directories(occupied / "spulenlauf.conf");
  EXPECT_EQ(settings_error([&] {
              cli::save_settings(occupied / "spulenlauf.conf", Settings{1.3f, {}});
            }),
            (occupied / "spulenlauf.conf").string() +
                ": kann nicht gelesen werden (ist ein Verzeichnis)");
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
      cli::save_settings(file, Settings{1.3f, 20.0f});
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
                         ": kann nicht geschrieben werden (Datei zu groß); die Datei ist "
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

}  // namespace
