// The process's standard streams for the command-line modes: standard input read in large
// pieces, standard output and standard error written through, each in one place.
//
// A write that fails (the reader of a pipe has gone: EPIPE, since SIGPIPE is ignored; a full
// disk) closes the stream for the rest of the run, and the run then ends quietly.
#pragma once

#include <cstddef>
#include <string_view>

#include "cli/run.h"

namespace app {

class DescriptorInput final : public cli::InputStream {
 public:
  explicit DescriptorInput(int fd) : fd_(fd) {}
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  int fd_;  // the descriptor read
};

class DescriptorOutput final : public cli::OutputStream {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;
  bool closed() const override { return closed_; }

 private:
  int fd_;               // the descriptor written
  bool closed_ = false;  // a write failed: nothing more is written
};

// Carries out `request` on the process's standard input, output and error, with SIGPIPE
// ignored; returns the exit status.
int run_on_standard_streams(const cli::Request& request);

}  // namespace app
