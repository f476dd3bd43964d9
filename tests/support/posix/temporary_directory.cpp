/*
 * Creates a uniquely named directory for a test, removes it again on destruction, and writes files
 * for tests, throwing when creating or writing fails.
 */
#include "tests/support/posix/temporary_directory.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp writes the final name into this string.
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/spulenlauf-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // Removing entries needs write and search rights on the directory, which a test may have
  // withdrawn. Errors are ignored, as a destructor must not throw.
  fs::permissions(path_, fs::perms::all, ignored);
  fs::remove_all(path_, ignored);
}

void write_file(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary);
  stream << text;
  if (!stream) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace test_support
