// The seam between the console run-time and the machine.
//
// The console draws on a Display, reads keystrokes from a Keyboard and reaches the operating
// system through System. Nothing in console/ or calculator/ knows which implementation it talks
// to; each platform has a folder of its own: platform/terminal (a POSIX terminal and the POSIX
// operating-system services), platform/windows (the Windows console), platform/web (a page in the
// browser) and platform/memory (in memory, for the tests to read and drive). The process entry
// (or a test) builds one of each and installs them with `install`.
//
// Rows and columns are 1-based everywhere, as on the screen model: row 1 is the top row,
// column 1 the left column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/pc_keys.h"

namespace platform {

// One character cell of the text display: a code page 437 byte and its attribute
// (bits 0-3 foreground, bits 4-6 background, bit 7 blink).
struct Cell {
  std::uint8_t character = 0x20;  // code page 437 code
  std::uint8_t attribute = 0x07;  // colour and blink
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The text cursor's shape as the scan lines it covers within a cell (0 = top line). A colour
// display has 8 scan lines (0-7): the normal shape is line 7 alone, the insert shape lines 4-7.
// A shape whose start line is greater than its end line counts as the normal shape.
struct CursorLines {
  std::uint8_t start = 6;  // first scan line covered
  std::uint8_t end = 7;    // last scan line covered
  friend bool operator==(const CursorLines&, const CursorLines&) = default;
};

// The text display: a grid of cells, a cursor and a bell.
class Display {
 public:
  virtual ~Display() = default;

  // The text mode and cursor found when the program starts.
  virtual int columns() const = 0;                     // W: 80
  virtual int rows() const = 0;                        // H: 25
  virtual int start_row() const = 0;                   // cursor row at start, 1..rows()
  virtual int start_column() const = 0;                // cursor column at start, 1..columns()
  virtual CursorLines start_cursor_lines() const = 0;  // cursor shape at start

  // Writes `count` cells from (row, column) on along that row. The run never passes the right
  // edge: column + count - 1 <= columns().
  virtual void write_cells(int row, int column, const Cell* cells, int count) = 0;

  // Moves rows top+1..bottom up by one row over all columns; row `bottom` becomes spaces in
  // `fill_attribute`. Rows outside top..bottom are untouched.
  virtual void scroll_up(int top, int bottom, std::uint8_t fill_attribute) = 0;

  // Rows top..bottom, columns left..right become spaces in `attribute`.
  virtual void fill(int top, int left, int bottom, int right, std::uint8_t attribute) = 0;

  // The cursor: where it stands, which shape it has, whether it is shown.
  virtual void set_cursor_position(int row, int column) = 0;
  virtual void set_cursor_lines(CursorLines lines) = 0;
  virtual void set_cursor_visible(bool visible) = 0;

  virtual void bell() = 0;

  // Loads the standard 16-colour palette and a black border (where the device has one).
  virtual void load_palette() = 0;

  // Brings the device up to date with everything written so far. Called before every wait for
  // a key and at every end; a device that shows each change at once does nothing.
  virtual void flush() = 0;
};

// A keystroke as the PC keyboard service reports it: a character code and a scan code (named in
// platform/pc_keys.h). A character code of 0 marks an extended key.
struct Keystroke {
  std::uint8_t character = 0;  // character code
  std::uint8_t scan = 0;       // scan code
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// The entry Ctrl+Break leaves in the keyboard buffer; a keyboard without that key sends it for
// whatever stands in for it.
inline constexpr Keystroke ctrl_break_entry{0, scan::none};

// The keyboard buffer.
class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Takes the next waiting keystroke out of the buffer; never waits.
  virtual std::optional<Keystroke> poll_key() = 0;

  // Whether a keystroke is waiting; never waits and takes nothing out.
  virtual bool key_waiting() = 0;

  // Blocks until a keystroke is waiting, sleeping in the operating system meanwhile.
  virtual void wait_for_key() = 0;

  // Whether the enhanced keyboard functions are in use (F11, F12, the separate cursor block;
  // character codes 0xE0 and 0xF0 then mark extended keys).
  virtual bool enhanced() const = 0;

  // Throws away every keystroke waiting in the buffer.
  virtual void discard() = 0;
};

// A write to standard output that the operating system refused. System::write_stdout throws it;
// the program then ends at once (console/program).
struct OutputFailure {
  int error = 0;             // the system's error number (errno on POSIX)
  bool reader_gone = false;  // the reader of the pipe has gone (EPIPE): a filter's quiet end
  friend bool operator==(const OutputFailure&, const OutputFailure&) = default;
};

// A read of standard input that the operating system refused (a read error, not the end of the
// input: standard input a folder, a device that fails). System::read_stdin and read_stdin_byte
// throw it; every mode that reads standard input then ends with one line on standard error that
// names it, and status 1 (console/program for the calculator, app/standard_streams for the
// command line).
struct InputFailure {
  int error = 0;  // the system's error number (errno; Windows' codes mapped to errno values)
  friend bool operator==(const InputFailure&, const InputFailure&) = default;
};

// The operating-system services.
class System {
 public:
  virtual ~System() = default;

  // Whether standard input / standard output is the console device.
  virtual bool stdin_is_console() = 0;
  virtual bool stdout_is_console() = 0;

  // Reads one byte from standard input; std::nullopt at the end of the input, InputFailure
  // thrown for a read error. The program uses
  // every byte it is given: where the system reads ahead (a regular file, in blocks), end_input
  // gives back what was not handed out.
  virtual std::optional<std::uint8_t> read_stdin_byte() = 0;

  // Reads up to `size` bytes of standard input into `buffer`, waiting only until at least one
  // byte (or the end) is there: the command line reads its input so, in large pieces. Returns the
  // bytes read, 0 at the end of the input; InputFailure thrown for a read error. It reads the
  // same input as read_stdin_byte: no byte is handed out twice.
  virtual std::size_t read_stdin(std::uint8_t* buffer, std::size_t size) = 0;

  // Whether read_stdin_byte (or read_stdin) would return at once, with a byte or with the end of
  // the input, rather than wait for whoever writes standard input. Takes nothing out.
  virtual bool stdin_byte_ready() = 0;

  // At every end of the program, from a signal handler too (async-signal-safe): standard input
  // is left just after the last byte read_stdin_byte handed out, so that whoever reads it next
  // finds the rest. Nothing is read after it.
  virtual void end_input() = 0;

  // Writes all bytes to standard output, or throws OutputFailure when the system refuses them
  // (the reader of a pipe has gone, a full disk).
  virtual void write_stdout(const std::uint8_t* bytes, std::size_t count) = 0;

  // The same from a signal handler that ends the process: async-signal-safe, never throws, and
  // gives the bytes up when standard output takes none for a while or fails.
  virtual void write_stdout_at_signal(const std::uint8_t* bytes, std::size_t count) noexcept = 0;

  // The operating system's Ctrl+C checking: on, a Ctrl+C typed at the console interrupts the
  // process in the platform's own way (a terminal's interrupt signal, a console's control
  // handler); off, it reaches the program as the keystroke code 3. The console reads it at
  // start-up, switches it off for the run and puts back what it read at every end. Where the
  // platform has no such check (Ctrl+C can only arrive as a key), there is nothing to switch:
  // the value read means nothing and setting it does nothing.
  virtual bool ctrl_c_checking() = 0;
  virtual void set_ctrl_c_checking(bool on) = 0;

  // A short fixed pause (the pause prompt waits this long before it empties the keyboard buffer).
  virtual void pause() = 0;
};

// The three services in force. `install` is called once by the process entry, or by a test
// before it runs console code; the console reaches them through the accessors below.
struct Services {
  Display* display = nullptr;
  Keyboard* keyboard = nullptr;
  System* system = nullptr;
};

void install(const Services& services);
const Services& installed();

inline Display& display() { return *installed().display; }
inline Keyboard& keyboard() { return *installed().keyboard; }
inline System& system() { return *installed().system; }

}  // namespace platform
