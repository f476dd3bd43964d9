// Arbitrary bytes as standard input, fed to the line reader in pieces whose sizes the first bytes
// choose. Checks, beside no crash and no sanitizer report: the lines handed out are those of a
// plain reference reading of the whole input at once (lines end with LF, a CR before it or at the
// very end belongs to the end, blank lines are counted but skipped, a line over 255 bytes is cut
// to its start and marked), whatever the pieces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/line_reader.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

constexpr const char* harness = "line_reader_fuzz";
constexpr std::size_t longest = 255;

std::vector<cli::InputLine> reference_lines(std::string_view input) {
  std::vector<cli::InputLine> lines;
  std::size_t number = 0;
  for (std::size_t start = 0; start < input.size();) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    std::string_view line = input.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    cli::InputLine kept;
    kept.number = number;
    kept.too_long = line.size() > longest;
    kept.text = std::string(line.substr(0, longest));
    lines.push_back(std::move(kept));
  }
  return lines;
}

bool same(const std::vector<cli::InputLine>& a, const std::vector<cli::InputLine>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].number != b[i].number || a[i].text != b[i].text || a[i].too_long != b[i].too_long) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t first_piece = data[0];
  const std::size_t piece = std::size_t{data[1]} % 64 + 1;
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  cli::LineReader reader;
  std::vector<cli::InputLine> lines;
  std::size_t at = std::min(first_piece, input.size());
  reader.feed(input.substr(0, at), lines);
  while (at < input.size()) {
    const std::size_t length = std::min(piece, input.size() - at);
    reader.feed(input.substr(at, length), lines);
    at += length;
  }
  if (std::optional<cli::InputLine> last = reader.finish()) lines.push_back(std::move(*last));
  if (!same(lines, reference_lines(input))) {
    fuzz::fail(harness, "lines other than the reference's", input);
  }
  return 0;
}
