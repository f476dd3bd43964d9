// Keyboard input from a standard input that is not the console: the whole program run on the
// in-memory display and operating system, with the bytes of standard input as the keystrokes.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "calculator/main_loop.h"
#include "console/program.h"
#include "console/standard_output.h"
#include "console/text_screen.h"
#include "platform/memory/display.h"
#include "platform/memory/keyboard.h"
#include "platform/memory/system.h"
#include "tests/support/screen.h"

namespace {

const std::string prompt = "Z\x84hlwerkstand eingeben: (0 = Ende) ";
const std::string correct_input = "Korrigieren Sie die Eingabe";
const std::string input_ended_report =
    "Eingabe nach Dateiende in Modul LORK     an Adresse 0005:0010";

std::vector<float> readings;  // what input_number returned, in order
void read_until_zero() {
  for (;;) {
    readings.push_back(console::input_number(prompt));
    if (readings.back() == 0.0f) console::end_program();
  }
}

class InputRedirectedTest : public ::testing::Test {
 protected:
  void TearDown() override { devices.reset(); }

  // Fresh devices with `input` as standard input; standard output is the console or not.
  void prepare(const std::string& input, bool stdout_console) {
    devices.reset();
    keyboard = platform::MemoryKeyboard();
    test_support::ScreenSetup setup;
    setup.stdin_console = false;
    setup.stdout_console = stdout_console;
    setup.keyboard = &keyboard;
    devices.emplace(setup);
    system().stdin_bytes = input;
    readings.clear();
  }

  // Runs the program on `input`, reading numbers until 0.
  int run(const std::string& input, bool stdout_console) {
    prepare(input, stdout_console);
    return console::start_program(read_until_zero);
  }

  platform::MemoryDisplay& display() { return devices->display; }
  platform::MemorySystem& system() { return devices->system; }

  std::vector<std::string> rows(int first, int last) {
    std::vector<std::string> result;
    for (int row = first; row <= last; ++row) {
      std::string text = test_support::row_text(display(), row);
      result.push_back(text.erase(text.find_last_not_of(' ') + 1));
    }
    return result;
  }

  platform::MemoryKeyboard keyboard;  // never asked: the program must not wait for a key
  std::optional<test_support::TestScreen> devices;  // display and system, installed
};

std::string retry(const std::string& typed) {
  return prompt + typed + "\r\n\r\n" + correct_input + "\r\n";
}

// With both streams redirected the echo goes nowhere: the screen is never written, and standard
// output gets each prompt and each accepted line once, with its line end.
TEST_F(InputRedirectedTest, lines_with_both_streams_redirected) {
  std::string high_bytes;  // 0x80 .. 0xFF
  for (int byte = 0x80; byte <= 0xFF; ++byte) high_bytes.push_back(static_cast<char>(byte));
  std::string high_line = high_bytes;  // as accepted: the lost 0xFD is missing
  high_line.erase(high_line.find('\xFD'), 1);

  struct Case {
    std::string name;
    std::string input;
    std::vector<float> readings;
    std::string output;
  };
  // clang-format off
  const Case cases[] = {
      {"CR LF lines", "100\r\n25\r\n0\r\n", {100.0f, 25.0f, 0.0f},
       prompt + "100\r\n" + prompt + "25\r\n" + prompt + "0\r\n"},
      {"CR alone", "7\r0\r", {7.0f, 0.0f}, prompt + "7\r\n" + prompt + "0\r\n"},
      {"LF alone does nothing", "1\n2\r\n\n0\r", {12.0f, 0.0f},
       prompt + "12\r\n" + prompt + "0\r\n"},
      {"empty line", "\r\n", {0.0f}, prompt + "\r\n"},
      {"NUL is the character 0xFE", std::string("1\0" "2\r0\r", 6), {0.0f},
       retry("1\xFE" "2") + prompt + "0\r\n"},
      {"bytes 0x80 to 0xFF", high_bytes + "\r0\r", {0.0f}, retry(high_line) + prompt + "0\r\n"},
      {"overflow", "1E39\r0\r", {0.0f},
       prompt + "1E39\r\n\r\n\x9A" "berlauf\r\n" + correct_input + "\r\n" + prompt + "0\r\n"},
      {"editing codes act", "12\x1D" "3\r9\x1B" "4\r0\r", {13.0f, 4.0f, 0.0f},
       prompt + "13\r\n" + prompt + "4\r\n" + prompt + "0\r\n"},
      {"255 bytes are within the limit", std::string(254, '0') + "8\r0\r", {8.0f, 0.0f},
       prompt + std::string(254, '0') + "8\r\n" + prompt + "0\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.input, false), 0);
    EXPECT_EQ(readings, c.readings);
    EXPECT_EQ(test_support::visible(system().stdout_bytes), test_support::visible(c.output));
    EXPECT_EQ(display().cell_writes(), 0);
    EXPECT_EQ(keyboard.waits(), 0);
    EXPECT_EQ(console::current_error(), 0);
  }
}

// With standard output the console, the echo is shown as typed.
TEST_F(InputRedirectedTest, lines_shown_on_the_console) {
  EXPECT_EQ(run("100\r\n\xFF\x84\r\n0\r\n", true), 0);
  EXPECT_EQ(readings, (std::vector<float>{100.0f, 0.0f}));
  EXPECT_EQ(rows(1, 6), (std::vector<std::string>{prompt + "100", prompt + "\xFF\x84", "",
                                                  correct_input, prompt + "0", ""}));
  EXPECT_EQ(system().stdout_bytes, "");
}

// A line longer than 255 bytes loses whole blocks of 16 to the limit, and what is left is another
// number than the one typed: such a line is not converted but answered with the retry.
TEST_F(InputRedirectedTest, line_over_the_limit_is_answered_with_the_retry) {
  struct Case {
    std::string name;
    std::string line;  // typed, ending in CR
    std::string kept;  // what the line holds after the refusals
  };
  const Case cases[] = {
      // Characters 241-256 are refused as one block; 257-260 join the line: 1234 if converted.
      {"260 characters", std::string(240, '0') + std::string(16, '9') + "1234\r",
       std::string(240, '0') + "1234"},
      // The last block of 15 zeros and the 5 is refused: 0 if converted, ending the program.
      {"255 zeros and a 5", std::string(255, '0') + "5\r", std::string(240, '0')},
      // A blank of Right at the end of a full line is refused too.
      {"Right at the end", std::string(255, '0') + "\x1C\r", std::string(255, '0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.line + "7\r0\r", false), 0);
    EXPECT_EQ(readings, (std::vector<float>{7.0f, 0.0f}));
    EXPECT_EQ(system().stdout_bytes, retry(c.kept) + prompt + "7\r\n" + prompt + "0\r\n");
  }
}

// The end of standard input within a line: the display goes to the end of the line and runtime
// error 62 ends the program, with no pause prompt, exit code 0.
TEST_F(InputRedirectedTest, end_of_input_raises_error_62) {
  EXPECT_EQ(run("12", false), 0);
  EXPECT_EQ(console::current_error(), 0x103E);
  EXPECT_EQ(system().stdout_bytes, prompt + "\r\n" + input_ended_report + "\r\n");
  EXPECT_EQ(system().pauses, 0);
  EXPECT_EQ(keyboard.waits(), 0);
  EXPECT_EQ(display().cell_writes(), 0);

  EXPECT_EQ(run("100\r\n", false), 0);
  EXPECT_EQ(readings, (std::vector<float>{100.0f}));
  EXPECT_EQ(system().stdout_bytes,
            prompt + "100\r\n" + prompt + "\r\n" + input_ended_report + "\r\n");
}

// On the console the report follows the end of the typed line, even when the cursor stood on an
// earlier row of it.
TEST_F(InputRedirectedTest, end_of_input_on_the_console) {
  const std::string text(50, '5');         // rows 1 and 2
  EXPECT_EQ(run(text + "\x0B", true), 0);  // Ctrl+K: back to the start of the line
  EXPECT_EQ(rows(1, 5), (std::vector<std::string>{prompt + text.substr(0, 45), text.substr(45),
                                                  input_ended_report, "", ""}));
  EXPECT_EQ(system().pauses, 0);
  EXPECT_EQ(keyboard.waits(), 0);
  EXPECT_FALSE(console::screen().echo_mode);
  EXPECT_FALSE(console::screen().line_input_active);
}

// A byte 0x03 (Ctrl+C) in standard input is the break: the bytes before it go into the line, the
// interrupted end follows behind them, and there is no pause prompt, since standard input is not
// the console.
TEST_F(InputRedirectedTest, break_byte_ends_the_program) {
  // clang-format off
  EXPECT_EQ(run("12\x03" "0\r", false), 0);
  // clang-format on
  EXPECT_EQ(console::current_error(), 0x800D);
  EXPECT_EQ(system().stdout_bytes, prompt + "*Unterbrochen*");
  EXPECT_EQ(display().cell_writes(), 0);
  EXPECT_EQ(system().pauses, 0);
  EXPECT_EQ(keyboard.waits(), 0);

  // clang-format off
  EXPECT_EQ(run("12\x0B\x03" "0\r", true), 0);  // Ctrl+K first: the break goes to the line's end
  // clang-format on
  EXPECT_EQ(console::current_error(), 0x800D);
  EXPECT_EQ(rows(1, 2), (std::vector<std::string>{prompt + "12*Unterbrochen*", ""}));
  EXPECT_TRUE(readings.empty());
  EXPECT_EQ(system().pauses, 0);
  EXPECT_EQ(keyboard.waits(), 0);
}

// A process that feeds standard input and writes each reading only once it has read the answer
// to the one before: at every wait for its next reading the page and the next prompt have gone
// out, nothing is left collected, and the display is up to date.
TEST_F(InputRedirectedTest, whoever_feeds_the_input_sees_each_answer_before_the_next_reading) {
  const std::vector<std::string> readings_to_send = {"1500\r", "0\r"};
  for (const bool stdout_console : {false, true}) {
    SCOPED_TRACE(stdout_console ? "standard output the console" : "standard output redirected");
    prepare("100\r", stdout_console);
    std::size_t sent = 0;
    system().on_input_wait = [&] {
      EXPECT_EQ(console::collected_standard_output(), 0u);
      EXPECT_EQ(display().unflushed_changes(), 0);
      const std::string page_of_last =
          "Z\x84hlwerkstand: " + std::string(sent == 0 ? "100" : "1500");
      if (stdout_console) {
        EXPECT_EQ(test_support::row_text(display(), 1).substr(0, page_of_last.size()),
                  page_of_last);
      } else {
        const std::string& out = system().stdout_bytes;
        EXPECT_NE(out.rfind(page_of_last), std::string::npos);
        EXPECT_EQ(out.substr(out.size() - prompt.size()), prompt);  // the next prompt too
      }
      if (sent < readings_to_send.size()) system().stdin_bytes += readings_to_send[sent++];
    };
    EXPECT_EQ(console::start_program(calculator::run_calculator), 0);
    EXPECT_EQ(console::current_error(), 0);
    EXPECT_EQ(system().input_waits, 2);
  }
}

// At every end standard input is left just after the last byte the program used, for whoever
// reads it next: after the Enter of the 0, of the overflowing reading, after the Ctrl+C byte,
// and at the end of the input.
TEST_F(InputRedirectedTest, every_end_gives_back_the_input_after_the_last_byte_used) {
  struct Case {
    const char* name;
    std::string used;  // the bytes the program takes
    std::string rest;  // what follows them
    std::uint16_t error;
  };
  const Case cases[] = {
      {"normal end", "100\r0\r", "REST\r", 0},
      {"error 62 at the end of the input", "100\r12", "", 0x103E},
      {"overflow", "100\r30000\r", "REST\r", 0x1006},
      {"Ctrl+C in the input", "100\r12\x03", "0\r", 0x800D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(c.used + c.rest, false);
    EXPECT_EQ(console::start_program(calculator::run_calculator), 0);
    EXPECT_EQ(console::current_error(), c.error);
    EXPECT_EQ(system().input_given_back_at, std::optional<std::size_t>(c.used.size()));
  }
}

}  // namespace
