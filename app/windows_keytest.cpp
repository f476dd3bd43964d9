// The key tester on Windows: shows every keystroke the console keyboard delivers, as the
// (character, scan) pair the console receives, with the console's key event it came from. For
// checking a keyboard and its layout by hand; Ctrl+C or Ctrl+Break ends it.
#include "platform/windows/api.h"

#include <cstdio>
#include <string>

#include "platform/windows/console.h"
#include "platform/windows/keyboard.h"

namespace {

void write(void* output, const std::string& text) {
  DWORD written = 0;
  WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int main() {
  platform::WindowsConsole console;
  if (!console.reads_keys()) {
    std::fputs("spulenlauf-keytest: standard input is not the console\n", stderr);
    return 1;
  }
  console.set_ctrl_c_checking(false);
  void* output = GetStdHandle(STD_OUTPUT_HANDLE);
  platform::WindowsKeyboard keyboard(console);
  std::string events;  // the key events read since the last keystroke was shown
  keyboard.set_event_observer([&](const platform::ConsoleKeyEvent& e) {
    char line[96];
    std::snprintf(line, sizeof line, "%s vk %02X scan %02X char %04X state %03X; ",
                  e.key_down ? "down" : "up", e.virtual_key, e.scan,
                  static_cast<unsigned>(e.character), static_cast<unsigned>(e.control_state));
    events += line;
  });
  write(output, "Tasten pruefen: jede Taste zeigt (Zeichen, Scancode). Ende mit Ctrl+C.\r\n");
  for (;;) {
    keyboard.wait_for_key();
    while (const std::optional<platform::Keystroke> key = keyboard.poll_key()) {
      char pair[32];
      std::snprintf(pair, sizeof pair, "(0x%02X, 0x%02X)   ", key->character, key->scan);
      write(output, pair + (events.empty() ? std::string("-") : events) + "\r\n");
      events.clear();
      if (key->character == 0x03 || (key->character == 0 && key->scan == 0)) {
        console.restore();
        return 0;
      }
    }
  }
}
