// The page in the browser: the operations of platform::Page carried out by the page's script
// (web/page.js), which the program finds as `Module.page` when it starts.
//
// Built only for the browser (Emscripten). The waits return to the browser's event loop and come
// back when their promise settles, through the compiler's asynchronous-call transformation of the
// program's stack.
#pragma once

#include "platform/web/page.h"

namespace platform {

class BrowserPage final : public Page {
 public:
  void load_palette(const std::uint32_t* colours, int count) override;
  void draw_row(int row, const PageCell* cells, int count) override;
  void show_cursor(int row, int column, CursorLines lines, bool visible) override;
  void bell() override;
  std::optional<KeyEvent> take_key_event() override;
  void wait_for_key_event() override;
  void sleep(int milliseconds) override;
  void end_run(std::string_view notice) override;
};

}  // namespace platform
