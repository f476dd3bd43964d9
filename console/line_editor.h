// Keyboard input: the line editor and the reading of a number.
//
// read_line edits one input line on the text screen, starting at the print position, with the PC
// key set (console/key_table). input_number writes a prompt, reads a line and converts it, and asks
// again with the correction notice (message_correct_input) until the line holds exactly one
// usable number.
//
// The cells of the line. Index 0 of the line is shown in the cell at which read_line began; index
// i in the i-th cell after it, row by row with W cells to a row, so a long line wraps onto the
// following rows and scrolls the text window when it grows past its bottom. While the editor
// waits for a key the print position shows the cell of the cursor index, and the cursor is shown
// there (in the insert shape while insert mode is on); at every other time it is hidden.
//
// Typed characters gather in a pending run of up to 16 characters while further keystrokes are
// already waiting, and go into the line as one block: when no keystroke waits, when the run is
// full, or before any key that is no character. A block that would make the line longer than 255
// bytes is refused whole with a beep.
//
// With standard input not the console the bytes of standard input are the keystrokes, read one
// at a time and decoded as character codes (a carriage return accepts, a line feed does nothing);
// the pending run then goes into the line only when it is full or before an editing code. Before
// a byte that has not arrived yet is waited for, the display and the collected standard output
// are brought up to date (a process that feeds the input may wait for them). The end of the
// input raises runtime error 62. A line from which any character was refused for the
// 255-byte limit is marked `limit_refused`: its block-wise refusal has cut characters out of the
// middle of it, so input_number does not convert it and asks again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/text_screen.h"

namespace console {

// The longest input line, in bytes.
inline constexpr std::size_t max_line_length = 255;

// An accepted input line: 0 to 255 bytes of code page 437, followed by a zero byte.
struct InputLine {
  std::array<char, max_line_length + 1> bytes{};  // the line and its zero byte
  std::size_t length = 0;                         // bytes in the line, 0..255
  bool limit_refused = false;  // a character of the line was refused for the 255-byte limit

  Text text() const { return Text(bytes.data(), length); }
};

// Edits one line from the print position on and returns it when Enter is pressed (a carriage
// return read from a redirected standard input). The print position then stays at the cell where
// the cursor stood; echo mode is off and the cursor hidden. The break keys (Ctrl+C, Ctrl+Break)
// bring the display to the end of the line and end the program through interrupt_program, so
// read_line does not return on them. The end of a redirected standard input raises runtime
// error 62 after the display is brought to the end of the line.
InputLine read_line();

// Writes `prompt` (unchanged, no fit rule), reads a line and converts it with parse_number under
// the input error trap, asking again until the line is exactly one number:
//   "100"   -> 100
//   ""      -> 0
//   "1,5"   -> blank row, the correction notice, the prompt again
//   "1E39"  -> blank row, the text of error 6, the correction notice, the prompt again
// On return the print position is column 1 of the row below the row of the cursor at Enter.
float input_number(Text prompt);

}  // namespace console
