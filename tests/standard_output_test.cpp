// The one writer of standard output: what reaches the operating system's standard output.
#include "console/standard_output.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen.h"

namespace {

using test_support::ScreenSetup;
using test_support::TestScreen;
using test_support::visible;

// `count` bytes running through every byte value.
std::string every_byte(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(i % 256));
  return bytes;
}

TEST(StandardOutput, code_page_437_sends_every_byte_unchanged_across_blocks) {
  constexpr std::size_t block = console::standard_output_block_size;
  const std::size_t sizes[] = {0, 1, block - 1, block, block + 1, 3 * block + 7};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    TestScreen t(ScreenSetup{.stdout_console = false});
    console::start_standard_output(console::GlyphEncoding::code_page_437);
    const std::string bytes = every_byte(size);
    console::write_standard_output(bytes);
    console::write_standard_output("\r\n");
    EXPECT_EQ(visible(t.system.stdout_bytes), visible(bytes + "\r\n"));
  }
}

// Text that is already encoded (the command line's UTF-8) goes out as it is, batched the same
// way; a failed write is reported to the writer from then on.
TEST(StandardOutput, encoded_text_unchanged_and_a_failed_write_reported) {
  constexpr std::size_t block = console::standard_output_block_size;
  TestScreen t(ScreenSetup{.stdout_console = false});
  const std::string text = "Zählwerkstand: 235 Bandende überschritten\n" + every_byte(2 * block + 3);
  console::write_standard_output_bytes(text);
  EXPECT_EQ(visible(t.system.stdout_bytes), visible(text));
  EXPECT_FALSE(console::standard_output_failed());
  t.system.fail_writes = true;
  console::write_standard_output_bytes("x");
  EXPECT_TRUE(console::standard_output_failed());
}

}  // namespace
