// Program start, the four ends, and the console flags.
//
// start_program runs the start-up steps and the main routine. The main routine never returns: it
// leaves through end_program (the normal end), interrupt_program (Ctrl+C or Ctrl+Break during
// input) or a runtime error that no handler takes (the error end). Each of these unwinds to
// start_program, which carries out the common end (the pause prompt where it applies, the screen
// restored, the Ctrl+C checking restored, the display brought up to date) and returns the process
// exit code for the process entry to return from main.
//
// The error report, the interrupted text and the pause prompt go through the console character
// output (console_write), not through the screen writer: on the console they appear at the print
// position; with standard output redirected they go to standard output unchanged, through its
// one writer (console/standard_output).
//
// The program state owns the console flags (whether standard input and standard output are the
// console), read once from the operating system at start-up; the text screen gets the flag of
// standard output from it.
//
// The standard streams at the ends and the waits. Before every wait for input that could block
// (a key, a byte of a redirected standard input that has not arrived yet) and before the pause,
// bring_output_up_to_date writes out the collected standard output and brings the display up to
// date, so that whoever waits for the program's answer sees all of it. At every end the collected
// standard output is written and standard input is left just after the last byte the program
// used (System::end_input). A write of standard output that the system refuses ends the program
// at once, from wherever it happens: nothing more is written to standard output, the console is
// restored as at every end, and start_program returns exit_reader_gone when the reader of the
// pipe has gone, exit_output_failed for any other failure; output_failure() then names it, for the
// process entry to report once the terminal is handed back.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/standard_output.h"
#include "platform/platform.h"

namespace console {

using MainRoutine = void (*)();

// Checks that the exact arithmetic gives its known bit results; true when it does.
using ArithmeticCheck = bool (*)();
bool arithmetic_self_check();

// What the process entry chooses for a run.
struct StartOptions {
  GlyphEncoding stdout_encoding = GlyphEncoding::code_page_437;  // how standard output is written
  ArithmeticCheck arithmetic_check = arithmetic_self_check;      // run before anything else
};

// The exit codes of an end by a failed write of standard output, or a failed read of standard
// input.
inline constexpr int exit_output_failed = 1;  // the system refused the bytes (a full disk, ...)
inline constexpr int exit_input_failed = 1;   // a read of standard input failed (not its end)
inline constexpr int exit_reader_gone = 141;  // the reader of the pipe has gone: the status of a
                                              // filter that the broken-pipe signal (13) ended

// Runs the program with `main_routine` on the installed platform services; returns the exit
// code: 0 for the normal, error and interrupted ends, 255 when the arithmetic cannot be set up
// (`arithmetic_check` fails: the fatal heading and the text of the missing arithmetic are
// written and nothing else is done), exit_reader_gone or exit_output_failed when a write of
// standard output failed. A main routine that returns ends the program as end_program does. An
// exception other than a runtime error or std::bad_alloc (reported as runtime error 7) leaves
// start_program after the screen and the Ctrl+C checking are restored.
int start_program(MainRoutine main_routine, const StartOptions& options = {});

// The failed write of standard output that ended the last run; std::nullopt when none did.
std::optional<platform::OutputFailure> output_failure();

// The failed read of standard input that ended the last run (the collected standard output
// written, the console restored, exit_input_failed returned), for the process entry to report
// once the terminal is handed back; std::nullopt when none did.
std::optional<platform::InputFailure> input_failure();

// Before a wait for input that could block: the collected standard output written out, the
// display brought up to date. Throws platform::OutputFailure when standard output refuses.
void bring_output_up_to_date();

// For a signal that ends the process (async-signal-safe): the collected standard output written
// out where that can be done safely, standard input left after the last byte used.
void settle_streams_at_signal() noexcept;

// The ends; each may be called only from inside the main routine that start_program runs.
[[noreturn]] void end_program();        // the normal end: writes nothing
[[noreturn]] void interrupt_program();  // discards waiting keys, the interrupted text at the cursor

// The message key of the error, break or failure ending the program (0x1000 + n for runtime
// error n, 0x800D for the interrupted end); 0 while none, and after the normal end.
std::uint16_t current_error();

// Asks the operating system once whether standard input and standard output are the console
// and keeps the answers as the console flags. start_program does it at start-up; a test that
// runs console code without a program does it after installing its services.
void read_console_flags();

// The console flags. Before they are first read both say "console".
bool stdin_is_console();
bool stdout_is_console();

// Writes bytes through the operating system's console character output: onto the screen at the
// print position (console_put) when standard output is the console, else to standard output.
void console_write(std::string_view bytes);

}  // namespace console
