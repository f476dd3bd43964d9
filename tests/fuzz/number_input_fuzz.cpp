// Arbitrary bytes as an input line of up to 255 bytes, converted from an index the first byte
// chooses. Checks: no crash and no sanitizer report; the rest lies between the index and the end
// of the line; only errors 6 and 13 are raised; the value is finite; and the outcome is the
// exact reference's, bit for bit.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/number_input.h"
#include "console/runtime_error.h"
#include "tests/support/exact_decimal.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view line, std::size_t index) {
  std::fprintf(stderr, "number_input_fuzz: %s (index %zu, line \"%.*s\")\n", what, index,
               static_cast<int>(line.size()), line.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  if (line.size() > 255) line = line.substr(0, 255);
  const std::size_t index = data[0] % (line.size() + 1);

  exact::Outcome got;
  try {
    const console::ParseResult result = console::parse_number(line, index);
    if (result.rest < index || result.rest > line.size())
      fail("rest outside the line", line, index);
    if (!std::isfinite(result.value)) fail("value not finite", line, index);
    got = exact::Outcome{0, std::bit_cast<std::uint32_t>(result.value), result.rest};
  } catch (const console::RuntimeError& error) {
    if (error.number != 6 && error.number != 13) fail("unexpected error number", line, index);
    got = exact::Outcome{error.number, 0, 0};
  }
  const exact::Outcome want = exact::convert(line, index);
  if (got.error != want.error || got.bits != want.bits || got.rest != want.rest) {
    fail("differs from the exact reference", line, index);
  }
  return 0;
}
