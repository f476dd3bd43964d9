#include "app/write_failure.h"

#include "app/command_line.h"
#include "console/program.h"
#include "platform/system_errors.h"

namespace app {

static_assert(console::exit_output_failed == exit_write_error, "one status for a failed write");
static_assert(console::exit_input_failed == exit_read_error, "one status for a failed read");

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

std::string read_failure_text(const platform::InputFailure& failure) {
  return "spulenlauf: Lesefehler auf der Standardeingabe: " +
         platform::german_read_error_text(failure.error) + "\n";
}

int end_for_read_failure(const platform::InputFailure& failure, std::FILE* err) {
  std::fputs(read_failure_text(failure).c_str(), err);
  std::fflush(err);
  return exit_read_error;
}

}  // namespace app
