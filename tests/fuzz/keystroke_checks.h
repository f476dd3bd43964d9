// What every keystroke a key translation gives must satisfy, whatever the event it came from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/pc_keys.h"
#include "platform/platform.h"

namespace fuzz {

[[noreturn]] inline void fail(const char* fuzzer, const char* what) {
  std::fprintf(stderr, "%s: %s\n", fuzzer, what);
  std::abort();
}

// The scan codes the separate cursor block reports with character code 0xE0: the keys alone and
// with Ctrl (with Alt they report character code 0).
inline bool grey_cursor_scan(std::uint8_t code) {
  namespace scan = platform::scan;
  switch (code) {
    case scan::home:
    case scan::up:
    case scan::page_up:
    case scan::left:
    case scan::right:
    case scan::end:
    case scan::down:
    case scan::page_down:
    case scan::insert:
    case scan::del:
    case scan::ctrl_home:
    case scan::ctrl_up:
    case scan::ctrl_page_up:
    case scan::ctrl_left:
    case scan::ctrl_right:
    case scan::ctrl_end:
    case scan::ctrl_down:
    case scan::ctrl_page_down:
    case scan::ctrl_insert:
    case scan::ctrl_del:
      return true;
    default:
      return false;
  }
}

// Character code 0xE0 marks a grey cursor key and nothing else: a typed character never takes
// that code.
inline void check_keystroke(const char* fuzzer, const platform::Keystroke& key) {
  if (key.character == 0xE0 && !grey_cursor_scan(key.scan)) {
    fail(fuzzer, "character code 0xE0 on a key that is no grey cursor key");
  }
}

}  // namespace fuzz
