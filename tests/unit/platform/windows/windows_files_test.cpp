// The Windows files of the command line (under Wine here): the settings folder from %APPDATA%, and
// the replacement of a file in one step, in a folder of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

std::vector<fs::path> names_in(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

class WindowsFiles : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("spulenlauf-files-" + std::to_string(std::rand()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST(WindowsSettingsFolder, is_the_application_data) {
  const platform::SettingsFolder place = platform::user_settings_folder();
  ASSERT_TRUE(place.folder) << place.unplaced;
  EXPECT_EQ(*place.folder, fs::path(_wgetenv(L"APPDATA")));
  EXPECT_TRUE(place.folder->is_absolute());
}

// A new file, then its replacement: the text exactly (no line-end translation), nothing else left
// in the folder.
TEST_F(WindowsFiles, replacement_writes_the_bytes_and_leaves_no_temporary_file) {
  const fs::path file = folder_ / "spulenlauf.conf";
  platform::replace_file(file, "ratio = 1.2\n");
  EXPECT_EQ(contents(file), "ratio = 1.2\n");
  platform::replace_file(file, "ratio = 1.3\nspeed = beta2\n");
  EXPECT_EQ(contents(file), "ratio = 1.3\nspeed = beta2\n");
  EXPECT_EQ(names_in(folder_), std::vector<fs::path>{"spulenlauf.conf"});
  EXPECT_EQ(platform::read_file(file, 1024), "ratio = 1.3\nspeed = beta2\n");
}

TEST_F(WindowsFiles, failures_are_file_errors_and_leave_the_old_file) {
  // A folder stands where the file should be: refused before anything is written, as on POSIX.
  fs::create_directories(folder_ / "occupied");
  try {
    platform::replace_file(folder_ / "occupied", "ratio = 1.2\n");
    ADD_FAILURE() << "no FileError";
  } catch (const platform::FileError& error) {
    EXPECT_EQ(error.error, EISDIR);
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "occupied"));
  EXPECT_EQ(names_in(folder_), std::vector<fs::path>{"occupied"});

  // No folder for it: nothing is made.
  try {
    platform::replace_file(folder_ / "missing" / "spulenlauf.conf", "ratio = 1.2\n");
    ADD_FAILURE() << "no FileError";
  } catch (const platform::FileError& error) {
    EXPECT_EQ(error.error, ENOENT);
  }
  EXPECT_FALSE(platform::read_file(folder_ / "missing" / "spulenlauf.conf", 1024));

  // Too large to be read.
  platform::replace_file(folder_ / "large", std::string(2000, 'x'));
  try {
    platform::read_file(folder_ / "large", 1000);
    ADD_FAILURE() << "no FileError";
  } catch (const platform::FileError& error) {
    EXPECT_EQ(error.error, EFBIG);
  }
}

// Another process reads the settings file at any moment, outside the save's lock (every run reads
// it at its start): a read open at the moment of a replacement must not make the replacement fail,
// and the reader sees the whole old text or the whole new one.
TEST_F(WindowsFiles, replacement_succeeds_while_the_file_is_being_read) {
  const fs::path file = folder_ / "spulenlauf.conf";
  const std::string texts[] = {"ratio = 1.2\n", "ratio = 1.3\nspeed = beta2\n"};
  platform::replace_file(file, texts[0]);
  std::atomic<bool> replacing = true;
  std::atomic<int> reads = 0;
  std::atomic<int> failed_reads = 0;
  std::thread reader([&] {
    while (replacing) {
      try {
        const std::optional<std::string> text = platform::read_file(file, 1024);
        EXPECT_TRUE(text && (*text == texts[0] || *text == texts[1])) << text.value_or("(none)");
      } catch (const platform::FileError&) {
        ++failed_reads;
      }
      ++reads;
      // A read now and then, as runs start: a replacement may wait out one that is under way,
      // not a reader that never lets go.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // The replacements start once the reader is under way, so that they overlap its reads.
  while (reads == 0) std::this_thread::yield();
  int failed = 0;
  for (int i = 0; i < 200; ++i) {
    try {
      platform::replace_file(file, texts[i % 2]);
    } catch (const platform::FileError&) {
      ++failed;
    }
  }
  replacing = false;
  reader.join();
  EXPECT_EQ(failed, 0) << "of 200 replacements during reads";
  EXPECT_EQ(failed_reads, 0) << "of " << reads << " reads during replacements";
  EXPECT_EQ(names_in(folder_), std::vector<fs::path>{"spulenlauf.conf"});
}

// The lock of a save (LockFileEx): a second lock of the same file waits until the first ends.
TEST_F(WindowsFiles, a_second_lock_waits_for_the_first) {
  const fs::path file = folder_ / "spulenlauf.conf";
  std::optional<platform::FileLock> first(std::in_place, file);
  std::atomic<bool> second_locked = false;
  std::thread second([&] {
    const platform::FileLock lock(file);
    second_locked = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(second_locked) << "the second lock did not wait";
  first.reset();
  second.join();
  EXPECT_TRUE(second_locked);
}

}  // namespace
