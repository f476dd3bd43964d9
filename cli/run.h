// The calculator on the command line: what a request asks for, carried out on three streams.
//
//   spulenlauf 100 235          the figures of two readings
//   printf '100\n235\n' | spulenlauf -        the same from standard input, line by line
//   spulenlauf --table          the printable table
//
// Figures go to the output stream, every error to the error stream as one UTF-8 line
// "spulenlauf: ..." naming the input; the output is handed on after every reading (and every
// table line), so that a program at the other end of a pipe gets each answer when it is ready,
// and always before an error line about a later input. The streams are the caller's: the process
// entry gives the real standard streams, the tests strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output_format.h"
#include "cli/table.h"

namespace cli {

// The argument that stands for standard input among the readings.
inline constexpr std::string_view standard_input_argument = "-";

struct Request {
  enum class Mode : std::uint8_t {
    readings,  // the figures of each reading
    table,     // the printable table
  };
  Mode mode = Mode::readings;
  OutputOptions output;                // format and its details
  std::vector<std::size_t> cassettes;  // chosen by name (indices in calculator::cassette_rows);
                                       // none: the page's rows, or all seven in the table
  std::vector<std::string> readings;   // Mode::readings: as typed, in order; "-" reads the lines
                                       // of standard input at that place
  TableRange range;                    // Mode::table

  bool operator==(const Request&) const = default;
};

// Where bytes go. A stream that can no longer be written (its reader has gone) says so, and the
// run then ends quietly.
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
inline constexpr int exit_success = 0;  // every reading computed
inline constexpr int exit_failure = 1;  // some reading failed (not a number, overflow)
inline constexpr int exit_usage = 2;    // the command line was wrong: nothing was done

// Carries out `request`: every reading in order, a failed one reported and skipped. Returns
// exit_failure when any reading failed, else exit_success, also when the output was closed on
// the way (then the run stops there, without a word).
int run_request(const Request& request, Streams& streams);

// How an error line names an input: printable, in German quotation marks.
//   quoted_input("12 x") -> "„12 x“", quoted_input("1\0") -> "„1\x00“".
std::string quoted_input(std::string_view input);

}  // namespace cli
