// The process's standard streams for the command line's figures on Windows: the C run-time's
// descriptors 0 and 2 in binary mode (no translation of line ends), standard output through the
// program's one writer of it, which writes the standard output handle.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <climits>

#include "app/standard_streams.h"
#include "console/standard_output.h"
#include "platform/null_display.h"
#include "platform/null_keyboard.h"
#include "platform/windows_console.h"
#include "platform/windows_system.h"

namespace app {

std::size_t DescriptorInput::read(char* buffer, std::size_t size) {
  const int n = ::_read(fd_, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  return n > 0 ? static_cast<std::size_t>(n) : 0;  // an input that cannot be read has ended
}

void StandardOutput::write(std::string_view bytes) { console::write_standard_output_bytes(bytes); }

bool StandardOutput::closed() const { return console::standard_output_failed(); }

void DescriptorOutput::write(std::string_view bytes) {
  while (!closed_ && !bytes.empty()) {
    const int n = ::_write(fd_, bytes.data(),
                           static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX)));
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else {
      closed_ = true;
    }
  }
}

int run_on_standard_streams(const cli::Request& request) {
  ::_setmode(0, _O_BINARY);
  ::_setmode(2, _O_BINARY);
  platform::NullDisplay display;
  platform::NullKeyboard keyboard;
  platform::WindowsConsole no_console(nullptr, nullptr);  // the console is not used
  platform::WindowsSystem system(no_console);
  platform::install({&display, &keyboard, &system});

  DescriptorInput input(0);
  StandardOutput output;
  DescriptorOutput errors(2);
  cli::Streams streams{input, output, errors};
  return cli::run_request(request, streams);
}

}  // namespace app
