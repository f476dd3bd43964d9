// The answers of the searches (where to stop, where a time is left, spans, fits) and of the
// calibration, in the three output formats, built from the same figure texts as the readings
// (output_format.h).
//
// An answer is a small table. Its question (the time looked for, the readings of a span, the
// ratio found) is a list of head values; its lines are one per cassette, or per measured point.
// As text the question is the headline, written by the mode in words, the lines a table whose
// columns are as wide as their widest cell (the writer measures every line of the answer when it
// is made, so that each line can go out as it is added, between the error lines of the cassettes
// that failed), and notes may follow after a blank line:
//
//   Laufzeit mindestens 90 min:
//          Zählwerkstand  Laufzeit   Restzeit
//   L-750            707  90.1 min  104.9 min
//
// (at most 80 columns for every figure of the model's tape speeds, with --hm and the remark
// "Bandende überschritten" too).
//
// CSV (RFC 4180) repeats the head values at the start of every record:
//   Laufzeit gesucht (min),Kassette,Zählwerkstand,Laufzeit (min),Restzeit (min),Bandende ...
//   90,L-750,707,90.1,104.9,0
// JSON is one object, the head values as its fields and the lines as an array:
//   {"minutes_wanted": 90, "cassettes": [
//     {"cassette": "L-750", "reading": 707, "minutes_run": 90.1, ...}
//   ]}
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/fields.h"
#include "cli/output_format.h"

namespace cli {

struct AnswerLayout {
  std::vector<std::string> headline;  // text: the lines before the table
  std::vector<Field> head;            // the question: CSV's first fields, JSON's fields
  std::vector<Value> head_values;     // one per head field
  std::string_view lines_name;        // JSON: the name of the array of lines ("cassettes")
  std::vector<Field> columns;         // the fields of every line
  std::vector<std::string> notes;     // text: lines after the table, behind a blank line
};

// One line of an answer: a value per column of its layout.
struct AnswerLine {
  std::span<const Value> values;
};

using AnswerWriter = RecordWriter<AnswerLine>;

// A writer of one answer whose `lines` are then added, each once, in order (text measures its
// columns on them). Text writes nothing at all for an answer without lines (every cassette
// failed); CSV then writes its header, JSON the question with an empty array.
// CSV's records and JSON's object end their own fields with the tail's.
std::unique_ptr<AnswerWriter> make_answer_writer(const OutputOptions& options, AnswerLayout layout,
                                                 std::span<const std::vector<Value>> lines,
                                                 const RecordTail& tail = {});

}  // namespace cli
