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

// A key event of the page: the oldest queued one, taken (`asked` 0), or the one the page asks
// about at a keydown (`asked` 1, Module.page.askedKeyEvent). Its code and key go into the buffers
// (UTF-8, cut to the size given, with a terminating zero), and its modifiers, which the page packed
// as ModifierFlag flags, are returned; -1 when none is queued.
EM_JS(int, page_key_event, (int asked, char* code, int code_size, char* key, int key_size), {
  const event = asked ? Module.page.askedKeyEvent : Module.page.takeKeyEvent();
  if (!event) return -1;
  stringToUTF8(event.code, code, code_size);
  stringToUTF8(event.key, key, key_size);
  return event.flags;
});

EM_ASYNC_JS(void, page_wait_for_key_event, (), { await Module.page.nextKeyEvent(); });

EM_ASYNC_JS(void, page_sleep, (int milliseconds), { await Module.page.sleep(milliseconds); });

EM_ASYNC_JS(void, page_end_run, (const char* notice, int length), {
  await Module.page.endRun(UTF8ToString(notice, length));
});
// clang-format on

std::optional<KeyEvent> page_key_event(bool asked) {
  char code[64];  // the longest names ("AudioVolumeMute") fit; a cut one matches no key
  char key[64];
  const int flags = page_key_event(asked ? 1 : 0, code, sizeof code, key, sizeof key);
  if (flags < 0) return std::nullopt;
  return key_event(code, key, static_cast<unsigned>(flags));
}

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

std::optional<KeyEvent> BrowserPage::take_key_event() { return page_key_event(false); }

void BrowserPage::wait_for_key_event() { page_wait_for_key_event(); }

void BrowserPage::sleep(int milliseconds) { page_sleep(milliseconds); }

void BrowserPage::end_run(std::string_view notice) {
  const std::string text(notice);
  page_end_run(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace platform

// Asked by the page at each keydown, while the program waits: whether the key event in
// Module.page.askedKeyEvent is the program's (1) or the browser keeps it (0), as
// platform::program_takes decides. It runs while the program's stack is set aside and waits for
// nothing itself, which is what the asynchronous-call transformation allows; the strings come
// through the program's own buffers, since the runtime's string calls would wait for the program.
extern "C" EMSCRIPTEN_KEEPALIVE int page_program_takes_key() {
  const std::optional<platform::KeyEvent> event = platform::page_key_event(true);
  return event && platform::program_takes(*event) ? 1 : 0;
}
