/*
 * Turns single values into the figure texts of the output formats, and joins them into CSV records
 * and JSON members. A field's kind decides how its value is read and written; figure_of is the
 * common source of figures, so CSV and JSON start from the same digits. The text output goes
 * through text_figure_of, which shortens some of them. Fields and values are parallel lists
 * matched by position.
 */
#include "cli/fields.h"

#include <cassert>

#include "cli/number_text.h"

namespace cli {

// Decides where the unit appears: after the figure in text, in the heading in CSV.
bool in_minutes(ValueKind kind) {
  return kind == ValueKind::minutes || kind == ValueKind::exact_minutes ||
         kind == ValueKind::difference || kind == ValueKind::fine_minutes ||
         kind == ValueKind::fine_difference;
}

// The bare figure, without unit or quoting. Words and flags have none, so callers must handle
// those kinds first.
std::string figure_of(const Field& field, const Value& value) {
  switch (field.kind) {
    case ValueKind::figure:
      // This kind carries its figure as finished text in `word`, which is passed on unchanged.
      return value.word;
    case ValueKind::reading:
      return reading_text(value.number);
    case ValueKind::minutes:
      return minutes_text(value.number);
    case ValueKind::exact_minutes:
    case ValueKind::difference:
    case ValueKind::fine_minutes:
    case ValueKind::fine_difference:
    case ValueKind::number:
      return number_text(value.number);
    case ValueKind::word:
    case ValueKind::flag:
      break;
  }
  assert(false && "a value without a figure");
  return {};
}

// The fine kinds are cut to the form of ordinary minutes for reading, while CSV and JSON keep
// number_text's digits. exact_minutes is not shortened in text either.
std::string text_figure_of(const Field& field, const Value& value) {
  if (field.kind == ValueKind::fine_minutes || field.kind == ValueKind::fine_difference) {
    return minutes_text(value.number);
  }
  return figure_of(field, value);
}

// The unit is added before csv_field, so any quoting covers the whole heading, as in "Laufzeit
// (min)".
std::string csv_heading(const Field& field, CsvDialect dialect) {
  std::string text(field.heading);
  if (field.unit_in_heading && in_minutes(field.kind)) {
    text += " (" + std::string(texts::minutes) + ")";
  }
  return csv_field(text, dialect);
}

std::string csv_value(const Field& field, const Value& value, CsvDialect dialect) {
  // Tested before the kind, as an absent value has nothing to format. The field stays empty but
  // keeps its separators: 90, absent, 0 gives "90,,0" with a comma.
  if (value.absent) return {};
  switch (field.kind) {
    case ValueKind::word:
      return csv_field(value.word, dialect);
    case ValueKind::flag:
      return value.flag ? "1" : "0";
    default:
      return csv_figure(figure_of(field, value), dialect);
  }
}

// Like csv_value, but an absent value is written as null, so the member is still there.
std::string json_value(const Field& field, const Value& value) {
  if (value.absent) return "null";
  switch (field.kind) {
    case ValueKind::word:
      return json_string(value.word);
    case ValueKind::flag:
      return value.flag ? "true" : "false";
    default:
      return json_number(figure_of(field, value));
  }
}

std::string json_member(const Field& field, const Value& value) {
  return json_string(field.json_name) + ": " + json_value(field, value);
}

// Members without the enclosing braces, which the caller adds; no fields give an empty string.
std::string json_members(std::span<const Field> fields, std::span<const Value> values) {
  assert(fields.size() == values.size());
  std::string members;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) members += ", ";
    members += json_member(fields[i], values[i]);
  }
  return members;
}

// Must go through head, columns and tail in the same order as csv_record, or headings would stand
// over the wrong values.
std::string csv_header(std::span<const Field> head, std::span<const Field> columns,
                       CsvDialect dialect, const RecordTail& tail) {
  std::string record;
  // Shared by all three parts, so an empty head leaves no separator at the start of the record.
  bool first = true;
  for (const std::span<const Field> part : {head, columns, tail.fields}) {
    for (const Field& field : part) {
      if (!first) record += dialect.separator;
      first = false;
      record += csv_heading(field, dialect);
    }
  }
  return record + std::string(csv_record_end);
}

std::string csv_record(std::span<const Field> head, std::span<const Value> head_values,
                       std::span<const Field> columns, std::span<const Value> values,
                       CsvDialect dialect, const RecordTail& tail) {
  assert(head.size() == head_values.size() && columns.size() == values.size());
  assert(tail.fields.size() == tail.values.size());
  std::string record;
  bool first = true;
  const auto add = [&](std::span<const Field> part, std::span<const Value> part_values) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (!first) record += dialect.separator;
      first = false;
      record += csv_value(part[i], part_values[i], dialect);
    }
  };
  add(head, head_values);
  add(columns, values);
  add(tail.fields, tail.values);
  return record + std::string(csv_record_end);
}

// Starts with a comma, so it can only follow a member already written; an empty tail adds nothing,
// not even the comma.
std::string json_tail(const RecordTail& tail) {
  if (tail.fields.empty()) return {};
  return ", " + json_members(tail.fields, tail.values);
}

}  // namespace cli
