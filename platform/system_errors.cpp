#include "platform/system_errors.h"

#include "platform/files.h"

#include <cerrno>
#include <string_view>

namespace platform {

namespace {

// The names of the errors that a write to standard output, a read of standard input and the
// settings file's operations meet, in German.
struct ErrorName {
  int error;
  std::string_view text;
};

constexpr ErrorName error_names[] = {
    {ENOSPC, "Auf dem Ger\u00e4t ist kein Speicherplatz mehr verf\u00fcgbar"},
#ifdef EDQUOT  // not on Windows
    {EDQUOT, "Das Speicherkontingent ist ersch\u00f6pft"},
#endif
    {EFBIG, "Die Datei ist zu gro\u00df"},
    {EIO, "Ein- oder Ausgabefehler des Ger\u00e4ts"},
    {EBADF, "Die Standardausgabe ist nicht zum Schreiben ge\u00f6ffnet"},
    {EPIPE, "Der Leser der Ausgabe hat sich beendet"},
    {ECONNRESET, "Die Verbindung wurde von der Gegenseite zur\u00fcckgesetzt"},
    {EACCES, "Keine Berechtigung"},
    {EPERM, "Die Operation ist nicht erlaubt"},
    {EROFS, "Das Dateisystem ist nur lesbar"},
    {ENXIO, "Das Ger\u00e4t ist nicht vorhanden"},
    {EINVAL, "Ung\u00fcltiges Argument"},
    {ENOENT, "Die Datei oder das Verzeichnis ist nicht vorhanden"},
    {ENOTDIR, "Ein Teil des Pfads ist kein Verzeichnis"},
    {EISDIR, "Es ist ein Verzeichnis"},
    {EEXIST, "Die Datei ist schon vorhanden"},
    {ENAMETOOLONG, "Der Name ist zu lang"},
    {ELOOP, "Zu viele Ebenen symbolischer Verkn\u00fcpfungen"},
    {not_a_regular_file, "Es ist keine gew\u00f6hnliche Datei"},
};

// Where a read of standard input meets an error that the table above names for a write.
constexpr ErrorName read_error_names[] = {
    {EBADF, "Die Standardeingabe ist nicht zum Lesen ge\u00f6ffnet"},
};

}  // namespace

std::string german_error_text(int error) {
  for (const ErrorName& name : error_names) {
    if (name.error == error) return std::string(name.text);
  }
  return "Systemfehler Nr. " + std::to_string(error);
}

std::string german_read_error_text(int error) {
  for (const ErrorName& name : read_error_names) {
    if (name.error == error) return std::string(name.text);
  }
  return german_error_text(error);
}

}  // namespace platform
