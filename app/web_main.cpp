// The process entry in the browser: builds the platform services of the web page and runs the
// calculator, once and again: every end is shown on the page, and the next run starts when the
// user asks for it.
#include <cstdint>
#include <string>

#include "calculator/main_loop.h"
#include "console/messages.h"
#include "console/program.h"
#include "platform/cp437.h"
#include "platform/web/browser_page.h"
#include "platform/web/display.h"
#include "platform/web/keyboard.h"
#include "platform/web/system.h"

namespace {

// A text of the message table in UTF-8, on one line: its line ends become blanks.
std::string page_text(console::Text text) {
  std::string out;
  for (const char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += platform::cp437_utf8(static_cast<std::uint8_t>(c));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// How a run ended, for the line below the screen: "Programm beendet.", "Programm beendet mit
// Laufzeitfehler 6: Überlauf.", "Programm beendet: *Unterbrochen*.", each with the exit code.
std::string end_notice(int exit_code, std::uint16_t error) {
  std::string notice = "Programm beendet";
  const int number = error - console::message_error_base;
  if (number > 0 && number <= 0xFF) {
    notice += " mit Laufzeitfehler " + std::to_string(number) + ": " +
              page_text(console::error_text(static_cast<std::uint8_t>(number)));
  } else if (const auto text = console::message_text(error); error != 0 && text) {
    notice += ": " + page_text(*text);
  }
  return notice + ". Exit-Code " + std::to_string(exit_code) + ".";
}

}  // namespace

int main() {
  platform::BrowserPage page;
  platform::WebDisplay display(page);
  platform::WebKeyboard keyboard(page);
  platform::WebSystem system(page);
  platform::install({&display, &keyboard, &system});
  for (;;) {
    const int code = console::start_program(calculator::run_calculator);
    display.flush();
    system.end_run(end_notice(code, console::current_error()));
    keyboard.discard();
    display.reset();
  }
}
