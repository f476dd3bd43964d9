// The Windows console session: the console's handles and settings for the run, the console
// control handler, and handing the console back at every end.
//
// One session per process. Constructed, it finds the console: a standard handle is the console
// when GetConsoleMode succeeds on it. Keys are read from standard input when it is the console;
// the screen is drawn on standard output when it is the console, and on the console's active
// screen buffer (CONOUT$) when only standard input is, so that the typed line stays visible with
// standard output redirected. With neither, there is no console to use and nothing is changed.
//
// It saves what the run changes, and every end puts it back: the modes of the console's input
// and output, the cursor's size and visibility, the screen buffer's colours and the code pages.
// For the run, the input is read key by key (no line input, no echo, no mouse or window events,
// no escape sequences for keys) and the output takes the bell and line feeds as controls
// (processed output). Cells are written as Unicode characters, so the code pages stay as found.
//
// The Ctrl+C checking is the console input's ENABLE_PROCESSED_INPUT bit (of standard input, or of
// the console's input buffer when only standard output is the console): on, the console turns a
// typed Ctrl+C into a CTRL_C_EVENT, which ends the process; off, Ctrl+C reaches the program as a
// key. The session leaves that bit to the operating-system services (system), which ask
// the session to read and switch it.
//
// The control handler runs on a thread of its own. A CTRL_BREAK_EVENT (Ctrl+Break, which the
// console always raises as an event) and, with the Ctrl+C checking off, a CTRL_C_EVENT (sent from
// outside, or a typed Ctrl+C on a console that raises it regardless, such as Wine's) put the
// keystrokes the PC stores for them into the keyboard buffer: (0x00, 0x00) and (0x03, 0x2E). With
// the checking on, and when the window is closed or the user logs off, the console is handed back
// and the default handler ends the process.
//
// The console is handed back at the normal end (`restore`, or the destructor), at exit() from
// anywhere, at an uncaught C++ exception (std::terminate), at abort(), at a crash (an unhandled
// structured exception) and at the control events above. When the screen was drawn on, the
// cursor goes to the start of the row below the print position (unless it stands in the first
// column already), so that the shell continues below the program's last line.
//
// Wiring, in the process entry (the session first, so that it outlives the rest):
//
//   platform::WindowsConsole console;
//   platform::NullDisplay no_display;
//   std::optional<platform::WindowsDisplay> console_display;
//   if (console.has_screen()) console_display.emplace(console);
//   platform::Display& display = console_display ? static_cast<platform::Display&>(
//                                                      *console_display) : no_display;
//   platform::WindowsKeyboard keyboard(console);
//   platform::WindowsSystem system(console);
//   platform::install({&display, &keyboard, &system});
//   platform::WindowsConsole::set_end_hook(console::settle_streams_at_signal);
//   const int code = console::start_program(calculator::run_calculator);
//   console.restore();
//   platform::WindowsConsole::set_end_hook(nullptr);
//   return code;
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace platform {

// Whether `handle` is the console: a character device (GetFileType) on which GetConsoleMode
// succeeds. The NUL device is a character device but no console; a null or invalid handle is none.
bool is_console_handle(void* handle);

class WindowsConsole {
 public:
  // The session on the standard handles.
  WindowsConsole();

  // The session on other handles, for tests (a console screen buffer of their own, a pipe). A
  // null or invalid handle counts as no console. The handles stay open.
  WindowsConsole(void* input, void* output);

  ~WindowsConsole();
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // Whether there is a screen buffer to draw on, and keys to read.
  bool has_screen() const { return output_ != nullptr; }
  bool reads_keys() const { return input_ != nullptr; }

  void* input() const { return input_; }    // the console input keys come from, or nullptr
  void* output() const { return output_; }  // the screen buffer drawn on, or nullptr

  // Signalled while the control handler has left keystrokes that `take_signalled_keys` has not
  // taken yet (a Win32 event handle).
  void* signal_event() const;

  // The keystrokes the control handler left since the last call, oldest first.
  std::vector<Keystroke> take_signalled_keys();

  // The Ctrl+C checking (see above). With no console input to check, it reads as on and
  // switching it does nothing.
  bool ctrl_c_checking() const;
  void set_ctrl_c_checking(bool on);

  // Every use of the screen buffer happens under this lock, so that the control handler's thread
  // never hands the console back in the middle of it; once handed back, the screen buffer is no
  // longer the program's and `handed_back` says so.
  std::unique_lock<std::recursive_mutex> lock() const;
  bool handed_back() const;

  // The display has drawn on the screen buffer, with the left edge of its area in console
  // column `left_column` (0-based): the hand-back places the cursor for the shell.
  void note_screen_drawn(int left_column);

  // What the control handler does with a control event (CTRL_C_EVENT, ...): true when the event
  // was taken, false when the next handler (the default one, which ends the process) is to act.
  // Tests call it directly.
  bool control_event(unsigned long type);

  // Hands the console back (see above). Runs once; later calls, and the destructor after it, do
  // nothing.
  void restore();

  // A function the control handler calls after the hand-back when a control event ends the
  // process (the window closed, the user logging off, Ctrl+C with the checking on), before the
  // default handler ends it: the process entry's care for the standard streams (output collected
  // but not yet written). nullptr: none.
  static void set_end_hook(void (*hook)() noexcept);

 private:
  void start(void* input, void* output);

  void* input_ = nullptr;   // the console input read for keys, or nullptr
  void* output_ = nullptr;  // the screen buffer drawn on, or nullptr
};

}  // namespace platform
