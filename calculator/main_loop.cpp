#include "calculator/main_loop.h"

#include <array>

#include "calculator/tape_model.h"
#include "console/line_editor.h"
#include "console/print_items.h"
#include "console/program.h"
#include "console/text_screen.h"

namespace calculator {

namespace {

using console::Ending;
using console::Text;

// The calculator's texts, in code page 437.
constexpr Text banner = "Spulenlaufanzeiger V1.1";
constexpr Text prompt = "Z\x84hlwerkstand eingeben: (0 = Ende) ";  // ends with its own blank
constexpr Text reading_label = "Z\x84hlwerkstand:";
constexpr Text header = "Laufzeit       Restzeit                          ";
constexpr Text rest_picture = "     ####.# min";
constexpr Text footnote = "L-960 ist eine Betakassette mit E-300 Band bef\x81llt.";

// The picture of each cassette row: its label, the field for the minutes run, " min".
constexpr std::array<Text, 7> row_pictures = {
    "L-125####.# min",  // L-125
    "L-250####.# min",  // L-250
    "L-370####.# min",  // L-370
    "L-500####.# min",  // L-500
    "L-750####.# min",  // L-750
    "L-830####.# min",  // L-830
    "L-960####.# min",  // L-960
};
static_assert(row_pictures.size() == cassette_rows.size());

static_assert(prompt.size() == 35 && header.size() == 49 && footnote.size() == 51);

void blank_line() { console::print_text("", Ending::end_line); }

// The result page for one counter reading, below a cleared screen.
void write_page(float reading, float scaled) {
  console::clear_screen();
  console::print_text(reading_label, Ending::stay);
  console::print_number(reading, Ending::end_line);

  console::set_color(0, 7);  // the header: black on light grey
  console::print_tab(8);
  console::print_text("", Ending::stay);
  console::print_text(header, Ending::end_line);
  console::set_color(7, 0);

  for (const WindingGroup& group : winding_groups) {
    if (!group_shown(group, reading)) continue;
    const float wound = wind_group(group, scaled);
    for (std::size_t row = 0; row < cassette_rows.size(); ++row) {
      const CassetteRow& cassette = cassette_rows[row];
      if (cassette.group != group.number || !row_shown(cassette, reading)) continue;
      console::set_picture(row_pictures[row]);
      console::print_number(minutes_run(wound), Ending::stay);
      console::finish_statement();
      console::set_picture(rest_picture);
      console::print_number(minutes_remaining(cassette.capacity, wound), Ending::end_line);
      blank_line();
    }
  }

  blank_line();
  console::print_text(footnote, Ending::end_line);
  blank_line();
  blank_line();
  blank_line();
}

}  // namespace

void run_calculator() {
  console::clear_screen();
  console::print_text(banner, Ending::end_line);
  blank_line();
  for (;;) {
    const float reading = console::input_number(prompt);
    console::finish_statement();
    if (reading == 0.0f) console::end_program();  // -0 included
    // Scaled before the screen is cleared, so that an overflow is reported below the prompt.
    const float scaled = scale_reading(reading);
    write_page(reading, scaled);
  }
}

}  // namespace calculator
