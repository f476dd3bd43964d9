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
#include "platform/windows/api.h"
#include "platform/windows/console.h"
#include "platform/windows/system.h"

namespace app {

namespace {

// Whether a read of `fd` would return at once (bytes, or the end): only a pipe can make it wait.
bool ready_to_read(int fd) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) return true;
  DWORD available = 0;
  return PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) == 0 || available > 0;
}

unsigned at_most_int(std::size_t size) {
  return static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
}

}  // namespace

std::size_t DescriptorInput::read(char* buffer, std::size_t size) {
  if (!ready_to_read(fd_)) console::flush_standard_output();
  const int n = ::_read(fd_, buffer, at_most_int(size));
  return n > 0 ? static_cast<std::size_t>(n) : 0;  // an input that cannot be read has ended
}

void DescriptorOutput::write(std::string_view bytes) {
  console::flush_standard_output();
  while (!closed_ && !bytes.empty()) {
    const int n = ::_write(fd_, bytes.data(), at_most_int(bytes.size()));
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
  return run_request_on_streams(request, streams);
}

}  // namespace app
