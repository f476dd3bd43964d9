// The settings file of the command-line modes: one's own recorder (cli/recorder), kept between
// runs; its place, its syntax, reading it and saving it.
//
// Where: spulenlauf/spulenlauf.conf in the user's settings folder, which the system gives
// (platform::user_settings_folder): on POSIX $XDG_CONFIG_HOME, or $HOME/.config when
// XDG_CONFIG_HOME is unset, empty or not an absolute path; on Windows %APPDATA%. Every
// command-line mode reads it and its options override it; the calculator without arguments never
// reads it.
//
// The file is UTF-8 text, one setting per line, blanks allowed around key and value:
//
//   # my recorder, calibrated on 2024-03-01
//   ratio = 1.1035
//   speed = beta2
//
//   ratio  turns of the take-up reel per counter unit: a positive number (default 1.1)
//   speed  the tape speed: pal, beta1, beta2, beta3, or a number in mm/s (default pal)
//
// Blank lines and lines whose first non-blank character is "#" are comments. A line has at most
// 255 bytes, as an input line of the calculator. Numbers are written
// in the program's own number syntax, a decimal comma taken as the point. A line of another form,
// an unknown key, a key given twice or a value that is none of the above is an error naming the
// file and the line; a missing file is no error (nothing is set), a file that cannot be read is.
//
// Saving changes the lines of the keys it sets (or adds them) and keeps every other line, each
// with its own line end (a new line ends as the last one does); the new text replaces the file in
// one step (platform::replace_file: a temporary file in the same directory, flushed to the disk
// and renamed over the old one), so a failure at any step leaves the old file as it was.
//
// Failures throw SettingsError, whose message is one German UTF-8 line for standard error,
// without the program's name in front.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/recorder_values.h"
#include "platform/files.h"

namespace cli {

struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The settings file in the user's settings folder (platform::user_settings_folder):
// "/home/a/.config" -> /home/a/.config/spulenlauf/spulenlauf.conf. Throws SettingsError, with the
// reason, when the system gives no folder.
std::filesystem::path settings_file_in(const platform::SettingsFolder& place);

// A file name as the output shows it (the file a calibration was saved in), in UTF-8.
std::string shown_path(const std::filesystem::path& path);

// A file name as an error line names it: shown_path made printable as an argument is (a control
// character, an ESC of XDG_CONFIG_HOME say, as \x1B), so that it can neither break the line nor
// act on the terminal.
std::string message_path(const std::filesystem::path& path);

// The settings in `file`; none when it does not exist. Throws SettingsError when it cannot be
// read or holds a malformed line.
Settings read_settings(const std::filesystem::path& file);

// The settings in `text`, the contents of the file named `file_name` (for messages).
Settings parse_settings(std::string_view text, std::string_view file_name);

// Sets the keys that `changes` sets in `file`, keeping its other lines; creates the file and its
// directory when missing. Throws SettingsError, the old file untouched, when the old file is
// malformed or any step fails. A symbolic link is followed: the file it names is replaced.
void save_settings(const std::filesystem::path& file, const Settings& changes);

// The new text of a settings file with `old_text` (empty: a new file) and `changes` applied:
// the lines of the keys set are replaced, missing keys appended. `old_text` must parse.
std::string updated_settings_text(std::string_view old_text, const Settings& changes,
                                  std::string_view file_name);

}  // namespace cli
