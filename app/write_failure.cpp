#include "app/write_failure.h"

#include "app/command_line.h"
#include "console/program.h"
#include "platform/system_errors.h"

namespace app {

static_assert(console::exit_output_failed == exit_write_error, "one status for a failed write");

std::string write_failure_text(const platform::OutputFailure& failure) {
  return "spulenlauf: Schreibfehler auf der Standardausgabe: " +
         platform::german_error_text(failure.error) + "\n";
}

int end_for_write_failure(const platform::OutputFailure& failure, std::FILE* err) {
  if (failure.reader_gone) {
    platform::end_as_reader_gone();
    return console::exit_reader_gone;
  }
  std::fputs(write_failure_text(failure).c_str(), err);
  std::fflush(err);
  return console::exit_output_failed;
}

}  // namespace app
