#include "platform/windows/console.h"

#include "platform/windows/api.h"

#include <cassert>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <exception>

namespace platform {

namespace {

// Everything the control handler and the other ends read or change: kept here, not in the session
// object, so that a handler running on its own thread never reaches an object that has gone.
struct ConsoleState {
  bool active = false;       // a session is in force
  bool restored = false;     // the final hand-back has run
  HANDLE input = nullptr;    // the console input read for keys
  HANDLE output = nullptr;   // the screen buffer drawn on
  HANDLE checked = nullptr;  // the console input whose processed-input bit is the Ctrl+C checking
  HANDLE opened_input = nullptr;   // CONIN$, when the session opened it
  HANDLE opened_output = nullptr;  // CONOUT$, when the session opened it
  HANDLE signal_event = nullptr;   // set while signalled keystrokes wait
  bool input_mode_saved = false;
  DWORD input_mode = 0;  // of `checked`, as found
  bool output_saved = false;
  DWORD output_mode = 0;         // as found
  CONSOLE_CURSOR_INFO cursor{};  // size and visibility as found
  WORD attributes = 0;           // the buffer's colours as found
  UINT input_code_page = 0;      // as found (0: not read)
  UINT output_code_page = 0;
  bool drawn = false;               // the display has drawn on the screen buffer
  int left_column = 0;              // the left edge of the display's area
  std::deque<Keystroke> signalled;  // keystrokes left by the control handler
};

std::recursive_mutex console_mutex;  // guards `state` and every use of the screen buffer
ConsoleState state;
void (*end_hook)() noexcept = nullptr;  // see WindowsConsole::set_end_hook

constexpr Keystroke ctrl_c_key{0x03, scan::c};  // Ctrl+C as the PC's keyboard stores it

// Modes the run switches off on the console input it reads keys from.
constexpr DWORD cooked_input_modes = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                                     ENABLE_WINDOW_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;

HANDLE open_console(const wchar_t* name) {
  const HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool checking_on() {
  DWORD mode = 0;
  if (state.checked == nullptr || GetConsoleMode(state.checked, &mode) == 0) return true;
  return (mode & ENABLE_PROCESSED_INPUT) != 0;
}

// The cursor to the start of the row below it, unless it stands in the area's first column: the
// shell continues there. A line end at the buffer's last row scrolls the buffer, as typed output
// would.
void place_cursor_for_the_shell() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(state.output, &info) == 0) return;
  if (info.dwCursorPosition.X == state.left_column) return;
  DWORD written = 0;
  WriteConsoleW(state.output, L"\r\n", 2, &written, nullptr);
  if (state.left_column != 0 && GetConsoleScreenBufferInfo(state.output, &info) != 0) {
    SetConsoleCursorPosition(state.output,
                             COORD{static_cast<SHORT>(state.left_column), info.dwCursorPosition.Y});
  }
}

// Puts back what the session changed; once, under the lock, from whichever end comes first.
void final_hand_back() {
  const std::lock_guard<std::recursive_mutex> guard(console_mutex);
  if (!state.active || state.restored) return;
  state.restored = true;
  if (state.output != nullptr && state.output_saved) {
    if (state.drawn) place_cursor_for_the_shell();
    SetConsoleCursorInfo(state.output, &state.cursor);
    SetConsoleTextAttribute(state.output, state.attributes);
    SetConsoleMode(state.output, state.output_mode);
  }
  if (state.checked != nullptr && state.input_mode_saved) {
    SetConsoleMode(state.checked, state.input_mode);
  }
  if (state.input_code_page != 0 && GetConsoleCP() != state.input_code_page) {
    SetConsoleCP(state.input_code_page);
  }
  if (state.output_code_page != 0 && GetConsoleOutputCP() != state.output_code_page) {
    SetConsoleOutputCP(state.output_code_page);
  }
}

bool handle_control_event(DWORD type) {
  const std::lock_guard<std::recursive_mutex> guard(console_mutex);
  if (!state.active || state.restored) return false;
  if ((type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) && !checking_on()) {
    state.signalled.push_back(type == CTRL_C_EVENT ? ctrl_c_key : ctrl_break_entry);
    SetEvent(state.signal_event);
    return true;
  }
  final_hand_back();  // the default handler ends the process
  if (end_hook != nullptr) end_hook();
  return false;
}

BOOL WINAPI on_control_event(DWORD type) { return handle_control_event(type) ? TRUE : FALSE; }

// The process-wide ends, hooked once per process.
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
std::terminate_handler previous_terminate = nullptr;

LONG WINAPI hand_back_at_crash(EXCEPTION_POINTERS* exception) {
  final_hand_back();
  return previous_filter != nullptr ? previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void hand_back_at_exit() { final_hand_back(); }

void hand_back_at_terminate() {
  final_hand_back();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

void hand_back_at_abort(int number) {
  final_hand_back();
  std::signal(number, SIG_DFL);  // abort() goes on to end the process
}

void hook_process_ends() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  std::atexit(hand_back_at_exit);
  previous_terminate = std::set_terminate(hand_back_at_terminate);
  previous_filter = SetUnhandledExceptionFilter(hand_back_at_crash);
  std::signal(SIGABRT, hand_back_at_abort);
}

}  // namespace

bool is_console_handle(void* handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

WindowsConsole::WindowsConsole() {
  start(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
}

WindowsConsole::WindowsConsole(void* input, void* output) { start(input, output); }

WindowsConsole::~WindowsConsole() { restore(); }

void WindowsConsole::start(void* input, void* output) {
  const std::lock_guard<std::recursive_mutex> guard(console_mutex);
  assert(!state.active && "one console session at a time");
  state = ConsoleState{};
  const bool input_is_console = is_console_handle(input);
  const bool output_is_console = is_console_handle(output);
  if (input_is_console) {
    state.input = input;
    state.checked = input;
  }
  if (output_is_console) {
    state.output = output;
  } else if (input_is_console) {
    state.opened_output = open_console(L"CONOUT$");
    state.output = state.opened_output;
  }
  if (!input_is_console && output_is_console) {
    // Only standard output is the console: its input buffer is where Ctrl+C is checked.
    state.opened_input = open_console(L"CONIN$");
    state.checked = state.opened_input;
  }
  input_ = state.input;
  output_ = state.output;
  if (state.input == nullptr && state.output == nullptr) return;  // no console to use

  state.active = true;
  state.signal_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (state.checked != nullptr) {
    state.input_mode_saved = GetConsoleMode(state.checked, &state.input_mode) != 0;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (state.output != nullptr && GetConsoleMode(state.output, &state.output_mode) != 0 &&
      GetConsoleCursorInfo(state.output, &state.cursor) != 0 &&
      GetConsoleScreenBufferInfo(state.output, &info) != 0) {
    state.attributes = info.wAttributes;
    state.output_saved = true;
  }
  state.input_code_page = GetConsoleCP();
  state.output_code_page = GetConsoleOutputCP();

  // The handler and the other ends first, then the run's modes: no moment in them without.
  SetConsoleCtrlHandler(on_control_event, TRUE);
  hook_process_ends();
  if (state.input != nullptr && state.input_mode_saved) {
    SetConsoleMode(state.input, state.input_mode & ~cooked_input_modes);
  }
  if (state.output_saved) SetConsoleMode(state.output, state.output_mode | ENABLE_PROCESSED_OUTPUT);
}

void* WindowsConsole::signal_event() const {
  const std::lock_guard<std::recursive_mutex> guard(console_mutex);
  return state.signal_event;
}

std::vector<Keystroke> WindowsConsole::take_signalled_keys() {
  const std::lock_guard<std::recursive_mutex> guard(console_mutex);
  std::vector<Keystroke> keys(state.signalled.begin(), state.signalled.end());
  state.signalled.clear();
  if (state.signal_event != nullptr) ResetEvent(state.signal_event);
  return keys;
}

bool WindowsConsole::ctrl_c_checking() const {
  const std::lock_guard<std::recursive_mutex> guard(console_mutex);
  return checking_on();
}

void WindowsConsole::set_ctrl_c_checking(bool on) {
  const std::lock_guard<std::recursive_mutex> guard(console_mutex);
  DWORD mode = 0;
  if (state.restored || state.checked == nullptr || GetConsoleMode(state.checked, &mode) == 0) {
    return;
  }
  const DWORD wanted =
      on ? (mode | ENABLE_PROCESSED_INPUT) : (mode & ~DWORD{ENABLE_PROCESSED_INPUT});
  if (wanted != mode) SetConsoleMode(state.checked, wanted);
}

std::unique_lock<std::recursive_mutex> WindowsConsole::lock() const {
  return std::unique_lock<std::recursive_mutex>(console_mutex);
}

bool WindowsConsole::handed_back() const {
  const std::lock_guard<std::recursive_mutex> guard(console_mutex);
  return state.restored || !state.active;
}

void WindowsConsole::note_screen_drawn(int left_column) {
  const std::lock_guard<std::recursive_mutex> guard(console_mutex);
  state.drawn = true;
  state.left_column = left_column;
}

bool WindowsConsole::control_event(unsigned long type) { return handle_control_event(type); }

void WindowsConsole::set_end_hook(void (*hook)() noexcept) {
  const std::lock_guard<std::recursive_mutex> guard(console_mutex);
  end_hook = hook;
}

void WindowsConsole::restore() {
  const std::lock_guard<std::recursive_mutex> guard(console_mutex);
  if (!state.active) return;
  final_hand_back();
  SetConsoleCtrlHandler(on_control_event, FALSE);
  if (state.signal_event != nullptr) CloseHandle(state.signal_event);
  if (state.opened_input != nullptr) CloseHandle(state.opened_input);
  if (state.opened_output != nullptr) CloseHandle(state.opened_output);
  state = ConsoleState{};
}

}  // namespace platform
