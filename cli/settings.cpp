#include "cli/settings.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "cli/number_text.h"
#include "cli/printable.h"
#include "cli/texts.h"
#include "console/line_editor.h"
#include "platform/files.h"
#include "platform/system_errors.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

// --- Messages ------------------------------------------------------------------------------

[[noreturn]] void fail(std::string message) { throw SettingsError(message); }

[[noreturn]] void fail_line(std::string_view file_name, std::size_t line, std::string_view what) {
  fail(std::string(file_name) + ", Zeile " + std::to_string(line) + ": " + std::string(what));
}

// --- Lines ---------------------------------------------------------------------------------

constexpr std::string_view blanks = " \t";

// The most bytes of a line, its line end not counted: as many as an input line holds. A file of
// settings has short lines, and so every line a save keeps is short too.
constexpr std::size_t longest_line = console::max_line_length;

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// One line of the file: its text without the line end, and the line end it had.
struct FileLine {
  std::string_view text;
  std::string_view end;  // "\n" or "\r\n" (a last line without LF: as if it had one)
};

// The file's lines; a last line without an end counts, and a byte order mark at the start is
// dropped. A save writes each line it keeps with its own line end, so that a line whose text ends
// in a CR keeps it.
std::vector<FileLine> lines_of(std::string_view text) {
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  std::vector<FileLine> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    FileLine line{text.substr(0, end), "\n"};
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.text.ends_with('\r')) {
      line.text.remove_suffix(1);
      line.end = "\r\n";
    }
    lines.push_back(line);
  }
  return lines;
}

enum class Key : std::uint8_t { ratio, speed, count };

struct KeyName {
  Key key;
  std::string_view name;  // as the file writes it
};
constexpr std::array<KeyName, static_cast<std::size_t>(Key::count)> key_names{{
    {Key::ratio, "ratio"},
    {Key::speed, "speed"},
}};

// One line that is a setting.
struct Entry {
  Key key;
  std::string_view value;
  std::size_t line;  // 1-based
};

// The settings lines of a file: all lines checked, the values left as text.
struct Parsed {
  std::vector<FileLine> lines;
  std::array<std::optional<Entry>, static_cast<std::size_t>(Key::count)> entries;
  Settings settings;
};

Parsed parse(std::string_view text, std::string_view file_name) {
  Parsed parsed;
  parsed.lines = lines_of(text);
  for (std::size_t i = 0; i < parsed.lines.size(); ++i) {
    const std::size_t number = i + 1;
    if (parsed.lines[i].text.size() > longest_line) {
      fail_line(file_name, number,
                std::string(texts::too_long) + " (mehr als " + std::to_string(longest_line) + " " +
                    std::string(texts::characters) + ")");
    }
    const std::string_view line = trimmed(parsed.lines[i].text);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    const std::string_view key_text =
        equals == std::string_view::npos ? line : trimmed(line.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : trimmed(line.substr(equals + 1));
    if (equals == std::string_view::npos || key_text.empty() || value.empty()) {
      fail_line(file_name, number,
                quoted_input(line) + " ist keine Einstellung der Form „Schlüssel = Wert“");
    }
    const KeyName* known = nullptr;
    for (const KeyName& key_name : key_names) {
      if (key_name.name == key_text) known = &key_name;
    }
    if (known == nullptr) {
      fail_line(
          file_name, number,
          "unbekannte Einstellung " + quoted_input(key_text) + " (bekannt sind ratio und speed)");
    }
    std::optional<Entry>& entry = parsed.entries[static_cast<std::size_t>(known->key)];
    if (entry) {
      fail_line(file_name, number,
                quoted_input(key_text) + " steht schon in Zeile " + std::to_string(entry->line));
    }
    entry = Entry{known->key, value, number};
    if (known->key == Key::ratio) {
      parsed.settings.ratio = parse_ratio(value);
      if (!parsed.settings.ratio) {
        fail_line(file_name, number,
                  quoted_input(value) + " ist kein Übersetzungsverhältnis (eine Zahl von " +
                      range_text(calculator::ratio_range) + " wie 1.1)");
      }
    } else {
      parsed.settings.speed = parse_speed(value);
      if (!parsed.settings.speed) {
        fail_line(file_name, number,
                  quoted_input(value) +
                      " ist keine Bandgeschwindigkeit (pal, beta1, beta2, beta3 oder " +
                      range_text(calculator::speed_range) + " mm/s)");
      }
    }
  }
  return parsed;
}

// --- Files ---------------------------------------------------------------------------------

// Beyond this a "settings file" is surely something else.
constexpr std::size_t largest_file = 1 << 20;

// The contents of `file`, or std::nullopt when it does not exist.
std::optional<std::string> file_text(const fs::path& file) {
  try {
    return platform::read_file(file, largest_file);
  } catch (const platform::FileError& error) {
    fail(message_path(file) + ": kann nicht gelesen werden (" +
         platform::german_error_text(error.error) + ")");
  }
}

// The file a path names once its symbolic links are followed (at most 40, as the system does).
fs::path link_target(fs::path file) {
  for (int links = 0; links < 40; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(file, error))) return file;
    const fs::path target = fs::read_symlink(file, error);
    if (error) return file;  // then writing the file reports what is wrong
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  fail(message_path(file) + ": kann nicht geschrieben werden (" +
       platform::german_error_text(ELOOP) + ")");
}

constexpr std::string_view new_file_heading =
    "# spulenlauf: Einstellungen der Kommandozeile\n"
    "# ratio: Umdrehungen je Zählwerkseinheit (1.1 ohne Eintrag)\n"
    "# speed: pal, beta1, beta2, beta3 oder mm/s (pal ohne Eintrag)\n";

}  // namespace

std::string shown_path(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string message_path(const fs::path& path) { return printable(shown_path(path)); }

fs::path settings_file_in(const platform::SettingsFolder& place) {
  if (!place.folder) fail(place.unplaced + ": die Einstellungsdatei hat keinen Ort");
  return *place.folder / "spulenlauf" / "spulenlauf.conf";
}

Settings parse_settings(std::string_view text, std::string_view file_name) {
  return parse(text, file_name).settings;
}

Settings read_settings(const fs::path& file) {
  const std::optional<std::string> text = file_text(file);
  if (!text) return Settings{};
  return parse_settings(*text, message_path(file));
}

std::string updated_settings_text(std::string_view old_text, const Settings& changes,
                                  std::string_view file_name) {
  const Parsed parsed = parse(old_text, file_name);
  std::array<std::optional<std::string>, static_cast<std::size_t>(Key::count)> values;
  if (changes.ratio) values[static_cast<std::size_t>(Key::ratio)] = number_text(*changes.ratio);
  if (changes.speed) values[static_cast<std::size_t>(Key::speed)] = speed_text(*changes.speed);
  const auto setting_line = [&](const KeyName& key_name) {
    return std::string(key_name.name) + " = " + *values[static_cast<std::size_t>(key_name.key)];
  };

  std::string text = parsed.lines.empty() ? std::string(new_file_heading) : std::string();
  for (std::size_t i = 0; i < parsed.lines.size(); ++i) {
    std::string line(parsed.lines[i].text);
    for (const KeyName& key_name : key_names) {
      const std::optional<Entry>& entry = parsed.entries[static_cast<std::size_t>(key_name.key)];
      if (entry && entry->line == i + 1 && values[static_cast<std::size_t>(key_name.key)]) {
        line = setting_line(key_name);
      }
    }
    text += line;
    text += parsed.lines[i].end;
  }
  // New lines end as the file's last line does.
  const std::string_view end = parsed.lines.empty() ? "\n" : parsed.lines.back().end;
  for (const KeyName& key_name : key_names) {
    const auto k = static_cast<std::size_t>(key_name.key);
    if (values[k] && !parsed.entries[k]) text += setting_line(key_name) + std::string(end);
  }
  return text;
}

void save_settings(const fs::path& file, const Settings& changes) {
  const fs::path target = link_target(file);
  const fs::path directory = target.parent_path();
  std::error_code error;
  const fs::file_type type = fs::symlink_status(target, error).type();
  // Only a regular file is replaced, or one that is not there yet: never a device node or a FIFO
  // that the settings file's name (or a link it is) stands for. (A folder cannot be read.)
  if (type != fs::file_type::regular && type != fs::file_type::not_found &&
      type != fs::file_type::directory) {
    fail(message_path(target) +
         ": ist keine gewöhnliche Datei und wird nicht ersetzt; nichts "
         "gespeichert");
  }
  if (!directory.empty()) {
    if (target != file) {
      // A link is followed into a folder that is there, and none is made for it.
      if (!fs::is_directory(directory, error)) {
        fail(message_path(target) + ": kann nicht geschrieben werden (das Verzeichnis " +
             message_path(directory) + " fehlt); nichts gespeichert");
      }
    } else {
      try {
        platform::create_folders(directory);
      } catch (const platform::FileError& failure) {
        fail(message_path(directory) + ": Verzeichnis kann nicht angelegt werden (" +
             platform::german_error_text(failure.error) + ")");
      }
    }
  }
  try {
    // The file is read and replaced under its lock, so that the changes of two processes that
    // save at once both stay.
    const platform::FileLock lock(target);
    const std::string text =
        updated_settings_text(file_text(target).value_or(""), changes, message_path(target));
    platform::replace_file(target, text);
  } catch (const platform::FileError& failure) {
    fail(message_path(target) + ": kann nicht geschrieben werden (" +
         platform::german_error_text(failure.error) + "); die Datei ist unverändert");
  }
}

}  // namespace cli
