// A command-line request carried out on streams, the same on every system: the process entries'
// standard streams (app/standard_streams.cpp, app/windows_standard_streams.cpp) come here.
#include <cstdio>
#include <cstdlib>

#include "app/standard_streams.h"
#include "app/write_failure.h"
#include "console/standard_output.h"

namespace app {

void StandardOutput::write(std::string_view bytes) { console::write_standard_output_bytes(bytes); }

bool StandardOutput::closed() const { return console::standard_output_failed(); }

int run_request_on_streams(const cli::Request& request, cli::Streams& streams) {
  try {
    const int status =
        cli::run_request(request, streams, {std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")});
    console::flush_standard_output();
    return status;
  } catch (const platform::OutputFailure& failure) {
    console::give_up_standard_output();
    return end_for_write_failure(failure, stderr);
  }
}

}  // namespace app
