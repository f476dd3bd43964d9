#include "calculator/main_loop.h"

#include <array>
#include <cstddef>
#include <cstdint>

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

static_assert(prompt.size() == 35 && header.size() == 49 && footnote.size() == 51);

// The picture of each cassette row, in the order of the cassette table: the row's label, the
// field for the minutes run, " min".
// clang-format off
constexpr auto row_pictures = std::to_array<Text>({
    "L-125####.# min",  // L-125
    "L-250####.# min",  // L-250
    "L-370####.# min",  // L-370
    "L-500####.# min",  // L-500
    "L-750####.# min",  // L-750
    "L-830####.# min",  // L-830
    "L-960####.# min",  // L-960
});
// clang-format on

// Row i of the page is the cassette row i: its picture starts with the row's label, and the rest
// of it is the field and the unit of the rest picture, so that both numbers of a row line up.
static_assert(row_pictures.size() == cassette_rows.size());
constexpr bool pictures_fit_rows() {
  for (std::size_t i = 0; i < row_pictures.size(); ++i) {
    const Text label = cassette_rows[i].label;
    if (!row_pictures[i].starts_with(label)) return false;
    if (row_pictures[i].substr(label.size()) != rest_picture.substr(label.size())) return false;
  }
  return true;
}
static_assert(pictures_fit_rows(), "a row picture does not fit its cassette row");

// The header line: black on light grey from column 1 (the blanks of the tab too) to the end of
// the header text, which starts in the tab column so that "Laufzeit" stands above the minutes
// run; the rest of the page is light grey on black, the colours of the cleared screen.
constexpr std::int16_t black = 0;
constexpr std::int16_t light_grey = 7;
constexpr std::int16_t header_column = 8;

void blank_line() { console::print_text("", Ending::end_line); }

// The result page for one counter reading, below a cleared screen.
void write_page(float reading, float scaled) {
  console::clear_screen();
  console::print_text(reading_label, Ending::stay);
  console::print_number(reading, Ending::end_line);

  console::set_color(black, light_grey);
  console::print_tab(header_column);
  console::print_text(header, Ending::end_line);
  console::set_color(light_grey, black);

  for_each_page_row(reading, scaled, [](std::size_t row, float wound) {
    console::set_picture(row_pictures[row]);
    console::print_number(minutes_run(wound), Ending::stay);
    console::finish_statement();
    console::set_picture(rest_picture);
    console::print_number(minutes_remaining(cassette_rows[row].capacity, wound), Ending::end_line);
    blank_line();
  });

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
