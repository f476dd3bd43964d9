// Program start, the four ends, and the console flags.
//
// start_program runs the start-up steps and the main routine. The main routine never returns: it
// leaves through end_program (the normal end), interrupt_program (Ctrl+C or Ctrl+Break during
// input) or a runtime error that no handler takes (the error end). Each of these unwinds to
// start_program, which carries out the common end (the pause prompt where it applies, the screen
// restored, the Ctrl+C checking restored, the display brought up to date) and returns the process
// exit code for the process entry to return from main.
//
// The error report, "*Unterbrochen*" and the pause prompt go through the console character
// output (console_write), not through the screen writer: on the console they appear at the print
// position; with standard output redirected they go to standard output unchanged.
#pragma once

#include <cstdint>

namespace console {

using MainRoutine = void (*)();

// Checks that the exact arithmetic gives its known bit results; true when it does.
using ArithmeticCheck = bool (*)();
bool arithmetic_self_check();

// Runs the program with `main_routine` on the installed platform services; returns the exit
// code: 0 for the normal, error and interrupted ends, 255 when the arithmetic cannot be set up
// (`arithmetic_check` fails: CR LF "Laufzeitfehler R6002" CR LF "- Gleitkomma nicht geladen"
// CR LF is written and nothing else is done). A main routine that returns ends the program as
// end_program does. An exception other than a runtime error or std::bad_alloc (reported as
// runtime error 7) leaves start_program after the screen and the Ctrl+C checking are restored.
int start_program(MainRoutine main_routine, ArithmeticCheck arithmetic_check = arithmetic_self_check);

// The ends; each may be called only from inside the main routine that start_program runs.
[[noreturn]] void end_program();        // the normal end: writes nothing
[[noreturn]] void interrupt_program();  // discards waiting keys, "*Unterbrochen*" at the cursor

// The message key of the error, break or failure ending the program (0x1000 + n for runtime
// error n, 0x800D for the interrupted end); 0 while none, and after the normal end.
std::uint16_t current_error();

// The console flags, set at start-up from the operating system. Before the first start both
// say "console".
bool stdin_is_console();
bool stdout_is_console();

// Writes one byte through the operating system's console character output: onto the screen at
// the print position (console_put) when standard output is the console, else to standard output.
void console_write(std::uint8_t byte);

// For tests of the modules that read the console flags without running a program.
void set_console_flags_for_test(bool stdin_console, bool stdout_console);

}  // namespace console
