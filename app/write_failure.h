// A failed write of standard output, in every mode of the program: how the process then ends;
// and a failed read of standard input, which ends every mode that reads it with one line.
//
//   the reader of the pipe has gone (EPIPE)   quietly, as a filter does: by SIGPIPE with the
//                                             signal's default action (the shell shows 141)
//   any other failure                         one line on standard error naming it, status 1:
//     spulenlauf: Schreibfehler auf der Standardausgabe: Auf dem Gerät ist kein Speicherplatz mehr
//     verfügbar
//
// The calculator comes here once start_program has restored the console and the terminal is
// handed back, so that the line follows the last screen; the text commands (help, version) come
// here when their text could not be written.
#pragma once

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace app {

// The line for `failure` (UTF-8, German, ending in a line feed).
std::string write_failure_text(const platform::OutputFailure& failure);

// The line for a failed read of standard input, in every mode that reads it (status 1):
//   spulenlauf: Lesefehler auf der Standardeingabe: Es ist ein Verzeichnis
std::string read_failure_text(const platform::InputFailure& failure);

// Writes the line for `failure` to `err`; returns the status, exit_read_error.
int end_for_read_failure(const platform::InputFailure& failure, std::FILE* err);

// Ends the process for `failure`: by SIGPIPE when the reader has gone (returning only if the
// signal cannot end it, with the same status a filter gets), else writes the line to `err` and
// returns console::exit_output_failed.
int end_for_write_failure(const platform::OutputFailure& failure, std::FILE* err);

}  // namespace app
