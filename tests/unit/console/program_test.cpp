// Program start and the four ends, on the in-memory display and operating system: the exit code,
// exactly what is written (screen cells or standard output bytes), the pause prompt, and what
// every end puts back.
#include "console/program.h"

#include <deque>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/line_editor.h"
#include "console/messages.h"
#include "console/print_items.h"
#include "console/runtime_error.h"
#include "console/text_screen.h"
#include "platform/memory/display.h"
#include "platform/memory/system.h"

namespace {

using console::ErrorSite;
using platform::CursorLines;
using platform::Keystroke;

// A keyboard buffer the test fills. Every call is logged, so that a test can check the order of
// the pause prompt's steps.
class StubKeyboard final : public platform::Keyboard {
 public:
  std::optional<Keystroke> poll_key() override {
    log.push_back("poll");
    if (keys.empty()) return std::nullopt;
    const Keystroke key = keys.front();
    keys.pop_front();
    taken.push_back(key);
    return key;
  }
  bool key_waiting() override { return !keys.empty(); }
  void wait_for_key() override {
    log.push_back("wait");
    if (keys.empty() && on_wait) on_wait();
    if (keys.empty()) {
      ADD_FAILURE() << "waited for a key that nobody types";
      keys.push_back({'?', 0});
    }
  }
  bool enhanced() const override { return true; }
  void discard() override {
    log.push_back("discard");
    keys.clear();
  }

  void type(std::uint8_t character, std::uint8_t scan = 0) { keys.push_back({character, scan}); }

  std::deque<Keystroke> keys;     // waiting in the buffer
  std::vector<Keystroke> taken;   // taken out by poll_key
  std::vector<std::string> log;   // calls: "poll", "wait", "discard"
  std::function<void()> on_wait;  // types the key a waiting user presses
};

// The main routine of a test: start_program takes a plain function, so the test's body is held
// here while it runs.
std::function<void()> routine;
void run_routine() { routine(); }

constexpr Keystroke enter_key = {0x0D, 0x1C};

class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(CursorLines start_lines = {6, 7}) : start_lines_(start_lines) {}

  void SetUp() override { reset(); }
  void TearDown() override { routine = nullptr; }

  // A fresh screen, display, operating system and keyboard: the console on the console, the
  // cursor at row 1, column 1, and a user who presses Enter when the program waits for a key.
  void reset() {
    console::reset_screen_for_test();
    display = platform::MemoryDisplay(80, 25, 1, 1, start_lines_);
    system = platform::MemorySystem();
    keyboard = StubKeyboard();
    platform::install({&display, &keyboard, &system});
    keyboard.on_wait = [this] {
      keyboard.log.push_back("typed");
      keyboard.keys.push_back(enter_key);
    };
    system.on_pause = [this] { keyboard.log.push_back("pause"); };
  }

  int run(std::function<void()> body) {
    routine = std::move(body);
    return console::start_program(run_routine);
  }

  // Row `row` of the display as text, trailing blanks removed.
  std::string row_text(int row) const {
    std::string text;
    for (int column = 1; column <= display.columns(); ++column)
      text.push_back(static_cast<char>(display.cell(row, column).character));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Rows 1..count of the display.
  std::vector<std::string> rows(int count) const {
    std::vector<std::string> result;
    for (int row = 1; row <= count; ++row) result.push_back(row_text(row));
    return result;
  }

  void expect_blank_from(int first_row) const {
    for (int row = first_row; row <= display.rows(); ++row)
      EXPECT_EQ("", row_text(row)) << "row " << row;
  }

  CursorLines start_lines_;  // the cursor shape the display starts with
  platform::MemoryDisplay display;
  platform::MemorySystem system;
  StubKeyboard keyboard;
};

const std::string prompt_text =
    "Beliebige Taste zum Fortsetzen dr\x81"
    "cken";

std::string report_line(const std::string& message, const std::string& location) {
  return message + " in Modul LORK     an Adresse " + location;
}

// --- The message table ---------------------------------------------------------------------

TEST(MessageTable, every_key_gives_its_text) {
  struct Case {
    std::uint16_t key;
    std::string text;
  };
  // clang-format off
  const Case cases[] = {
      {0x1005, "Unzul\x84ssiger Funktionsaufruf"},
      {0x1006, "\x9A" "berlauf"},
      {0x1007, "Speicherkapazit\x84t reicht nicht aus"},
      {0x100B, "Division durch Null"},
      {0x100D, "Unvertr\x84gliche Datentypen"},
      {0x103E, "Eingabe nach Dateiende"},
      {0x10FF, "Fehler kann nicht ausgegeben werden"},
      {0x8000, "Korrigieren Sie die Eingabe"},
      {0x8007, "Beliebige Taste zum Fortsetzen dr\x81" "cken"},
      {0x8008, " in "},
      {0x800B, "Modul "},
      {0x800C, " an Adresse "},
      {0x800D, "*Unterbrochen*"},
      {0x9800, "DOS 2.10 oder h\x94here Version erforderlich"},
      {0x9802, "Speicherkapazit\x84t reicht nicht aus"},
      {0x9AFF, "\r\nLaufzeitfehler "},
      {0x9A02, "R6002\r\n- Gleitkomma nicht geladen\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto text = console::message_text(c.key);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(c.text, std::string(*text));
  }
}

TEST(MessageTable, a_key_not_in_the_table_gives_no_text) {
  const std::uint16_t keys[] = {0x0000, 0x1000, 0x1001, 0x1004, 0x103F, 0x10FE,
                                0x1100, 0x8001, 0x800E, 0x9801, 0x9A00, 0xFFFF};
  for (std::uint16_t key : keys) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(console::message_text(key).has_value());
  }
}

TEST(MessageTable, a_numbered_error_without_text_shows_the_fallback) {
  struct Case {
    std::uint8_t number;
    std::string text;
  };
  // clang-format off
  const Case cases[] = {
      {6, "\x9A" "berlauf"},
      {62, "Eingabe nach Dateiende"},
      {1, "Fehler kann nicht ausgegeben werden"},
      {200, "Fehler kann nicht ausgegeben werden"},
      {254, "Fehler kann nicht ausgegeben werden"},
      {255, "Fehler kann nicht ausgegeben werden"},  // key 0x10FF is the fallback itself
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.number});
    EXPECT_EQ(c.text, std::string(console::error_text(c.number)));
  }
}

// --- The arithmetic's self-check -----------------------------------------------------------

TEST(ArithmeticSelfCheck, passes_on_the_exact_arithmetic) {
  EXPECT_TRUE(console::arithmetic_self_check());
}

// --- The ends ------------------------------------------------------------------------------

TEST_F(ProgramTest, normal_end_writes_nothing_and_keeps_the_screen) {
  bool ctrl_c_during_run = true;
  const int code = run([&] {
    ctrl_c_during_run = system.ctrl_c;
    console::print_text("Z\x84hlwerkstand", console::Ending::end_line);
    console::end_program();
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ(0, console::current_error());
  EXPECT_EQ("", system.stdout_bytes);
  EXPECT_EQ("Z\x84hlwerkstand", row_text(1));
  expect_blank_from(2);
  EXPECT_EQ(0, system.pauses);
  EXPECT_TRUE(keyboard.log.empty());
  EXPECT_FALSE(ctrl_c_during_run);
  EXPECT_TRUE(system.ctrl_c);
  EXPECT_GE(display.flushes(), 1);
}

TEST_F(ProgramTest, a_main_routine_that_returns_ends_normally) {
  const int code = run([] {});
  EXPECT_EQ(0, code);
  EXPECT_EQ(0, console::current_error());
  EXPECT_EQ("", system.stdout_bytes);
  expect_blank_from(1);
  EXPECT_EQ(0, system.pauses);
  EXPECT_TRUE(system.ctrl_c);
}

// The error end on every combination of the console flags: the report, then the pause prompt
// only when both streams are the console. The page the error follows ends with a line end, so
// the report leaves one empty row after it.
TEST_F(ProgramTest, error_end_reports_and_pauses_only_on_the_console) {
  struct Case {
    const char* name;
    std::uint8_t number;
    ErrorSite site;
    bool stdin_console;
    bool stdout_console;
    std::string report;  // the report line
    bool pause;          // the pause prompt follows
  };
  // clang-format off
  const std::string overflow = report_line("\x9A" "berlauf", "0001:0010");
  const Case cases[] = {
      {"overflow on the console", 6, ErrorSite::scale_reading, true, true, overflow, true},
      {"overflow, output redirected", 6, ErrorSite::scale_reading, true, false, overflow, false},
      {"overflow, input redirected", 6, ErrorSite::scale_reading, false, true, overflow, false},
      {"overflow, both redirected", 6, ErrorSite::scale_reading, false, false, overflow, false},
      {"revolution count", 6, ErrorSite::revolution_count, true, true,
       report_line("\x9A" "berlauf", "0001:0020"), true},
      {"input past end", 62, ErrorSite::input_ended, false, true,
       report_line("Eingabe nach Dateiende", "0005:0010"), false},
      {"input past end, both redirected", 62, ErrorSite::input_ended, false, false,
       report_line("Eingabe nach Dateiende", "0005:0010"), false},
      {"illegal function call", 5, ErrorSite::set_color_foreground, true, true,
       report_line("Unzul\x84ssiger Funktionsaufruf", "0002:0010"), true},
      {"no text for the number", 200, ErrorSite::text_memory, true, true,
       report_line("Fehler kann nicht ausgegeben werden", "0006:0010"), true},
      {"location in upper-case hex", 11, static_cast<ErrorSite>(0xABCD'EF09), true, false,
       report_line("Division durch Null", "ABCD:EF09"), false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    system.stdin_console = c.stdin_console;
    system.stdout_console = c.stdout_console;

    const int code = run([&] {
      console::print_text("Seite", console::Ending::end_line);
      console::raise_error(c.number, c.site);
    });
    EXPECT_EQ(0, code);
    EXPECT_EQ(0x1000 + c.number, console::current_error());
    EXPECT_EQ(c.pause ? 1 : 0, system.pauses);
    EXPECT_TRUE(system.ctrl_c);
    if (c.stdout_console) {
      EXPECT_EQ("", system.stdout_bytes);
      std::vector<std::string> expected = {"Seite", "", c.report};
      if (c.pause) expected.insert(expected.end(), {"", prompt_text});
      EXPECT_EQ(expected, rows(static_cast<int>(expected.size())));
      expect_blank_from(static_cast<int>(expected.size()) + 1);
      // The print position ends on the row after the last line end.
      const int end_row = c.pause ? 6 : 4;
      EXPECT_EQ(end_row, display.cursor_row());
      EXPECT_EQ(1, display.cursor_column());
    } else {
      // "Seite" went to standard output through the screen writer; the report follows it.
      EXPECT_EQ("Seite\r\n\r\n" + c.report + "\r\n", system.stdout_bytes);
    }
  }
}

TEST_F(ProgramTest, error_report_cells_are_light_grey_on_black) {
  run([] { console::raise_error(6, ErrorSite::scale_reading); });
  // clang-format off
  const std::string report = report_line("\x9A" "berlauf", "0001:0010");
  // clang-format on
  EXPECT_EQ(report, row_text(2));
  for (int column = 1; column <= static_cast<int>(report.size()); ++column)
    EXPECT_EQ(0x07, display.cell(2, column).attribute) << "column " << column;
}

TEST_F(ProgramTest, keys_typed_during_the_pause_are_discarded) {
  keyboard.type('1');  // typed while the page was computed
  system.on_pause = [this] {
    keyboard.log.push_back("pause");
    keyboard.type('a');
    keyboard.type(0x03, 0x2E);  // even a Ctrl+C typed during the pause is thrown away
  };
  const int code = run([] { console::raise_error(6, ErrorSite::scale_reading); });
  EXPECT_EQ(0, code);
  const std::vector<std::string> order = {"pause", "discard", "wait", "typed", "poll"};
  EXPECT_EQ(order, keyboard.log);
  ASSERT_EQ(1u, keyboard.taken.size());
  EXPECT_EQ(enter_key, keyboard.taken[0]);
  EXPECT_TRUE(keyboard.keys.empty());
  EXPECT_EQ(prompt_text, row_text(4));
}

TEST_F(ProgramTest, interrupted_end_follows_the_typed_text) {
  keyboard.type('9');  // still waiting in the buffer when the break comes
  bool keys_discarded_before_end = false;
  const int code = run([&] {
    console::print_text("Z\x84hlwerkstand? ", console::Ending::stay);
    console::write_text("12");
    console::interrupt_program();
  });
  keys_discarded_before_end = !keyboard.log.empty() && keyboard.log.front() == "discard";
  EXPECT_EQ(0, code);
  EXPECT_EQ(0x800D, console::current_error());
  EXPECT_TRUE(keys_discarded_before_end);
  EXPECT_EQ("Z\x84hlwerkstand? 12*Unterbrochen*", row_text(1));
  EXPECT_EQ(prompt_text, row_text(2));
  expect_blank_from(3);
  EXPECT_EQ(3, display.cursor_row());
  EXPECT_EQ(1, system.pauses);
  ASSERT_EQ(1u, keyboard.taken.size());
  EXPECT_EQ(enter_key, keyboard.taken[0]);
  EXPECT_TRUE(system.ctrl_c);
  EXPECT_EQ("", system.stdout_bytes);
}

TEST_F(ProgramTest, interrupted_end_with_output_redirected_writes_no_line_break) {
  system.stdout_console = false;
  const int code = run([] { console::interrupt_program(); });
  EXPECT_EQ(0, code);
  EXPECT_EQ(0x800D, console::current_error());
  EXPECT_EQ("*Unterbrochen*", system.stdout_bytes);
  EXPECT_EQ(0, system.pauses);
  EXPECT_TRUE(system.ctrl_c);
}

TEST_F(ProgramTest, the_handler_in_force_takes_the_error_and_the_program_goes_on) {
  std::vector<int> handled;
  const int code = run([&] {
    const bool completed =
        console::with_error_handler([] { console::raise_error(6, ErrorSite::single_overflow); },
                                    [&](std::uint8_t number) { handled.push_back(number); });
    EXPECT_FALSE(completed);
    console::with_error_handler([] { console::raise_error(13, ErrorSite::suffix_integer); },
                                [&](std::uint8_t number) { handled.push_back(number); });
    EXPECT_FALSE(console::error_handler_in_force());
    console::end_program();
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ((std::vector<int>{6, 13}), handled);
  EXPECT_EQ(0, console::current_error());
  EXPECT_EQ("", system.stdout_bytes);
  expect_blank_from(1);
  EXPECT_EQ(0, system.pauses);
}

TEST_F(ProgramTest, the_ends_pass_through_a_handler_in_force) {
  const int code = run([] {
    console::with_error_handler([] { console::end_program(); },
                                [](std::uint8_t) { ADD_FAILURE() << "an end is no error"; });
    ADD_FAILURE() << "end_program returned";
  });
  EXPECT_EQ(0, code);
  EXPECT_FALSE(console::error_handler_in_force());
}

TEST_F(ProgramTest, running_out_of_memory_is_error_7) {
  system.stdout_console = false;
  const int code = run([] { throw std::bad_alloc(); });
  EXPECT_EQ(0, code);
  EXPECT_EQ(0x1007, console::current_error());
  EXPECT_EQ("\r\n" + report_line("Speicherkapazit\x84t reicht nicht aus", "0006:0020") + "\r\n",
            system.stdout_bytes);
}

TEST_F(ProgramTest, another_exception_restores_and_passes_on) {
  EXPECT_THROW(run([] {
                 console::print_text("x", console::Ending::stay);
                 console::show_cursor(console::CursorShape::insert);
                 throw std::logic_error("a fault");
               }),
               std::logic_error);
  EXPECT_TRUE(system.ctrl_c);
  EXPECT_TRUE(display.cursor_visible());
  EXPECT_EQ((CursorLines{6, 7}), display.cursor_lines());
  EXPECT_GE(display.flushes(), 1);
}

// A write of standard output that the system refuses ends the program at once, wherever it
// happens: nothing more is written, the main routine goes no further, the console is restored
// and standard input given back as at every end, and the exit code says whether the reader of
// the pipe has gone.
TEST_F(ProgramTest, a_refused_write_ends_the_program_at_once) {
  static int lines_written = 0;
  struct Case {
    const char* name;
    void (*body)();
  };
  const Case cases[] = {
      {"a block fills while the page is written",
       [] {
         for (lines_written = 0; lines_written < 10000; ++lines_written) {
           console::print_text(std::string(98, 'x'), console::Ending::end_line);
         }
         console::end_program();
       }},
      {"before the wait for input",
       [] {
         console::print_text("Seite", console::Ending::end_line);
         console::input_number("? ");
       }},
      {"at the normal end",
       [] {
         console::print_text("Seite", console::Ending::end_line);
         console::end_program();
       }},
      {"in the error report", [] { console::raise_error(6, ErrorSite::scale_reading); }},
  };
  const platform::OutputFailure failures[] = {{32, true}, {28, false}};
  for (const Case& c : cases) {
    for (const platform::OutputFailure& failure : failures) {
      SCOPED_TRACE(std::string(c.name) + (failure.reader_gone ? ", reader gone" : ", disk full"));
      reset();
      system.stdout_console = false;
      system.stdin_console = false;
      system.ctrl_c = true;
      system.write_failure = failure;
      system.on_input_wait = [] { ADD_FAILURE() << "waited for input after the failure"; };
      lines_written = 0;
      const int code = run(c.body);
      EXPECT_EQ(code,
                failure.reader_gone ? console::exit_reader_gone : console::exit_output_failed);
      EXPECT_EQ(console::output_failure(), failure);
      EXPECT_LE(lines_written, 1000);  // the first block of 64 KiB, not the 10000 lines
      EXPECT_EQ(system.stdout_bytes, "");
      EXPECT_TRUE(system.ctrl_c);
      EXPECT_TRUE(system.input_given_back_at.has_value());
      EXPECT_EQ(keyboard.log, std::vector<std::string>{});  // no pause prompt
    }
  }
  reset();
  EXPECT_EQ(run([] { console::end_program(); }), 0);
  EXPECT_EQ(console::output_failure(), std::nullopt);  // a later run starts without it
}

// The Ctrl+C checking is off while the program runs and as found afterwards, on every end.
TEST_F(ProgramTest, every_end_restores_the_ctrl_c_checking) {
  struct Case {
    const char* name;
    void (*end)();
  };
  const Case cases[] = {
      {"normal end", [] { console::end_program(); }},
      {"error end", [] { console::raise_error(6, ErrorSite::scale_reading); }},
      {"interrupted end", [] { console::interrupt_program(); }},
      {"main routine returns", [] {}},
      {"out of memory", [] { throw std::bad_alloc(); }},
  };
  for (const Case& c : cases) {
    for (bool found : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (found ? ", found on" : ", found off"));
      reset();
      system.ctrl_c = found;
      system.ctrl_c_changes = 0;
      bool during = true;
      run([&] {
        during = system.ctrl_c;
        c.end();
      });
      EXPECT_FALSE(during);
      EXPECT_EQ(found, system.ctrl_c);
      EXPECT_GE(system.ctrl_c_changes, 2);
    }
  }
}

// The error report goes through the console character output, which writes no fit rule and
// wraps by itself; a report after text that stays on the line starts on the next row.
TEST_F(ProgramTest, error_report_starts_below_a_line_that_stayed_open) {
  run([] {
    console::print_text("Z\x84hlwerkstand? 30000", console::Ending::stay);
    console::raise_error(6, ErrorSite::revolution_count);
  });
  EXPECT_EQ("Z\x84hlwerkstand? 30000", row_text(1));
  // clang-format off
  EXPECT_EQ(report_line("\x9A" "berlauf", "0001:0020"), row_text(2));
  // clang-format on
  EXPECT_EQ("", row_text(3));
  EXPECT_EQ(prompt_text, row_text(4));
}

// The fixture's operating-system services with every change of the Ctrl+C checking written into
// the keyboard's log, noting whether the display's cursor was shown at that moment (the screen
// restored), so that a test sees the order of the common end.
class OrderedSystem final : public platform::System {
 public:
  OrderedSystem(platform::MemorySystem& inner, const platform::MemoryDisplay& display,
                std::vector<std::string>& log)
      : inner_(inner), display_(display), log_(log) {}

  bool stdin_is_console() override { return inner_.stdin_is_console(); }
  bool stdout_is_console() override { return inner_.stdout_is_console(); }
  std::optional<std::uint8_t> read_stdin_byte() override { return inner_.read_stdin_byte(); }
  std::size_t read_stdin(std::uint8_t* buffer, std::size_t size) override {
    return inner_.read_stdin(buffer, size);
  }
  bool stdin_byte_ready() override { return inner_.stdin_byte_ready(); }
  void end_input() override { inner_.end_input(); }
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override {
    inner_.write_stdout(bytes, count);
  }
  void write_stdout_at_signal(const std::uint8_t* bytes, std::size_t count) noexcept override {
    inner_.write_stdout_at_signal(bytes, count);
  }
  bool ctrl_c_checking() override { return inner_.ctrl_c_checking(); }
  void set_ctrl_c_checking(bool on) override {
    log_.push_back(std::string(on ? "ctrl_c on" : "ctrl_c off") +
                   (display_.cursor_visible() ? ", cursor shown" : ", cursor hidden"));
    inner_.set_ctrl_c_checking(on);
  }
  void pause() override { inner_.pause(); }

 private:
  platform::MemorySystem& inner_;
  const platform::MemoryDisplay& display_;
  std::vector<std::string>& log_;
};

// The common end: the pause prompt first, then the screen restored, then the Ctrl+C checking.
TEST_F(ProgramTest, common_end_restores_the_screen_before_the_ctrl_c_checking) {
  struct Case {
    const char* name;
    void (*end)();
    std::vector<std::string> log;  // after the Ctrl+C checking was switched off at start-up
  };
  const Case cases[] = {
      {"normal end", [] { console::end_program(); }, {"ctrl_c on, cursor shown"}},
      {"error end",
       [] { console::raise_error(6, ErrorSite::scale_reading); },
       {"pause", "discard", "wait", "typed", "poll", "ctrl_c on, cursor shown"}},
      {"interrupted end",
       [] { console::interrupt_program(); },
       {"discard", "pause", "discard", "wait", "typed", "poll", "ctrl_c on, cursor shown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    OrderedSystem ordered(system, display, keyboard.log);
    platform::install({&display, &keyboard, &ordered});
    const int code = run([&] {
      console::print_text("Seite", console::Ending::stay);  // the screen is used: cursor hidden
      keyboard.log.clear();
      c.end();
    });
    EXPECT_EQ(0, code);
    EXPECT_EQ(c.log, keyboard.log);
  }
}

// A failure while the pause prompt waits for its key still puts back the screen and the Ctrl+C
// checking before it leaves start_program.
TEST_F(ProgramTest, a_failure_during_the_pause_prompt_still_restores) {
  keyboard.on_wait = [] { throw std::runtime_error("the keyboard failed"); };
  system.ctrl_c = true;
  EXPECT_THROW(run([] {
                 console::print_text("Seite", console::Ending::stay);
                 console::raise_error(6, ErrorSite::scale_reading);
               }),
               std::runtime_error);
  EXPECT_TRUE(system.ctrl_c);
  EXPECT_TRUE(display.cursor_visible());
  EXPECT_EQ(prompt_text, row_text(4));
  EXPECT_GE(display.flushes(), 2);
}

class ProgramCursorTest : public ProgramTest {
 protected:
  ProgramCursorTest() : ProgramTest({3, 7}) {}
};

TEST_F(ProgramCursorTest, the_cursor_comes_back_in_its_start_shape) {
  run([] {
    console::print_text("12", console::Ending::stay);
    console::show_cursor(console::CursorShape::insert);
    console::end_program();
  });
  EXPECT_TRUE(display.cursor_visible());
  EXPECT_EQ((CursorLines{3, 7}), display.cursor_lines());
  EXPECT_EQ(1, display.cursor_row());
  EXPECT_EQ(3, display.cursor_column());
}

// --- The fatal failure at start ------------------------------------------------------------

bool failing_check() { return false; }

TEST_F(ProgramTest, arithmetic_failure_ends_with_255_before_anything_runs) {
  struct Case {
    const char* name;
    bool stdout_console;
  };
  const Case cases[] = {{"output redirected", false}, {"on the console", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    system.stdout_console = c.stdout_console;
    bool ran = false;
    routine = [&] { ran = true; };
    const int code = console::start_program(run_routine, {.arithmetic_check = failing_check});
    EXPECT_EQ(255, code);
    EXPECT_FALSE(ran);
    EXPECT_EQ(0x9A02, console::current_error());
    EXPECT_EQ(0, system.ctrl_c_changes);
    EXPECT_EQ(0, system.pauses);
    EXPECT_TRUE(keyboard.log.empty());
    if (c.stdout_console) {
      EXPECT_EQ("", system.stdout_bytes);
      const std::vector<std::string> expected = {"", "Laufzeitfehler R6002",
                                                 "- Gleitkomma nicht geladen"};
      EXPECT_EQ(expected, rows(3));
      expect_blank_from(4);
      EXPECT_EQ(4, display.cursor_row());
      EXPECT_EQ(1, display.cursor_column());
      EXPECT_TRUE(display.cursor_visible());
    } else {
      EXPECT_EQ("\r\nLaufzeitfehler R6002\r\n- Gleitkomma nicht geladen\r\n", system.stdout_bytes);
      expect_blank_from(1);
    }
  }
}

}  // namespace
