#include "tests/support/streams.h"

#include <algorithm>
#include <cstring>

namespace test_support {

std::size_t StringInput::read(char* buffer, std::size_t size) {
  ++reads_;
  const std::size_t count = std::min({size, piece_, bytes_.size() - at_});
  std::memcpy(buffer, bytes_.data() + at_, count);
  at_ += count;
  return count;
}

void StringOutput::write(std::string_view data) {
  ++writes;
  if (closed_) return;
  const std::size_t room = capacity_ == std::string::npos ? data.size() : capacity_ - bytes.size();
  bytes += data.substr(0, room);
  if (data.size() > room) closed_ = true;
}

CliRun run_cli(const cli::Request& request, const std::string& input) {
  StringInput in(input);
  StringOutput out;
  StringOutput err;
  cli::Streams streams{in, out, err};
  CliRun run;
  run.status = cli::run_request(request, streams);
  run.output = out.bytes;
  run.errors = err.bytes;
  return run;
}

}  // namespace test_support
