// The terminal key decoder: bytes typed at a terminal, and when they came, into PC keystrokes.
//
// Pure: fed with bytes and a clock reading, it yields (character, scan) pairs as the PC keyboard
// service reports them. The terminal keyboard feeds it what the terminal sends; the tests feed it
// byte strings and a made-up clock.
//
// What it understands (the full list is the sequence table in keys.cpp):
// - cursor keys, Home, End, Ins, Del, PgUp, PgDn and F1-F12 in the xterm (CSI and SS3), VT220
//   (CSI n ~), rxvt and Linux console forms, with the xterm modifier parameter (CSI 1;5D is
//   Ctrl+Left); Shift, Ctrl and Alt give the PC's scan codes for those combinations;
// - Shift+Tab (CSI Z), the keypad in application mode, a few CSI u forms (Esc, Ctrl+Enter,
//   Ctrl+Backspace, Ctrl+Break);
// - Esc followed by a key as Alt with that key; a lone Esc once `escape_wait` has passed with no
//   further byte;
// - 0x7F as Backspace (0x08, 0x0E); 0x00 as (0x00, 0x03), never the Ctrl+Break pair (0, 0);
// - UTF-8 characters as their code page 437 code (ä is 0x84); characters without one, and those
//   whose code would act as a control key or an extended-key marker, are dropped;
// - every other escape sequence (unknown keys, replies of the terminal) is swallowed whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace platform {

using Milliseconds = std::int64_t;  // a reading of a steady clock, in milliseconds

class KeyDecoder {
 public:
  static constexpr Milliseconds default_escape_wait = 30;

  // `escape_wait`: how long an Esc, or an unfinished sequence, waits for its next byte before it
  // counts as it stands.
  explicit KeyDecoder(Milliseconds escape_wait = default_escape_wait);

  // Takes `count` bytes that arrived at `now` and appends the keystrokes they complete to `keys`.
  // Bytes held back from earlier whose wait had passed by `now` are resolved first, as `tick`
  // would have done.
  void feed(const std::uint8_t* bytes, std::size_t count, Milliseconds now,
            std::vector<Keystroke>& keys);

  // Resolves the bytes held back once their wait has passed by `now`: a lone Esc becomes the Esc
  // key, Esc [ and Esc O become Alt+[ and Alt+O, an unfinished sequence is swallowed.
  void tick(Milliseconds now, std::vector<Keystroke>& keys);

  // When `tick` will resolve the bytes held back, or nothing when none are held.
  std::optional<Milliseconds> deadline() const;

  // Forgets the bytes held back.
  void reset() {
    pending_.clear();
    skipping_ = false;
  }

  // How many bytes are held back: at most the longest sequence the decoder waits for, however
  // the bytes come.
  std::size_t held() const { return pending_.size(); }

 private:
  void decode(bool wait_over, std::vector<Keystroke>& keys);

  Milliseconds escape_wait_;           // see the constructor
  std::vector<std::uint8_t> pending_;  // bytes of an unfinished sequence or character
  bool skipping_ = false;          // the rest of a sequence longer than any key's is being dropped
  Milliseconds last_arrival_ = 0;  // when the last byte came
};

}  // namespace platform
