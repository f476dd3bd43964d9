#include "console/program.h"

#include <bit>
#include <cassert>
#include <limits>
#include <new>

#include "console/extended.h"
#include "console/messages.h"
#include "console/print_items.h"
#include "console/runtime_error.h"
#include "console/standard_output.h"
#include "console/text_screen.h"
#include "platform/platform.h"

namespace console {

namespace {

enum class Phase {
  starting,  // the start-up steps run
  running,   // the main routine runs
  ending,    // one of the ends is being carried out
};

struct ProgramState {
  Phase phase = Phase::starting;
  std::uint16_t current_error = 0;  // message key of what ends the program; 0 while none
  bool stdin_console = true;        // standard input is the console (a console flag)
  bool stdout_console = true;       // standard output is the console (a console flag)
  bool saved_ctrl_c = true;         // the Ctrl+C checking as found at start-up
  bool ctrl_c_switched = false;     // switched off at start-up and not yet restored
  bool screen_started = false;      // screen_start ran and screen_finish has not been considered
  std::optional<platform::OutputFailure> output_failure;  // the failed write that ended the run
  std::optional<platform::InputFailure> input_failure;    // the failed read that ended the run
};

ProgramState program;  // the one program

// Thrown by end_program and interrupt_program once their own writing is done; caught only by
// start_program, which then carries out the common end.
struct ProgramEnd {};

// Shown in every error report: "LORK" and four blanks.
constexpr Text module_name = "LORK    ";

void write_message(std::uint16_t key) {
  if (const auto text = message_text(key)) console_write(*text);
}

void write_line_end() { console_write("\r\n"); }

// The location of a raising site in the error report: its fixed code as four hexadecimal digits
// (upper case), ":", four more; 0x0001'0010 gives "0001:0010".
void write_location(ErrorSite site) {
  constexpr char digits[] = "0123456789ABCDEF";
  const auto code = static_cast<std::uint32_t>(site);
  char text[9];
  for (int i = 0; i < 8; ++i) {
    const int shift = 28 - 4 * i;
    text[i < 4 ? i : i + 1] = digits[(code >> shift) & 0xF];
  }
  text[4] = ':';
  console_write(Text(text, sizeof text));
}

// The error end up to the common end: the current error, then the report: CR LF, the error's
// text, the texts " in " and "Modul ", the module name, the text " an Adresse " and the location
// of the raising site, CR LF.
void report_error(std::uint8_t number, ErrorSite site) {
  program.phase = Phase::ending;
  program.current_error = error_key(number);
  // The arithmetic keeps no state between operations (each operation rounds its own result and
  // hands its conditions to the caller), so re-establishing it leaves nothing to do here.
  write_line_end();
  console_write(error_text(number));
  write_message(message_in);
  write_message(message_module);
  console_write(module_name);
  write_message(message_at_address);
  write_location(site);
  write_line_end();
}

// The pause prompt: the keys typed before the pause is over are thrown away, and only a key
// pressed after it ends the wait. The key is not echoed.
void pause_prompt() {
  platform::Keyboard& keyboard = platform::keyboard();
  write_line_end();
  write_message(message_press_any_key);
  bring_output_up_to_date();
  platform::system().pause();
  keyboard.discard();
  keyboard.wait_for_key();
  keyboard.poll_key();
  write_line_end();
}

// Puts back what start-up changed, and leaves standard input after the last byte used; each part
// at most once, so that it can run again on the way out of a failed end. Writes nothing to
// standard output: the ends write out what is collected before.
void restore_console() {
  if (program.screen_started) {
    program.screen_started = false;
    if (screen_used()) screen_finish();
  }
  if (program.ctrl_c_switched) {
    program.ctrl_c_switched = false;
    platform::system().set_ctrl_c_checking(program.saved_ctrl_c);
  }
  platform::system().end_input();
  platform::display().flush();
}

void common_end() {
  program.phase = Phase::ending;
  if (program.current_error != 0 && program.stdin_console && program.stdout_console) pause_prompt();
  flush_standard_output();
  restore_console();
}

// The end by a failed write of standard output, from wherever it happened: at once, with nothing
// more written there.
int end_for_output_failure(const platform::OutputFailure& failure) {
  program.phase = Phase::ending;
  program.output_failure = failure;
  give_up_standard_output();
  restore_console();
  return failure.reader_gone ? exit_reader_gone : exit_output_failed;
}

// The end by a failed read of standard input: what was collected for standard output goes out,
// the console is restored, and the process entry names the failure.
int end_for_input_failure(const platform::InputFailure& failure) {
  program.phase = Phase::ending;
  program.input_failure = failure;
  try {
    flush_standard_output();
  } catch (const platform::OutputFailure& output_failure) {
    return end_for_output_failure(output_failure);
  }
  restore_console();
  return exit_input_failed;
}

// The fatal failure when the arithmetic does not give its known results. Nothing has been set up
// yet; where the text goes on the console, the screen is started for it alone.
int fail_arithmetic() {
  program.phase = Phase::ending;
  program.current_error = message_no_floating_point;
  read_console_flags();
  if (program.stdout_console) {
    screen_start(program.stdout_console);
    program.screen_started = true;
  }
  try {
    write_message(message_fatal_heading);
    write_message(message_no_floating_point);
    flush_standard_output();
  } catch (const platform::OutputFailure& failure) {
    return end_for_output_failure(failure);
  }
  restore_console();
  return 255;
}

bool same(const Extended& x, std::uint64_t significand, std::int32_t exponent) {
  return x.significand == significand && x.exponent == exponent && !x.negative;
}

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace

// Known results of the exact arithmetic, worked out with exact rational arithmetic; each row of
// the check pins down one of its rules: exact products, round to nearest with ties to even in
// the 64-bit significand and in binary32, rounding to binary64, the binary32 overflow threshold.
bool arithmetic_self_check() {
  const float one_point_one = std::bit_cast<float>(0x3F8CCCCDu);  // 1.1
  const float pi_approx = std::bit_cast<float>(0x40490E56u);      // 3.1415
  const float largest = std::numeric_limits<float>::max();        // 0x7F7FFFFF
  const Extended one = Extended::from_float(1.0f);
  const Extended three = Extended::from_float(3.0f);
  const Extended third = divide(one, three);
  const RoundedFloat scaled = to_float(product(one_point_one, pi_approx));
  const RoundedFloat tie_down = to_float(Extended::from_uint64(0x1000001));  // 2^24 + 1
  const RoundedFloat tie_up = to_float(Extended::from_uint64(0x1000003));    // 2^24 + 3
  const RoundedDouble tenth = to_double(divide(one, Extended::from_float(10.0f)));
  const RoundedFloat too_large = to_float(product(largest, 2.0f));
  const Extended tie_64 = add(Extended::from_uint64(~std::uint64_t{0}), Extended::from_float(0.5f));
  // clang-format off
  return same(product(one_point_one, pi_approx), 0xDD295EEA'05BC0000, 1) &&  // exact: 47 bits
         !scaled.overflow && bits(scaled.value) == 0x405D295F &&              // 3.4556501
         same(third, 0xAAAAAAAA'AAAAAAAB, -2) &&                               // 1/3 rounds up
         same(multiply(third, three), 0x80000000'00000000, 0) &&               // back to 1
         same(tie_64, 0x80000000'00000000, 64) &&             // 2^64 - 1/2: the tie goes to 2^64
         subtract(one, one).is_zero() &&                                       // 1 - 1
         bits(tie_down.value) == 0x4B800000 &&                                 // 2^24
         bits(tie_up.value) == 0x4B800002 &&                                   // 2^24 + 4
         !tenth.overflow && bits(tenth.value) == 0x3FB99999'9999999A &&        // 0.1
         too_large.overflow;                                                   // 2^129 - 2^105
  // clang-format on
}

int start_program(MainRoutine main_routine, const StartOptions& options) {
  assert(main_routine != nullptr && options.arithmetic_check != nullptr);
  platform::System& system = platform::system();
  program = ProgramState{};
  start_standard_output(options.stdout_encoding);

  // No operating-system version to check and no memory layout to set up or give back here.
  if (!options.arithmetic_check()) return fail_arithmetic();

  // The console flags first: the screen takes the one of standard output from them.
  read_console_flags();
  screen_start(program.stdout_console);
  drop_picture();
  program.screen_started = true;

  program.saved_ctrl_c = system.ctrl_c_checking();
  system.set_ctrl_c_checking(false);
  program.ctrl_c_switched = true;

  // Texts live in fixed storage: there is no text memory to set up. The arithmetic keeps no
  // state, so establishing it again before the main routine leaves nothing to do.
  program.phase = Phase::running;
  try {
    try {
      try {
        main_routine();
        program.current_error = 0;  // a main routine that returns ends as end_program does
      } catch (const ProgramEnd&) {
      } catch (const RuntimeError& error) {
        report_error(error.number, error.site);
      } catch (const std::bad_alloc&) {
        report_error(out_of_memory, ErrorSite::memory_exhausted);
      }
      common_end();
    } catch (const platform::OutputFailure& failure) {
      return end_for_output_failure(failure);
    } catch (const platform::InputFailure& failure) {
      return end_for_input_failure(failure);
    }
  } catch (...) {
    restore_console();
    throw;
  }
  return 0;
}

std::optional<platform::OutputFailure> output_failure() { return program.output_failure; }

std::optional<platform::InputFailure> input_failure() { return program.input_failure; }

void bring_output_up_to_date() {
  flush_standard_output();
  platform::display().flush();
}

void settle_streams_at_signal() noexcept {
  write_collected_output_at_signal();
  platform::system().end_input();
}

void end_program() {
  assert(program.phase == Phase::running && "end_program outside the main routine");
  program.phase = Phase::ending;
  program.current_error = 0;
  throw ProgramEnd{};
}

void interrupt_program() {
  assert(program.phase == Phase::running && "interrupt_program outside the main routine");
  program.phase = Phase::ending;
  platform::keyboard().discard();
  program.current_error = message_interrupted;
  write_message(message_interrupted);
  throw ProgramEnd{};
}

std::uint16_t current_error() { return program.current_error; }

void read_console_flags() {
  platform::System& system = platform::system();
  program.stdin_console = system.stdin_is_console();
  program.stdout_console = system.stdout_is_console();
}

bool stdin_is_console() { return program.stdin_console; }
bool stdout_is_console() { return program.stdout_console; }

void console_write(std::string_view bytes) {
  if (program.stdout_console) {
    for (const char byte : bytes) console_put(static_cast<std::uint8_t>(byte));
  } else {
    write_standard_output(bytes);
  }
}

}  // namespace console
