// The operating system's refusals of a write or of a file operation, as the program reports them:
// the German names of the error numbers (platform/system_errors.cpp), and each system's way for a
// filter to end when the reader of its output has gone (platform/terminal/system,
// platform/windows/system).
#pragma once

#include <string>

namespace platform {

// The German name of an errno value (Windows' error codes are reported as the errno values the C
// run-time maps them to), for the messages on standard error (UTF-8): ENOSPC gives "Auf dem Gerät
// ist kein Speicherplatz mehr verfügbar"; a number without a name of its own gives
// "Systemfehler Nr. <number>".
std::string german_error_text(int error);

// The same for a failed read of standard input: EBADF gives "Die Standardeingabe ist nicht zum
// Lesen geöffnet", EISDIR "Es ist ein Verzeichnis".
std::string german_read_error_text(int error);

// Ends the process as a filter whose reader has gone: on POSIX by SIGPIPE, with the signal's
// default action put back first (the shell shows the status 141). Returns only if the system
// cannot end the process so (Windows has no such signal: the caller's status ends it).
void end_as_reader_gone();

}  // namespace platform
