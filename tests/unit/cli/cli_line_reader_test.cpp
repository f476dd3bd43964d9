// The lines of standard input: their ends, blank lines, a last line without an end, and bytes
// that arrive in pieces cut anywhere.
#include "cli/line_reader.h"

#include "cli/reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<std::size_t, std::string>>;

// The lines of `input` fed in pieces of `piece` bytes (0: all at once).
Lines lines_of(const std::string& input, std::size_t piece = 0) {
  cli::LineReader reader;
  std::vector<cli::InputLine> lines;
  const std::size_t step = piece == 0 ? std::max<std::size_t>(input.size(), 1) : piece;
  for (std::size_t at = 0; at < input.size(); at += step) {
    reader.feed(std::string_view(input).substr(at, step), lines);
  }
  if (auto last = reader.finish()) lines.push_back(std::move(*last));
  Lines result;
  for (const cli::InputLine& line : lines) result.emplace_back(line.number, line.text);
  return result;
}

TEST(LineReader, line_ends_blank_lines_and_the_last_line) {
  struct Case {
    const char* name;
    std::string input;
    Lines lines;
  };
  // clang-format off
  const Case cases[] = {
      {"LF lines", "100\n235\n", {{1, "100"}, {2, "235"}}},
      {"CR LF lines", "100\r\n235\r\n", {{1, "100"}, {2, "235"}}},
      {"a last line without an end", "100\n235", {{1, "100"}, {2, "235"}}},
      {"a last line with a CR alone", "100\r", {{1, "100"}}},
      {"blank lines skipped but counted", "\n  \n\t\r\n100\n\n", {{4, "100"}}},
      {"nothing", "", {}},
      {"a line end alone", "\n", {}},
      {"only one CR belongs to the end", "1\r\r\n", {{1, "1\r"}}},
      {"a CR inside stays", "1\r2\n", {{1, "1\r2"}}},
      {"a NUL byte stays", std::string("1\0" "2\n", 4), {{1, std::string("1\0" "2", 3)}}},
      {"blanks around a reading stay", " 12 \n", {{1, " 12 "}}},
      {"other bytes stay", "\xFF\x84\n", {{1, "\xFF\x84"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines_of(c.input), c.lines);
    // The same lines whatever pieces the bytes come in; a CR LF cut between two pieces included.
    for (const std::size_t piece : {1u, 2u, 3u}) {
      SCOPED_TRACE(piece);
      EXPECT_EQ(lines_of(c.input, piece), c.lines);
    }
  }
}

// Of a line longer than any reading only its start is kept, however long it is and whatever
// pieces it comes in; the rest of it is read on to its end, so the next line is as it was.
TEST(LineReader, a_long_line_keeps_only_its_start) {
  struct Line {
    std::size_t number;
    std::string text;
    bool too_long;
    bool operator==(const Line&) const = default;
  };
  const std::size_t most = cli::longest_reading;
  const std::string longest(most, '7');
  const std::string huge(3'000'000, '7');
  struct Case {
    const char* name;
    std::string input;
    std::vector<Line> lines;
  };
  // clang-format off
  const Case cases[] = {
      {"the longest reading", longest + "\n", {{1, longest, false}}},
      {"its CR LF end is no part of it", longest + "\r\n", {{1, longest, false}}},
      {"one byte more", longest + "8\n", {{1, longest, true}}},
      {"a CR inside counts", longest + "\r\r\n", {{1, longest, true}}},
      {"megabytes, then a reading", huge + "\r\n100\n", {{1, longest, true}, {2, "100", false}}},
      {"megabytes without an end", "100\n" + huge, {{1, "100", false}, {2, longest, true}}},
      {"megabytes of blanks are a blank line", std::string(3'000'000, ' ') + "\n1\n",
       {{2, "1", false}}},
      {"blanks, then more", std::string(1000, ' ') + "x\n", {{1, std::string(most, ' '), true}}},
      {"NUL bytes", std::string(1000, '\0'), {{1, std::string(most, '\0'), true}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t piece : {0u, 1u, 7u, 4096u}) {
      SCOPED_TRACE(piece);
      cli::LineReader reader;
      std::vector<cli::InputLine> lines;
      const std::size_t step = piece == 0 ? c.input.size() : piece;
      for (std::size_t at = 0; at < c.input.size(); at += step) {
        reader.feed(std::string_view(c.input).substr(at, step), lines);
      }
      if (auto last = reader.finish()) lines.push_back(std::move(*last));
      std::vector<Line> got;
      for (const cli::InputLine& line : lines) {
        got.push_back({line.number, line.text, line.too_long});
      }
      EXPECT_TRUE(got == c.lines);
      EXPECT_EQ(got.size(), c.lines.size());
    }
  }
}

// A line is handed out as soon as its end has come, before any later byte: what a program at
// the other end of a pipe needs to get each answer before it writes the next reading.
TEST(LineReader, each_line_as_soon_as_it_ends) {
  cli::LineReader reader;
  std::vector<cli::InputLine> lines;
  reader.feed("10", lines);
  EXPECT_TRUE(lines.empty());
  reader.feed("0\r", lines);
  EXPECT_TRUE(lines.empty());
  reader.feed("\n2", lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "100");
  reader.feed("35\n", lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "235");
  EXPECT_FALSE(reader.finish().has_value());
}

}  // namespace
