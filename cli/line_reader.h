// The readings of standard input as lines: fed the bytes as they arrive, it hands out each line
// as soon as its end has come.
//
// A line ends with LF; a CR directly before the LF belongs to the line end (CR LF lines). The
// bytes after the last LF are a last line too, once the input has ended (a CR at its end is then
// dropped as well). Lines that are empty or hold only blanks and tabs are skipped, but counted,
// so that a line number names the line as an editor shows it. Every other byte, NUL included,
// stays in the line.
//
//   feed("100\r\n\n  \n2") -> {1, "100"};  finish() -> {4, "2"}
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct InputLine {
  std::size_t number = 0;  // 1 for the first line of the input
  std::string text;        // without its line end
};

class LineReader {
 public:
  // Appends the lines that `bytes` completes, in order, to `lines`.
  void feed(std::string_view bytes, std::vector<InputLine>& lines);

  // The input has ended: the last line when it had no end and is not blank.
  std::optional<InputLine> finish();

 private:
  // Hands out the line collected so far unless it is blank, and starts the next one.
  std::optional<InputLine> take_line();

  std::string pending_;     // the bytes of the line not yet ended
  std::size_t number_ = 0;  // lines ended so far
};

}  // namespace cli
