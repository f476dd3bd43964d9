// The command line's streams held in memory, for running its modes in-process.
//
//   test_support::CliRun run = test_support::run_cli(request, "100\n235\n");
//   EXPECT_EQ(run.status, 0);  EXPECT_EQ(run.errors, "");  ... run.output ...
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/run.h"

namespace test_support {

// Standard input from a string, handed out in pieces of at most `piece` bytes per read.
class StringInput final : public cli::InputStream {
 public:
  explicit StringInput(std::string bytes, std::size_t piece = 4096)
      : bytes_(std::move(bytes)), piece_(piece) {}
  std::size_t read(char* buffer, std::size_t size) override;
  std::size_t reads() const { return reads_; }  // calls of read so far

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;     // bytes handed out so far
  std::size_t reads_ = 0;  // calls of read
};

// An output kept in a string; with a capacity it takes that many bytes and then is closed, as
// a pipe whose reader has gone.
class StringOutput final : public cli::OutputStream {
 public:
  explicit StringOutput(std::size_t capacity = std::string::npos) : capacity_(capacity) {}
  void write(std::string_view bytes) override;
  bool closed() const override { return closed_; }

  std::string bytes;       // what was written
  std::size_t writes = 0;  // calls of write

 private:
  std::size_t capacity_;
  bool closed_ = false;
};

struct CliRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// Runs `request` with `input` as standard input.
CliRun run_cli(const cli::Request& request, const std::string& input = "");

}  // namespace test_support
