#include "cli/recorder.h"

#include <cassert>

#include "calculator/tape_model.h"
#include "cli/number_text.h"
#include "cli/printable.h"
#include "cli/texts.h"

namespace cli {

namespace {

constexpr float built_in_ratio = calculator::reading_factor;

// The sources' words, in the CSV and JSON fields and in --settings.
struct SourceWords {
  std::string_view field;   // the value of a source field
  std::string_view report;  // behind a value of --settings
};
constexpr SourceWords source_words[] = {
    {"eingebaut", "eingebaut"},                          // built_in
    {"Einstellungsdatei", "aus der Einstellungsdatei"},  // settings_file
    {"Option", "Option"},                                // option
};

const SourceWords& words_of(SettingSource source) {
  return source_words[static_cast<std::size_t>(source)];
}

// clang-format off
constexpr Field fields_of_recorder[] = {
    {"K des Geräts", "deck_ratio", ValueKind::number},
    {"Quelle von K", "deck_ratio_source", ValueKind::word},
    {"Tempo des Geräts", "deck_speed", ValueKind::word},
    {"Quelle des Tempos", "deck_speed_source", ValueKind::word},
};
// clang-format on

// "pal", "19.05 mm/s".
std::string speed_words(const Speed& speed) {
  return speed.name.empty() ? speed_text(speed) + " mm/s" : speed_text(speed);
}

// Behind a value of the line: where it comes from, if not built in.
std::string source_words_for_line(SettingSource source, const SettingsFileState& file) {
  switch (source) {
    case SettingSource::built_in:
      break;
    case SettingSource::settings_file:
      return "aus " + printable(*file.path);
    case SettingSource::option:
      return "Option";
  }
  return {};
}

}  // namespace

RecorderInEffect recorder_in_effect(const Settings& from_file, const Settings& options,
                                    SettingsFileState file) {
  const auto source = [](const auto& option, const auto& in_file) {
    return option    ? SettingSource::option
           : in_file ? SettingSource::settings_file
                     : SettingSource::built_in;
  };
  const Settings in_effect = overlay(from_file, options);
  return RecorderInEffect{in_effect.ratio.value_or(built_in_ratio),
                          source(options.ratio, from_file.ratio),
                          in_effect.speed.value_or(default_speed()),
                          source(options.speed, from_file.speed), std::move(file)};
}

bool is_own_recorder(const RecorderInEffect& recorder) {
  return recorder.ratio != built_in_ratio || is_own_speed(recorder);
}

bool is_own_speed(const RecorderInEffect& recorder) { return recorder.speed != default_speed(); }

std::string recorder_line(const RecorderInEffect& recorder, bool speed_only) {
  const SettingsFileState& file = recorder.file;
  // A built-in value is named without its source; the source of the others stands behind
  // them, once behind both when they share it.
  const auto with_source = [&](std::string value, SettingSource source) {
    if (source == SettingSource::built_in) return value;
    return value + " (" + source_words_for_line(source, file) + ")";
  };
  const std::string ratio = "K = " + number_text(recorder.ratio);
  const std::string speed = "Tempo " + speed_words(recorder.speed);
  std::string line = "eigenes Gerät: ";
  if (speed_only) return line + with_source(speed, recorder.speed_source);
  if (recorder.ratio_source == recorder.speed_source) {
    return line + with_source(ratio + ", " + speed, recorder.ratio_source);
  }
  return line + with_source(ratio, recorder.ratio_source) + ", " +
         with_source(speed, recorder.speed_source);
}

std::span<const Field> recorder_fields() { return fields_of_recorder; }

std::vector<Value> recorder_values(const RecorderInEffect& recorder) {
  return {Value::of_number(recorder.ratio), Value::of_word(words_of(recorder.ratio_source).field),
          Value::of_word(speed_text(recorder.speed)),
          Value::of_word(words_of(recorder.speed_source).field)};
}

std::string settings_report(const RecorderInEffect& recorder, const OutputOptions& options) {
  constexpr Field file_field{"Einstellungsdatei", "settings_file", ValueKind::word};
  constexpr Field exists_field{"vorhanden", "exists", ValueKind::flag};
  const SettingsFileState& file = recorder.file;
  const Field head[] = {file_field, exists_field};
  const Value head_values[] = {Value::of_word(file.path.value_or("")), Value::of_flag(file.exists)};
  const std::vector<Value> values = recorder_values(recorder);
  switch (options.format) {
    case Format::csv:
      return csv_header(head, recorder_fields(), options.csv) +
             csv_record(head, head_values, recorder_fields(), values, options.csv);
    case Format::json:
      return "{" + json_members(head, head_values) + ", " +
             json_members(recorder_fields(), values) + "}\n";
    case Format::text:
    case Format::svg:
      break;
  }
  std::string text = std::string(file_field.heading) + ": ";
  if (file.path) {
    text += printable(*file.path) + (file.exists ? " (vorhanden)" : " (nicht vorhanden)");
  } else {
    text += "keine (" + file.unplaced + ")";
  }
  text += "\n";
  text += "K = " + number_text(recorder.ratio) + " (" +
          std::string(words_of(recorder.ratio_source).report) + ")\n";
  text += "Tempo = " + speed_words(recorder.speed) + " (" +
          std::string(words_of(recorder.speed_source).report) + ")\n";
  return text;
}

}  // namespace cli
