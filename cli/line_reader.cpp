#include "cli/line_reader.h"

namespace cli {

std::optional<InputLine> LineReader::take_line() {
  ++number_;
  std::string text;
  text.swap(pending_);
  if (text.find_first_not_of(" \t") == std::string::npos) return std::nullopt;
  return InputLine{number_, std::move(text)};
}

void LineReader::feed(std::string_view bytes, std::vector<InputLine>& lines) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
      pending_ += bytes;
      return;
    }
    pending_ += bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
    if (std::optional<InputLine> line = take_line()) lines.push_back(std::move(*line));
  }
}

std::optional<InputLine> LineReader::finish() {
  if (pending_.empty()) return std::nullopt;
  if (pending_.back() == '\r') pending_.pop_back();  // a CR LF end cut short
  return take_line();
}

}  // namespace cli
