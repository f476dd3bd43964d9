#include "platform/web/browser_page.h"

#include <emscripten.h>

#include <string>

namespace platform {

namespace {

// clang-format off
EM_JS(void, page_load_palette, (const std::uint32_t* colours, int count), {
  Module.page.loadPalette(Array.from(HEAPU32.subarray(colours >> 2, (colours >> 2) + count)));
});

EM_JS(void, page_draw_row, (int row, const PageCell* cells, int count), {
  Module.page.drawRow(row, HEAPU32.subarray(cells >> 2, (cells >> 2) + count));
});

EM_JS(void, page_show_cursor, (int row, int column, int start, int end, int visible), {
  Module.page.showCursor(row, column, start, end, visible != 0);
});

EM_JS(void, page_bell, (), { Module.page.bell(); });

// Takes the oldest queued key event: its code and key into the buffers (UTF-8, cut to the size
// given, with a terminating zero), and its modifiers as ModifierFlag flags; -1 when none is queued.
EM_JS(int, page_take_key_event, (char* code, int code_size, char* key, int key_size), {
  const event = Module.page.takeKeyEvent();
  if (!event) return -1;
  stringToUTF8(event.code, code, code_size);
  stringToUTF8(event.key, key, key_size);
  return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
         (event.altGraph ? 8 : 0) | (event.metaKey ? 16 : 0);
});

EM_ASYNC_JS(void, page_wait_for_key_event, (), { await Module.page.nextKeyEvent(); });

EM_ASYNC_JS(void, page_sleep, (int milliseconds), { await Module.page.sleep(milliseconds); });

EM_ASYNC_JS(void, page_end_run, (const char* notice, int length), {
  await Module.page.endRun(UTF8ToString(notice, length));
});
// clang-format on

}  // namespace

void BrowserPage::load_palette(const std::uint32_t* colours, int count) {
  page_load_palette(colours, count);
}

void BrowserPage::draw_row(int row, const PageCell* cells, int count) {
  page_draw_row(row, cells, count);
}

void BrowserPage::show_cursor(int row, int column, CursorLines lines, bool visible) {
  page_show_cursor(row, column, lines.start, lines.end, visible ? 1 : 0);
}

void BrowserPage::bell() { page_bell(); }

std::optional<KeyEvent> BrowserPage::take_key_event() {
  char code[64];  // the longest names ("AudioVolumeMute") fit; a cut one matches no key
  char key[64];
  const int flags = page_take_key_event(code, sizeof code, key, sizeof key);
  if (flags < 0) return std::nullopt;
  return key_event(code, key, static_cast<unsigned>(flags));
}

void BrowserPage::wait_for_key_event() { page_wait_for_key_event(); }

void BrowserPage::sleep(int milliseconds) { page_sleep(milliseconds); }

void BrowserPage::end_run(std::string_view notice) {
  const std::string text(notice);
  page_end_run(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace platform
