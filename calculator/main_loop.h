// The calculator's main loop: the whole interactive life of the program.
#pragma once

namespace calculator {

// Clears the screen, writes the banner, then asks for counter readings and writes a result page
// for each, until the reading 0 ends the program. Never returns: it leaves through end_program,
// a runtime error or the interrupted end, all of which unwind to start_program.
[[noreturn]] void run_calculator();

}  // namespace calculator
