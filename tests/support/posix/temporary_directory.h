// A fresh directory for a test, removed with everything in it when the test is done.
//
//   test_support::TemporaryDirectory directory;
//   write_file(directory.path() / "spulenlauf" / "spulenlauf.conf", "ratio = 1.2\n");
#pragma once

#include <filesystem>
#include <string_view>

namespace test_support {

class TemporaryDirectory {
 public:
  TemporaryDirectory();   // under $TMPDIR, or /tmp
  ~TemporaryDirectory();  // also when its permissions were taken away
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `text` to `file`, creating its directories.
void write_file(const std::filesystem::path& file, std::string_view text);

}  // namespace test_support
