// Arbitrary bytes as a browser key event: the first byte the modifier flags, then `code` and
// `key` separated by a zero byte (any bytes, valid UTF-8 or not). Checks: no crash and no
// sanitizer report; with Meta nothing; the keystroke satisfies fuzz::check_keystroke.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/web/keys.h"
#include "tests/fuzz/keystroke_checks.h"

namespace {

constexpr const char* name = "web_keys_fuzz";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform;
  if (size == 0) return 0;
  const unsigned flags = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = rest.find('\0');
  const std::string code(rest.substr(0, split));
  const std::string key(split == std::string_view::npos ? std::string_view{}
                                                        : rest.substr(split + 1));

  const KeyEvent event = key_event(code, key, flags);
  const std::optional<Keystroke> got = translate_key(event);
  if (got) {
    if (event.meta) fuzz::fail(name, "a key with Meta gives a keystroke");
    fuzz::check_keystroke(name, *got);
  }
  return 0;
}
