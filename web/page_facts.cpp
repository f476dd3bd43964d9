// The facts of the program that the page's files need before the program is loaded, written as
// JSON at build time for web/build_page.mjs: the screen's size (the page lays it out from the
// first paint), the 16 colours of the PC text display (the screen's black behind the loading
// text and in the manifest, the colours until the program loads its palette), and the packed
// modifier flags of a key event under the names of the KeyboardEvent's properties (the page packs
// them, platform::key_event unpacks them).
//
// Built with Emscripten for Node.js, which the web build has at hand anyway:
//   node page_facts.js > page_facts.json
#include <cstdio>

#include "platform/vga_colours.h"
#include "platform/web/display.h"
#include "platform/web/keys.h"

namespace {

struct Modifier {
  const char* property;  // of the KeyboardEvent; "altGraph" is getModifierState("AltGraph")
  platform::ModifierFlag flag;
};

constexpr Modifier modifiers[] = {
    {"shiftKey", platform::shift_flag},      // Shift
    {"ctrlKey", platform::ctrl_flag},        // Ctrl
    {"altKey", platform::alt_flag},          // Alt
    {"altGraph", platform::alt_graph_flag},  // AltGr
    {"metaKey", platform::meta_flag},        // the system's key
};

}  // namespace

int main() {
  std::printf("{\"columns\": %d, \"rows\": %d,\n \"palette\": [", platform::WebDisplay::width,
              platform::WebDisplay::height);
  const char* separator = "";
  for (const platform::Rgb colour : platform::vga_colour) {
    std::printf("%s\"#%02x%02x%02x\"", separator, colour.red, colour.green, colour.blue);
    separator = ", ";
  }
  std::printf("],\n \"modifiers\": {");
  separator = "";
  for (const Modifier& modifier : modifiers) {
    std::printf("%s\"%s\": %u", separator, modifier.property, static_cast<unsigned>(modifier.flag));
    separator = ", ";
  }
  std::printf("}}\n");
}
