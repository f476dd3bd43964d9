#include "app/standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/standard_output.h"
#include "platform/null_display.h"
#include "platform/null_keyboard.h"
#include "platform/terminal/system.h"

namespace app {

namespace {

// Whether a read of `fd` would return at once (bytes, or the end).
bool ready_to_read(int fd) {
  pollfd entry = {fd, POLLIN, 0};
  int ready = 0;
  while ((ready = ::poll(&entry, 1, 0)) < 0 && errno == EINTR) {
  }
  return ready != 0;  // a descriptor that poll cannot tell about is read as it is
}

}  // namespace

std::size_t DescriptorInput::read(char* buffer, std::size_t size) {
  if (!ready_to_read(fd_)) console::flush_standard_output();
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return 0;  // an input that cannot be read has ended
  }
}

void DescriptorOutput::write(std::string_view bytes) {
  console::flush_standard_output();
  while (!closed_ && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      closed_ = true;
    }
  }
}

int run_on_standard_streams(const cli::Request& request) {
  platform::NullDisplay display;
  platform::NullKeyboard keyboard;
  platform::PosixSystem system;  // ignores SIGPIPE
  platform::install({&display, &keyboard, &system});

  DescriptorInput input(STDIN_FILENO);
  StandardOutput output;
  DescriptorOutput errors(STDERR_FILENO);
  cli::Streams streams{input, output, errors};
  return run_request_on_streams(request, streams);
}

}  // namespace app
