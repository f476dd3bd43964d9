// The process's standard streams for the command line, the same on every system: standard input
// and the question whether a read of it would wait go to the installed platform services,
// standard output to its one writer, standard error to the C run-time's stream.
#include "app/standard_streams.h"

#include <cstdint>
#include <cstdio>

#include "app/write_failure.h"
#include "console/standard_output.h"
#include "platform/files.h"
#include "platform/null_display.h"
#include "platform/null_keyboard.h"

namespace app {

std::size_t StandardInput::read(char* buffer, std::size_t size) {
  platform::System& system = platform::system();
  if (!system.stdin_byte_ready()) console::flush_standard_output();
  return system.read_stdin(reinterpret_cast<std::uint8_t*>(buffer), size);
}

void StandardOutput::write(std::string_view bytes) { console::write_standard_output_bytes(bytes); }

bool StandardOutput::closed() const { return console::standard_output_failed(); }

void ErrorOutput::write(std::string_view bytes) {
  console::flush_standard_output();
  if (closed_ || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size() ||
      std::fflush(stream_) != 0) {
    closed_ = true;
  }
}

int run_request_on_streams(const cli::Request& request, cli::Streams& streams) {
  try {
    const int status = cli::run_request(request, streams, platform::user_settings_folder());
    console::flush_standard_output();
    return status;
  } catch (const platform::OutputFailure& failure) {
    console::give_up_standard_output();
    return end_for_write_failure(failure, stderr);
  } catch (const platform::InputFailure& failure) {
    // What was computed before the failed read goes out first, then the line.
    try {
      console::flush_standard_output();
    } catch (const platform::OutputFailure& output_failure) {
      console::give_up_standard_output();
      return end_for_write_failure(output_failure, stderr);
    }
    return end_for_read_failure(failure, stderr);
  }
}

int run_on_standard_streams(const cli::Request& request, platform::System& system) {
  platform::NullDisplay display;
  platform::NullKeyboard keyboard;
  platform::install({&display, &keyboard, &system});

  StandardInput input;
  StandardOutput output;
  ErrorOutput errors(stderr);
  cli::Streams streams{input, output, errors};
  return run_request_on_streams(request, streams);
}

}  // namespace app
