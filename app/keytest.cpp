// The key tester: shows every keystroke the terminal keyboard decodes, as the (character, scan)
// pair the console receives, with the bytes the terminal sent for it. For checking a terminal's
// keys by hand; Ctrl+C (or a SIGINT, which arrives as Ctrl+Break) ends it.
#include <cstdio>
#include <string>

#include "platform/terminal/keyboard.h"
#include "platform/terminal/session.h"

int main() {
  platform::TerminalSession session;
  if (!session.reads_keys()) {
    std::fputs("spulenlauf-keytest: standard input is not a terminal\n", stderr);
    return 1;
  }
  platform::TerminalKeyboard keyboard(session);
  std::string bytes_seen;  // the bytes read since the last keystroke was shown
  keyboard.set_byte_observer([&](const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
      bytes_seen += hex;
    }
  });
  session.write(
      "Tasten pr\xC3\xBC"
      "fen: jede Taste zeigt (Zeichen, Scancode). Ende mit Ctrl+C.\r\n");
  for (;;) {
    keyboard.wait_for_key();
    while (const std::optional<platform::Keystroke> key = keyboard.poll_key()) {
      char pair[32];
      std::snprintf(pair, sizeof pair, "(0x%02X, 0x%02X)   bytes: ", key->character, key->scan);
      session.write(pair + (bytes_seen.empty() ? std::string("-") : bytes_seen) + "\r\n");
      bytes_seen.clear();
      if (key->character == 0x03 || *key == platform::ctrl_break_entry) {
        session.restore();
        return 0;
      }
    }
  }
}
