// The readings of standard input as lines: fed the bytes as they arrive, it hands out each line
// as soon as its end has come.
//
// A line ends with LF; a CR directly before the LF belongs to the line end (CR LF lines). The
// bytes after the last LF are a last line too, once the input has ended (a CR at its end is then
// dropped as well). Lines that are empty or hold only blanks and tabs are skipped, but counted,
// so that a line number names the line as an editor shows it. Every other byte, NUL included,
// stays in the line.
//
// A reading is never long, but the input may be anything, a line without end included (a file
// of zero bytes, say): of a line longer than longest_reading only its start is kept, and the rest
// is read and counted without being kept, so the reader holds a few hundred bytes whatever comes.
//
//   feed("100\r\n\n  \n2") -> {1, "100"};  finish() -> {4, "2"}
//   feed(<a million "7">"\n") -> {1, <255 "7">, too_long}
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct InputLine {
  std::size_t number = 0;  // 1 for the first line of the input
  std::string text;        // without its line end; of a line that is too long its start only,
                           // longest_reading bytes
  bool too_long = false;   // the line had more than longest_reading bytes
};

class LineReader {
 public:
  // Appends the lines that `bytes` completes, in order, to `lines`.
  void feed(std::string_view bytes, std::vector<InputLine>& lines);

  // The input has ended: the last line when it had no end and is not blank.
  std::optional<InputLine> finish();

 private:
  // One byte of the line, kept while the line is short enough.
  void add(char byte);

  // Hands out the line collected so far unless it is blank, and starts the next one.
  std::optional<InputLine> take_line();

  std::string kept_;        // the start of the line not yet ended, at most longest_reading bytes
  std::size_t length_ = 0;  // its bytes so far, also those not kept; a CR held back not counted
  bool blank_ = true;       // it holds nothing but blanks and tabs so far
  bool held_cr_ = false;    // its last byte is a CR, held back: it ends the line if LF follows
  std::size_t number_ = 0;  // lines ended so far
};

}  // namespace cli
