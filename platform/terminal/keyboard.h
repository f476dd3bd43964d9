// The keyboard on a terminal: the keystrokes the terminal sends, decoded into PC keystrokes and
// kept in a keyboard buffer.
//
// Nothing is read behind the program's back: every call takes in what the terminal has sent by
// then, without waiting (only wait_for_key waits, asleep in poll()). Keys typed while the program
// computes or writes therefore stay in the terminal until the next call and come out in order.
// A SIGINT from outside puts the Ctrl+Break keystroke (0, 0) into the buffer.
//
// Without a terminal to read (standard input is not one) the buffer stays empty, and so it does
// once the terminal has hung up; wait_for_key then yields a Ctrl+Break at once rather than wait
// for a key that cannot come.
#pragma once

#include <functional>
#include <vector>

#include "platform/key_buffer.h"
#include "platform/platform.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/session.h"

namespace platform {

class TerminalKeyboard final : public Keyboard {
 public:
  explicit TerminalKeyboard(TerminalSession& session,
                            Milliseconds escape_wait = KeyDecoder::default_escape_wait);
  ~TerminalKeyboard() override;

  std::optional<Keystroke> poll_key() override;
  bool key_waiting() override;
  void wait_for_key() override;
  bool enhanced() const override { return true; }
  void discard() override;

  // Called with every run of bytes read from the terminal, before it is decoded (the key tester
  // shows them).
  void set_byte_observer(std::function<void(const std::uint8_t*, std::size_t)> observer) {
    observer_ = std::move(observer);
  }

 private:
  void pump(int timeout_ms);  // takes in what is there, waiting up to timeout_ms (-1: no limit)
  void read_terminal(short revents);
  void take_decoded();
  bool can_read() const { return session_.reads_keys() && !hung_up_; }

  TerminalSession& session_;
  KeyDecoder decoder_;
  KeyBuffer buffer_;                // the keyboard buffer
  std::vector<Keystroke> decoded_;  // keystrokes just decoded
  bool hung_up_ = false;            // the terminal has gone
  std::function<void(const std::uint8_t*, std::size_t)> observer_;
};

}  // namespace platform
