// The recorder in effect: the ratio K and the tape speed that a command-line run computes with,
// each with where it comes from (built in, the settings file, an option), said aloud so that
// figures that differ from the screen's never look like the screen's without saying why.
//
// Text: a line above the answer, only when K or the speed is not the built-in one; each value
// that is not built in is followed by its source, once for both when they share it:
//   eigenes Gerät: K = 1.0606 (aus /home/a/.config/spulenlauf/spulenlauf.conf), Tempo pal
//   eigenes Gerät: K = 1.0606, Tempo beta2 (aus /home/a/.config/spulenlauf/spulenlauf.conf)
//   eigenes Gerät: K = 1.2 (Option), Tempo beta2 (aus /home/a/.config/spulenlauf/spulenlauf.conf)
// CSV and JSON: four fields of every record, always present (recorder_fields):
//   K des Geräts,Quelle von K,Tempo des Geräts,Quelle des Tempos   1.1,eingebaut,pal,eingebaut
//   "deck_ratio": 1.1, "deck_ratio_source": "eingebaut", "deck_speed": "pal", ...
// --settings: the settings file, whether it exists, and every value with its source
// (settings_report).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/fields.h"
#include "cli/output_format.h"
#include "cli/recorder_values.h"

namespace cli {

// Where a value in effect comes from.
enum class SettingSource : std::uint8_t {
  built_in,       // the model's own
  settings_file,  // the settings file
  option,         // --ratio or --speed
};

// The settings file as a run sees it.
struct SettingsFileState {
  std::optional<std::string> path;  // as the messages show it; none: no place for it
  std::string unplaced;             // without a path: why
  bool exists = false;              // the file is there (and was read)
};

struct RecorderInEffect {
  float ratio;  // turns per counter unit
  SettingSource ratio_source;
  Speed speed;
  SettingSource speed_source;
  SettingsFileState file;
};

// The values in effect: the options' over the file's over the built-in ones.
RecorderInEffect recorder_in_effect(const Settings& from_file, const Settings& options,
                                    SettingsFileState file);

// Whether K or the speed is not the built-in one (whatever says so); the speed alone.
bool is_own_recorder(const RecorderInEffect& recorder);
bool is_own_speed(const RecorderInEffect& recorder);

// The text's line above an answer, without its line end; `speed_only` for the calibration, which
// finds K rather than using it: "eigenes Gerät: Tempo beta2 (Option)".
std::string recorder_line(const RecorderInEffect& recorder, bool speed_only = false);

// The fields of every CSV record and JSON object, and their values.
std::span<const Field> recorder_fields();
std::vector<Value> recorder_values(const RecorderInEffect& recorder);

// --settings in a format: the file's path and whether it exists, then each value in effect with
// its source.
//   Einstellungsdatei: /home/a/.config/spulenlauf/spulenlauf.conf (vorhanden)
//   K = 1.0606 (aus der Einstellungsdatei)
//   Tempo = pal (eingebaut)
std::string settings_report(const RecorderInEffect& recorder, const OutputOptions& options);

}  // namespace cli
