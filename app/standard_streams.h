// The process's standard streams for the command line's figures: standard input read in large
// pieces, standard output through the program's one writer of it (console/standard_output),
// standard error written through.
//
// Standard output is collected in blocks: it is written out before every read of standard input
// that would wait (a program at the other end of a pipe may wait for the answers so far first),
// before every line on standard error (so that the two keep their order where they meet, as with
// 2>&1), and at the end. A write that fails ends the run at once, as every failed write of
// standard output ends the program (app/write_failure).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "cli/run.h"
#include "platform/platform.h"

namespace app {

// Standard input, through the installed platform services: read in large pieces, with the
// collected standard output written out first when nothing is there to read yet.
class StandardInput final : public cli::InputStream {
 public:
  std::size_t read(char* buffer, std::size_t size) override;
};

// Standard output, through the one writer; the platform services must be installed.
class StandardOutput final : public cli::OutputStream {
 public:
  void write(std::string_view bytes) override;
  bool closed() const override;
};

// Standard error, or another stream of the C run-time written at once, after the collected
// standard output.
class ErrorOutput final : public cli::OutputStream {
 public:
  explicit ErrorOutput(std::FILE* stream) : stream_(stream) {}
  void write(std::string_view bytes) override;
  bool closed() const override { return closed_; }

 private:
  std::FILE* stream_;    // the stream written
  bool closed_ = false;  // a write failed: nothing more is written
};

// Carries out `request` on `streams` (the process's standard output through its one writer) with
// the settings file in the user's settings folder (platform::user_settings_folder), writes out
// standard output at the end, and ends for a failed write of it as every mode does
// (app/write_failure), for a failed read of standard input with its line and exit_read_error;
// returns the exit status. The platform services must be installed.
int run_request_on_streams(const cli::Request& request, cli::Streams& streams);

// Carries out `request` on the process's standard input, output and error, with `system` (the
// process entry's operating-system services) and no display or keyboard installed, and the
// settings file in the user's settings folder; returns the exit status.
int run_on_standard_streams(const cli::Request& request, platform::System& system);

}  // namespace app
