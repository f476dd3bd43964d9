// A keyboard held in memory, for tests: fed from scripts of keystrokes.
//
// A script is plain text and named keys in braces. Every byte outside braces is one keystroke
// with that character code (code page 437; scan code 0). A brace holds a key name or a raw
// keystroke as two hexadecimal bytes, character code and scan code:
//
//   "100{Enter}"         '1', '0', '0', then Enter (0x0D, 0x1C)
//   "{Left}{Ctrl+End}"   Left (0x00, 0x4B), Ctrl+End (0x00, 0x75)
//   "{F11}{Alt+A}"       F11 (0x00, 0x85), Alt+A (0x00, 0x1E)
//   "{Ctrl+Break}"       the break entry (0x00, 0x00)
//   "{Ctrl+T}{Ctrl+Z}"   Ctrl+T (0x14, 0x14), Ctrl+Z (0x1A, 0x2C)
//   "{E0:4B}"            the raw keystroke (0xE0, 0x4B): Left of the separate cursor block
//   "{{}"                a literal '{'
//
// The names: Enter, Ctrl+Enter, Esc, Backspace, Ctrl+Backspace, Tab, Shift+Tab, Home, End, Left,
// Right, Up, Down, PgUp, PgDn, Ins, Del, Ctrl+Left, Ctrl+Right, Ctrl+End, Ctrl+Home, Ctrl+PgUp,
// Ctrl+PgDn, Ctrl+PrtSc, Ctrl+Break, Ctrl+2, Ctrl+6, Ctrl+-, Ctrl+\, Ctrl+], Ctrl+A to Ctrl+Z,
// Alt+A to Alt+Z, Alt+0 to Alt+9, Alt+-, Alt+=, F1 to F12, and Shift+, Ctrl+ and Alt+ with F1
// to F12. An unknown name throws std::invalid_argument.
//
// How keys arrive. Keys given with `type` are typed one at a time as the program waits: a key
// becomes waiting only when the program calls wait_for_key with none waiting, so each key is a
// wait of its own. Keys given with `type_burst` arrive together at one such wait (fast typing).
// Keys given with `type_ahead` are waiting in the buffer at once (typed before the program asks).
// `type_during_pause` types keys when the operating system's short pause runs (the pause prompt).
//
// When the program waits and nothing is left to type, wait_for_key throws ScriptExhausted, so a
// test that runs out of keys ends with a clear failure instead of hanging.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {

class MemorySystem;

// The program waited for a key and the script had none left.
class ScriptExhausted : public std::logic_error {
 public:
  ScriptExhausted();
};

// The keystrokes of a script, in order; throws std::invalid_argument on a bad brace.
std::vector<Keystroke> parse_keys(std::string_view script);

class MemoryKeyboard final : public Keyboard {
 public:
  // `script` is typed as by `type`. `enhanced`: the enhanced keyboard functions are in use.
  explicit MemoryKeyboard(std::string_view script = {}, bool enhanced = true);

  std::optional<Keystroke> poll_key() override;
  bool key_waiting() override { return !buffer_.empty(); }
  void wait_for_key() override;
  bool enhanced() const override { return enhanced_; }
  void discard() override;

  // Scripts, see above.
  void type(std::string_view script);
  void type_burst(std::string_view script);
  void type_ahead(std::string_view script);
  void type_during_pause(MemorySystem& system, std::string_view script);

  void set_enhanced(bool on) { enhanced_ = on; }

  // Called at every wait_for_key, before a key arrives: a test reads the screen as the program
  // waits (the cursor, the print position).
  std::function<void()> on_wait;

  // What a test reads.
  int waits() const { return waits_; }        // calls of wait_for_key
  int discards() const { return discards_; }  // calls of discard
  int keys_discarded() const { return keys_discarded_; }
  std::size_t keys_waiting() const { return buffer_.size(); }
  std::size_t bursts_left() const { return script_.size(); }  // waits the script can still serve

 private:
  bool enhanced_;
  std::deque<Keystroke> buffer_;               // the keyboard buffer: keys waiting now
  std::deque<std::vector<Keystroke>> script_;  // keys still to type, one group per wait
  int waits_ = 0;
  int discards_ = 0;
  int keys_discarded_ = 0;
};

}  // namespace platform
