#include "console/standard_output.h"

#include <array>
#include <optional>

#include "platform/platform.h"

namespace console {

namespace {

GlyphEncoding encoding_in_force = GlyphEncoding::code_page_437;  // chosen at program start

// The one place where bytes reach the system's standard output.
void send_block(const std::uint8_t* bytes, std::size_t count) {
  if (count > 0) platform::system().write_stdout(bytes, count);
}

// `bytes` in blocks of standard_output_block_size, each byte as a glyph of `encoding`, or as it
// is without one.
void write_blocks(std::string_view bytes, std::optional<GlyphEncoding> encoding) {
  std::array<std::uint8_t, standard_output_block_size> block;
  std::size_t used = 0;
  for (const char c : bytes) {
    if (used == block.size()) {
      send_block(block.data(), used);
      used = 0;
    }
    const auto byte = static_cast<std::uint8_t>(c);
    if (!encoding) {
      block[used++] = byte;
      continue;
    }
    switch (*encoding) {
      case GlyphEncoding::code_page_437:
        block[used++] = byte;
        break;
    }
  }
  send_block(block.data(), used);
}

}  // namespace

void start_standard_output(GlyphEncoding encoding) { encoding_in_force = encoding; }

void write_standard_output(std::string_view bytes) { write_blocks(bytes, encoding_in_force); }

void write_standard_output_bytes(std::string_view bytes) { write_blocks(bytes, std::nullopt); }

bool standard_output_failed() { return platform::system().stdout_failed(); }

}  // namespace console
