// The one writer of standard output: what reaches the operating system's standard output, when,
// and what a refused write leaves.
#include "console/standard_output.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen.h"

namespace {

using test_support::ScreenSetup;
using test_support::TestScreen;
using test_support::visible;

constexpr std::size_t block = console::standard_output_block_size;

// `count` bytes running through every byte value.
std::string every_byte(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(i % 256));
  return bytes;
}

// Only whole blocks reach the system while bytes are written; the flush sends the rest. Every
// byte arrives once, unchanged, in order, also when one call spans several blocks.
TEST(StandardOutput, code_page_437_goes_out_unchanged_in_whole_blocks) {
  const std::size_t sizes[] = {0, 1, block - 1, block, block + 1, 3 * block + 7};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    TestScreen t(ScreenSetup{.stdout_console = false});
    const std::string bytes = every_byte(size);
    console::write_standard_output(bytes.substr(0, size / 2));
    console::write_standard_output(bytes.substr(size / 2));
    EXPECT_EQ(static_cast<std::size_t>(t.system.stdout_writes), size / block);
    EXPECT_EQ(t.system.stdout_bytes.size(), size / block * block);
    EXPECT_EQ(console::collected_standard_output(), size % block);
    console::write_standard_output("\r\n");
    console::flush_standard_output();
    EXPECT_EQ(visible(t.system.stdout_bytes), visible(bytes + "\r\n"));
    EXPECT_EQ(console::collected_standard_output(), 0u);
    const int writes = t.system.stdout_writes;
    console::flush_standard_output();  // nothing collected: no write
    EXPECT_EQ(t.system.stdout_writes, writes);
  }
}

// A refused block is passed on to the writer once; from then on nothing reaches the system, so
// that the end that follows writes no further byte.
TEST(StandardOutput, a_refused_write_is_passed_on_and_gives_the_stream_up) {
  struct Case {
    const char* name;
    std::size_t before_failure;  // bytes written before the failing write
  };
  const Case cases[] = {{"refused at the flush", 10}, {"refused when a block fills", block + 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen t(ScreenSetup{.stdout_console = false});
    const platform::OutputFailure full{28, false};
    t.system.write_failure = full;
    EXPECT_FALSE(console::standard_output_failed());
    const auto write_and_flush = [&] {
      console::write_standard_output(every_byte(c.before_failure));
      console::flush_standard_output();
    };
    try {
      write_and_flush();
      ADD_FAILURE() << "the failure was not passed on";
    } catch (const platform::OutputFailure& failure) {
      EXPECT_EQ(failure, full);
    }
    EXPECT_TRUE(console::standard_output_failed());
    t.system.write_failure.reset();
    EXPECT_NO_THROW(write_and_flush());
    EXPECT_EQ(t.system.stdout_bytes, "");
    EXPECT_EQ(console::collected_standard_output(), 0u);
  }
}

// A signal that ends the program writes out what is collected; one that comes while a block is
// with the system leaves it alone, so that no byte goes out twice.
TEST(StandardOutput, at_a_signal_the_collected_bytes_go_out_once) {
  TestScreen t(ScreenSetup{.stdout_console = false});
  console::write_standard_output("page");
  console::write_collected_output_at_signal();
  EXPECT_EQ(t.system.stdout_bytes, "page");
  console::flush_standard_output();
  EXPECT_EQ(t.system.stdout_bytes, "page");

  console::write_standard_output("next");
  t.system.on_write = [] { console::write_collected_output_at_signal(); };
  console::flush_standard_output();
  EXPECT_EQ(t.system.stdout_bytes, "pagenext");
}

// Text that is already encoded (the command line's UTF-8) goes out as it is, in the same blocks.
TEST(StandardOutput, encoded_text_goes_out_unchanged) {
  TestScreen t(ScreenSetup{.stdout_console = false});
  const std::string text =
      "Zählwerkstand: 235 Bandende überschritten\n" + every_byte(2 * block + 3);
  console::write_standard_output_bytes(text);
  EXPECT_EQ(t.system.stdout_writes, 2);
  console::flush_standard_output();
  EXPECT_EQ(visible(t.system.stdout_bytes), visible(text));
}

}  // namespace
