// Arbitrary bytes as typed at a terminal, decoded three times: all at once, byte by byte at one
// moment, and in chunks of 1 to 8 bytes whose arrival times lie less than the Esc wait apart (the
// first byte seeds the split).
// Checks: no crash and no sanitizer report; all three give the same keystrokes; the decoder never
// holds back more bytes than the longest sequence it waits for; once the wait has passed,
// nothing is held back and no deadline is left.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/terminal/keys.h"

namespace {

using platform::KeyDecoder;
using platform::Keystroke;
using platform::Milliseconds;

// The most bytes an unfinished key may hold back: ESC [, a leader, 32 bytes of parameters and
// intermediates, and the UTF-8 character of an Alt pair.
constexpr std::size_t most_held = 40;

[[noreturn]] void fail(const char* what, std::size_t size) {
  std::fprintf(stderr, "terminal_keys_fuzz: %s (input of %zu bytes)\n", what, size);
  std::abort();
}

void check_held(const KeyDecoder& decoder, std::size_t size) {
  if (decoder.held() > most_held) fail("holds back too many bytes", size);
}

// Resolves what is held back once the wait has passed, and checks that nothing is left.
void finish(KeyDecoder& decoder, Milliseconds now, std::vector<Keystroke>& keys, std::size_t size) {
  const auto deadline = decoder.deadline();
  if (deadline && *deadline > now + KeyDecoder::default_escape_wait) fail("deadline too far", size);
  decoder.tick(now + KeyDecoder::default_escape_wait, keys);
  if (decoder.held() != 0 || decoder.deadline()) fail("bytes left after the wait", size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint32_t seed = data[0];
  const std::uint8_t* bytes = data + 1;
  const std::size_t count = size - 1;

  std::vector<Keystroke> whole;
  KeyDecoder at_once;
  at_once.feed(bytes, count, 0, whole);
  check_held(at_once, size);
  finish(at_once, 0, whole, size);

  std::vector<Keystroke> single;
  KeyDecoder byte_by_byte;
  for (std::size_t pos = 0; pos < count; ++pos) {
    byte_by_byte.feed(bytes + pos, 1, 0, single);
    check_held(byte_by_byte, size);
  }
  finish(byte_by_byte, 0, single, size);

  std::vector<Keystroke> chunked;
  KeyDecoder in_chunks;
  Milliseconds now = 1000;
  for (std::size_t pos = 0; pos < count;) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t chunk = 1 + (seed >> 16) % 8;
    const std::size_t n = chunk < count - pos ? chunk : count - pos;
    in_chunks.feed(bytes + pos, n, now, chunked);
    check_held(in_chunks, size);
    now += static_cast<Milliseconds>((seed >> 8) % KeyDecoder::default_escape_wait);
    pos += n;
  }
  finish(in_chunks, now, chunked, size);

  if (whole != single) fail("bytes one by one give other keystrokes than the whole", size);
  if (whole != chunked) fail("chunks give other keystrokes than the whole", size);
  return 0;
}
