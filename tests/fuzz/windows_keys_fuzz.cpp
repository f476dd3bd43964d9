// Arbitrary bytes as the fields of a console key event (pressed or released, repeat count,
// virtual key, scan code, character, control state), translated. Checks: no crash and no
// sanitizer report; a release gives nothing unless it is the release of Alt; the repeat count
// changes nothing (the caller repeats); the keystroke satisfies fuzz::check_keystroke.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/windows/keys.h"
#include "tests/fuzz/keystroke_checks.h"

namespace {

constexpr const char* name = "windows_keys_fuzz";

template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
  T value{};
  const std::size_t n = size < sizeof(T) ? size : sizeof(T);
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform;
  ConsoleKeyEvent event;
  event.key_down = (take<std::uint8_t>(data, size) & 1) != 0;
  event.repeat_count = take<std::uint16_t>(data, size);
  event.virtual_key = take<std::uint16_t>(data, size);
  event.scan = take<std::uint16_t>(data, size);
  event.character = take<char16_t>(data, size);
  event.control_state = take<std::uint32_t>(data, size);

  const std::optional<Keystroke> key = translate_key_event(event);
  if (key) {
    if (!event.key_down && event.virtual_key != console_keys::vk_menu) {
      fuzz::fail(name, "a release other than Alt's gives a keystroke");
    }
    fuzz::check_keystroke(name, *key);
  }
  ConsoleKeyEvent repeated = event;
  repeated.repeat_count = static_cast<std::uint16_t>(event.repeat_count + 1);
  if (translate_key_event(repeated) != key) fuzz::fail(name, "the repeat count changes the key");
  return 0;
}
