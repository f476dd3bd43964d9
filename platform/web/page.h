// The web page under the browser platform: what the page's script does for the display, the
// keyboard and the operating-system services of the browser (platform/web/display,
// platform/web/keyboard, platform/web/system).
//
// In the browser it is the script of web/page.js, reached through platform/web/browser_page;
// the tests put a page of their own in its place. The operations that wait (for a key event, for
// the pause, for the restart) let the browser run meanwhile: the program's stack is set aside
// until the awaited event comes, so the program's own code stays a plain blocking loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "platform/web/keys.h"

namespace platform {

// One cell as the page draws it, packed into 32 bits: bits 0-7 the attribute, bits 8-15 the code
// page 437 code, bits 16-31 the glyph's Unicode character (every glyph of code page 437 lies in
// the Basic Multilingual Plane). The page's script unpacks the same fields.
using PageCell = std::uint32_t;

PageCell page_cell(Cell cell);

class Page {
 public:
  virtual ~Page() = default;

  // The screen. `load_palette` gives the colours of the colour numbers 0-15, each as 0xRRGGBB.
  // `draw_row` gives all the cells of one row (1-based, `count` cells from column 1); the page
  // shows what changed.
  virtual void load_palette(const std::uint32_t* colours, int count) = 0;
  virtual void draw_row(int row, const PageCell* cells, int count) = 0;
  virtual void show_cursor(int row, int column, CursorLines lines, bool visible) = 0;
  virtual void bell() = 0;

  // The keys: the next key event the page has queued, oldest first, or nothing; and the wait
  // until one is queued. A key event is a keydown the program takes (platform::program_takes),
  // a key button's, or one character or editing key of what an on-screen keyboard typed.
  virtual std::optional<KeyEvent> take_key_event() = 0;
  virtual void wait_for_key_event() = 0;

  // Lets `milliseconds` pass.
  virtual void sleep(int milliseconds) = 0;

  // The end of a run: shows `notice` (UTF-8) beside the screen and waits until the user asks to
  // start again; the key events queued meanwhile are dropped.
  virtual void end_run(std::string_view notice) = 0;
};

}  // namespace platform
