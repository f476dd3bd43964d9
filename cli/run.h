// The calculator on the command line: what a request asks for, carried out on three streams.
//
//   spulenlauf 100 235          the figures of two readings
//   printf '100\n235\n' | spulenlauf -        the same from standard input, line by line
//   spulenlauf --table          the printable table
//   spulenlauf --at 1:30 -c 750 the searches and the calibration (search.h)
//
// Figures go to the output stream, every error to the error stream as one UTF-8 line
// "spulenlauf: ..." naming the input; the output is handed on after every reading (and every
// table line), so that a program at the other end of a pipe gets each answer when it is ready,
// and always before an error line about a later input. An answer of a search keeps the order
// of the cassettes asked for: the error line of a cassette that cannot answer stands between
// the figures of the cassettes before and after it. The streams are the caller's: the process
// entry gives the real standard streams (app/standard_streams, which collects standard output in
// blocks and writes them before every read that would wait and every error line), the tests
// strings.
//
// One's own recorder: every mode computes with the deck that the settings file (settings.h,
// recorder.h) describes, with the request's --ratio and --speed over it. The file's folder is the
// one the caller hands over (platform::user_settings_folder); without a folder (on POSIX neither
// XDG_CONFIG_HOME nor HOME) no file is read, and --save fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output_format.h"
#include "cli/printable.h"
#include "cli/search.h"
#include "cli/recorder_values.h"
#include "cli/table.h"
#include "platform/files.h"

namespace cli {

// The argument that stands for standard input among the readings.
inline constexpr std::string_view standard_input_argument = "-";

struct Request {
  enum class Mode : std::uint8_t {
    readings,   // the figures of each reading
    table,      // the printable table
    at,         // --at: where a time has run
    left,       // --left: where at most a time remains
    span,       // --span: the minutes between two readings
    fits,       // --fits: whether a time fits behind a reading
    calibrate,  // --calibrate: the ratio of one's own recorder
    settings,   // --settings: the settings file and the recorder in effect
  };
  Mode mode = Mode::readings;
  OutputOptions output;                // format and its details
  std::vector<std::size_t> cassettes;  // chosen by name (indices in calculator::cassette_rows);
                                       // none: the page's rows, or all seven in the table
  std::vector<std::string> readings;   // Mode::readings: as typed, in order; "-" reads the lines
                                       // of standard input at that place
  TableRange range;                    // Mode::table
  Settings settings;                   // --ratio and --speed, over those of the settings file
  Search search;                       // the searches and the calibration

  bool operator==(const Request&) const = default;
};

// Where bytes go. A stream that can no longer be written (its reader has gone) says so, and the
// run then ends quietly. (The process's standard output does not come back from a failed write:
// it ends the process as app/write_failure says.)
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual bool closed() const = 0;
};

// Where the lines of standard input come from: read gives up to `size` bytes, waiting for at
// least one, and 0 once the input has ended.
class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

struct Streams {
  InputStream& input;    // standard input
  OutputStream& output;  // standard output: the figures
  OutputStream& errors;  // standard error: one line per failed input
};

// The process exit statuses.
inline constexpr int exit_success = 0;  // every reading computed, every search answered
inline constexpr int exit_failure = 1;  // some reading failed (not a number, overflow), a search
                                        // found no answer, or --save could not save
inline constexpr int exit_usage = 2;    // nothing was done: the command line was wrong, the
                                        // settings file cannot be read or holds a wrong line, or
                                        // a table's default end lies below its --from

// Carries out `request`: every reading in order, a failed one reported and skipped. Returns
// exit_failure when any reading failed, else exit_success, also when the output was closed on
// the way (then the run stops there, without a word); exit_usage, with nothing done, when the
// settings file cannot be read. A table without --to whose first line is past the end of every
// cassette has no line to show: exit_usage, with one error line and nothing on the output.
// The settings file is the one in `settings_folder` (platform::user_settings_folder); without a
// folder, as by default, none is read.
int run_request(const Request& request, Streams& streams,
                const platform::SettingsFolder& settings_folder = {});

}  // namespace cli
