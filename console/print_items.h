// The print items: texts and numbers written as the items of an output statement.
//
// An output statement is a run of items (a text, a free-format number, a number laid out by a
// picture), each followed by one of two endings: stay on the line, or end the line. It is open
// from its first item until an item that ends the line, or until finish_statement. This module
// places the items with the text screen's primitives (the fit rule, write_text, new_line) and
// lays numbers out with number output's pure formatting; it owns the picture state.
//
// A text item and a free-format number are placed by the fit rule; the item of a number is its
// text and one trailing blank. A number under a picture is written without the fit rule:
// set_picture("L-125####.# min") makes the picture active; the next number item writes the
// literal characters before the numeric field, the field, and the literal characters behind it.
// Every item that ends the line, and finish_statement, forgets the picture.
//
// Nothing is allocated per item; set_picture keeps its copy of the picture in a fixed buffer of
// max_picture_length bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/text_screen.h"

namespace console {

enum class Ending {
  stay,      // the print position stays directly behind the item; the statement stays open
  end_line,  // new_line follows and the statement ends
};

// Writes one text item where the fit rule puts it, then its ending. Raises runtime error 13 while
// a number picture is active.
void print_text(Text text, Ending ending);

// Writes one number item with its ending: in free format (the text and a blank, placed by the fit
// rule) or, while a picture is active, by the picture (no fit rule). Ending the line writes the
// line end and drops the picture. A picture without a numeric field, or whose field is longer
// than max_field_length, raises runtime error 5 after the literal characters scanned so far have
// been written.
void print_number(float value, Ending ending);

// Moves the output column to ((n - 1) mod W) + 1 by writing spaces, with a line end first when
// that column lies behind it; n below 1 counts as 1. print_tab(8) at column 1 writes 7 spaces.
void print_tab(std::int16_t n);

// Ends an output statement whose last item stayed on the line: forgets the statement's picture,
// writes nothing, keeps the print position.
void finish_statement();

// --- The picture state ---------------------------------------------------------------------

// Pictures are short constant texts (15 bytes in the calculator); set_picture keeps its copy in a
// fixed buffer of this many bytes. A longer picture raises runtime error 5.
inline constexpr std::size_t max_picture_length = 255;

// Keeps a copy of `picture` and makes it active, with the scan at its start and no field
// pending. Writes nothing.
void set_picture(Text picture);

// Makes the picture inactive. Writes nothing. At program start no picture is active.
void drop_picture();

// Whether number items are laid out by a picture.
bool picture_active();

// Scans the active picture from the scan position: every literal character goes to the screen
// through write_text; the scan stops behind the first numeric field, which becomes the pending
// field, or at the end of the picture, where the scan position returns to the start and no field
// is pending.
void scan_picture();

// Puts the picture state back to its state at program start, for tests.
void reset_print_items_for_test();

}  // namespace console
