// Program start, the four ends, and the console flags.
//
// start_program runs the start-up steps and the main routine. The main routine never returns: it
// leaves through end_program (the normal end), interrupt_program (Ctrl+C or Ctrl+Break during
// input) or a runtime error that no handler takes (the error end). Each of these unwinds to
// start_program, which carries out the common end (the pause prompt where it applies, the screen
// restored, the Ctrl+C checking restored) and returns the process exit code.
#pragma once

#include <cstdint>

namespace console {

using MainRoutine = void (*)();

// Runs the program with `main_routine` on the installed platform services; returns the exit
// code: 0 for the normal, error and interrupted ends, 255 when the arithmetic cannot be set up.
int start_program(MainRoutine main_routine);

[[noreturn]] void end_program();        // the normal end: writes nothing
[[noreturn]] void interrupt_program();  // "*Unterbrochen*" at the cursor, then the common end

// The console flags, set at start-up from the operating system.
bool stdin_is_console();
bool stdout_is_console();

// Writes bytes through the operating system's console character output (the error report and the
// pause prompt use it): onto the screen at the print position when standard output is the
// console, else to standard output.
void console_write(std::uint8_t byte);

}  // namespace console
