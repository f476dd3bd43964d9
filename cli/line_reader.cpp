#include "cli/line_reader.h"

#include "cli/reading.h"

namespace cli {

void LineReader::add(char byte) {
  if (length_ < longest_reading) kept_ += byte;
  ++length_;
  if (byte != ' ' && byte != '\t') blank_ = false;
}

std::optional<InputLine> LineReader::take_line() {
  ++number_;
  std::optional<InputLine> line;
  if (!blank_) line = InputLine{number_, std::move(kept_), length_ > longest_reading};
  kept_.clear();
  length_ = 0;
  blank_ = true;
  held_cr_ = false;
  return line;
}

void LineReader::feed(std::string_view bytes, std::vector<InputLine>& lines) {
  for (const char byte : bytes) {
    if (byte == '\n') {
      if (std::optional<InputLine> line = take_line()) lines.push_back(std::move(*line));
      continue;
    }
    if (held_cr_) add('\r');  // a CR inside the line
    held_cr_ = byte == '\r';
    if (!held_cr_) add(byte);
  }
}

std::optional<InputLine> LineReader::finish() {
  if (length_ == 0 && !held_cr_) return std::nullopt;
  return take_line();  // a CR held back at the end belonged to a CR LF end cut short
}

}  // namespace cli
