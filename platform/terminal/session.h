// The terminal session: the terminal's mode, the signals, the size, and handing the terminal back.
//
// One session per process. Constructed, it finds the terminal (standard input or standard output,
// whichever is one) and saves the terminal's modes; when standard input is the terminal it puts it
// into raw mode for the run (with standard output alone a terminal, the modes stay as found). It
// catches the signals that end, stop or resize the process, so that every end hands the terminal
// back: the normal end (`restore`, or the destructor), an error end, an uncaught C++ exception
// (std::terminate), exit() from anywhere (atexit), SIGTERM, SIGHUP, SIGQUIT, SIGINT while the
// Ctrl+C checking is on, and the crashes SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT. Those handlers
// write the hand-back bytes prepared beforehand, restore the saved modes, and let the signal take
// its ordinary course. SIGTSTP from outside hands the terminal back before the process stops;
// SIGCONT takes it again and asks for a full repaint. SIGWINCH asks for a repaint at the new size.
// A SIGINT from outside, with the Ctrl+C checking off, becomes the Ctrl+Break keystroke. Signals
// that were ignored at start stay ignored.
//
// Raw mode (set with TCSANOW, so that keys typed before the start are kept): no echo, no line
// editing, no signal keys, no flow control (Ctrl+S, Ctrl+Q), no CR to LF on input, every special
// character of the line discipline off except the interrupt character, which acts only while
// ISIG is on. Ctrl+C, Ctrl+Z, Ctrl+\, Ctrl+S, Ctrl+Q, Ctrl+V, Ctrl+O (and Ctrl+T on BSD systems)
// reach the program as bytes. Output processing stays as it was. No descriptor is ever made
// non-blocking: the keyboard waits in poll().
//
// The session owns the Ctrl+C checking, the terminal's ISIG bit: raw mode starts with it off,
// set_ctrl_c_checking switches it, the run's modes follow it (so that continuing after a stop
// keeps it), and every hand-back puts back the bit found at start. The operating-system services
// ask the session for it.
//
// Wiring, in the process entry (the session first, so that it outlives the display and the
// keyboard, which register with it):
//
//   // The terminal, raw mode, the signal handlers; none when TERM says it cannot show the screen.
//   platform::TerminalSession session(platform::terminal_shows_screen(std::getenv("TERM")));
//   if (session.cannot_show_screen()) return ...;  // a message instead of the calculator
//   platform::NullDisplay no_display;
//   std::optional<platform::TerminalDisplay> terminal_display;
//   if (session.has_terminal()) {
//     terminal_display.emplace(session, platform::renderer_options_from_environment());
//   }
//   platform::Display& display = terminal_display ? static_cast<platform::Display&>(
//                                                       *terminal_display) : no_display;
//   platform::TerminalKeyboard keyboard(session);  // keys from the terminal, if it has one
//   platform::PosixSystem system(&session);  // its Ctrl+C checking is the session's
//   platform::install({&display, &keyboard, &system});
//   const int code = console::start_program(calculator::run_calculator);
//   display.flush();
//   session.restore();  // the terminal handed back; the destructor would do it too
//   return code;
//
// The display stays silent until the console's first screen operation, so a start-up failure
// before it leaves the terminal's screen untouched (only its modes are restored).
#pragma once

#include <functional>
#include <string_view>

#include "platform/terminal/renderer.h"

namespace platform {

class TerminalSession {
 public:
  // The session on standard input (descriptor 0) and standard output (descriptor 1).
  //
  // `shows_screen` false (terminal_shows_screen of TERM): the terminal cannot show the screen.
  // The session then uses no terminal at all: it draws nothing, reads no key and leaves the modes
  // and the signals alone. With standard input a terminal the calculator cannot run there
  // (`cannot_show_screen`); with standard input redirected, standard output takes the screen text
  // as a file would, terminal or not.
  explicit TerminalSession(bool shows_screen = true);

  // The session on other descriptors, for tests (a pseudo-terminal). The descriptors stay open.
  TerminalSession(int input_fd, int output_fd, bool shows_screen = true);

  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Whether a terminal was found to draw on (standard input or standard output is one).
  bool has_terminal() const { return output_fd_ >= 0; }

  // Whether keys are read from the terminal (standard input is the terminal, now in raw mode).
  bool reads_keys() const { return input_fd_ >= 0; }

  // Whether the terminal, if there is one, can show the screen (as the session was told).
  bool shows_screen() const { return shows_screen_; }

  // Whether the keys would have to be typed on a terminal that cannot show the screen, so that
  // the calculator cannot run (the session has touched nothing).
  bool cannot_show_screen() const { return cannot_show_screen_; }

  int input_fd() const { return input_fd_; }  // the terminal to read keys from, or -1
  int event_fd() const;                       // becomes readable when a signal left an event

  // The terminal's size now; 25 x 80 when it cannot be told.
  TerminalSize size() const;

  // Whether the terminal drawn on turns each LF written into CR LF (its output processing, which
  // the session leaves as found).
  bool line_feed_returns() const;

  // Writes all of `bytes` to the terminal in one go as far as the system allows; a terminal that
  // has gone drops them.
  void write(std::string_view bytes) const;

  // The Ctrl+C checking: the terminal's interrupt character, the ISIG bit of its local modes. On,
  // a typed Ctrl+C makes the terminal send SIGINT, which ends the process (handing the terminal
  // back); off, the key reaches the program as the byte 3. The terminal is the one whose modes
  // the session saved: standard input when keys are read from it, else standard output. Without
  // one there is nothing to check: the checking reads as on and switching it does nothing. Only
  // the ISIG bit is read and changed, each time on the modes the terminal has at that moment
  // (TCSANOW, so type-ahead survives).
  bool ctrl_c_checking() const;
  void set_ctrl_c_checking(bool on);

  // What the signals left behind since the last call: interrupts go to the interrupt handler,
  // size changes and continuing after a stop to the repaint handler (with `true` for continuing,
  // when the terminal may show anything and the screen starts over).
  void service_events();
  void set_interrupt_handler(std::function<void()> handler) { on_interrupt_ = std::move(handler); }
  void set_repaint_handler(std::function<void(bool)> handler) { on_repaint_ = std::move(handler); }

  // The display's part in handing back: the bytes that reset the terminal (written only once the
  // screen has been drawn on), and after every frame where the terminal's cursor must go at the
  // end (1-based).
  void set_hand_back(std::string_view bytes);
  void note_screen_drawn(int end_row, int end_column);
  void note_screen_forgotten();  // the terminal was handed back meanwhile; nothing drawn since

  // Hands the terminal back: the hand-back bytes and the cursor where the shell continues (when
  // the screen was drawn on), the saved modes, the signals as they were. Runs once; later calls,
  // and the destructor after it, do nothing. A terminal that takes no output for a second (nobody
  // reads it, its output is stopped) does not hold the end: what it has not read yet is
  // discarded and the hand-back put in its place, so that it still comes last when the terminal
  // reads again. Every end by a signal hands back the same way.
  void restore();

  // The session in force, or nullptr.
  static TerminalSession* active();

  // A function the handlers of the signals that end the process on request (SIGTERM, SIGHUP,
  // SIGQUIT, and SIGINT while the Ctrl+C checking is on; not the crashes) call after the
  // hand-back, before the signal takes its course: the process entry's care for the standard
  // streams (output collected but not yet written, input read ahead). It must be
  // async-signal-safe. nullptr: none.
  static void set_end_signal_hook(void (*hook)() noexcept);

 private:
  void start(int input_fd, int output_fd, bool shows_screen);

  int input_fd_ = -1;                // the terminal keys come from, or -1
  int output_fd_ = -1;               // the terminal drawn on, or -1
  int opened_fd_ = -1;               // a descriptor the session opened itself (closed at the end)
  bool shows_screen_ = true;         // the terminal can show the screen
  bool cannot_show_screen_ = false;  // keys from a terminal that cannot show the screen
  std::function<void()> on_interrupt_;    // a SIGINT became a Ctrl+Break
  std::function<void(bool)> on_repaint_;  // size changed (false) or continued (true)
};

}  // namespace platform
