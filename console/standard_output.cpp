#include "console/standard_output.h"

#include <array>
#include <atomic>
#include <csignal>

#include "platform/platform.h"

namespace console {

namespace {

static_assert(std::atomic<std::size_t>::is_always_lock_free, "read by signal handlers");

// The collected bytes. A signal handler may read them at any moment, so `used` grows only after
// the bytes are in place, and `sending` marks the time a block is with the system.
struct CollectedOutput {
  std::array<std::uint8_t, standard_output_block_size> bytes{};
  std::atomic<std::size_t> used{0};         // bytes collected
  volatile std::sig_atomic_t sending = 0;   // a write of the block is under way
  volatile std::sig_atomic_t given_up = 0;  // a write failed: nothing more goes out
};

GlyphEncoding encoding_in_force = GlyphEncoding::code_page_437;  // chosen at program start
CollectedOutput collected;

// The one place where bytes reach the system's standard output.
void send_collected() {
  const std::size_t count = collected.used.load(std::memory_order_acquire);
  if (count == 0 || collected.given_up != 0) return;
  collected.sending = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  try {
    platform::system().write_stdout(collected.bytes.data(), count);
  } catch (...) {
    give_up_standard_output();
    collected.sending = 0;
    throw;
  }
  collected.used.store(0, std::memory_order_release);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  collected.sending = 0;
}

// Appends bytes that are already in the output encoding, writing every block that fills.
void collect(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0 && collected.given_up == 0) {
    const std::size_t used = collected.used.load(std::memory_order_relaxed);
    const std::size_t room = collected.bytes.size() - used;
    const std::size_t taken = count < room ? count : room;
    for (std::size_t i = 0; i < taken; ++i) collected.bytes[used + i] = bytes[i];
    collected.used.store(used + taken, std::memory_order_release);
    bytes += taken;
    count -= taken;
    if (taken == room) send_collected();
  }
}

}  // namespace

void start_standard_output(GlyphEncoding encoding) {
  encoding_in_force = encoding;
  collected.used.store(0, std::memory_order_relaxed);
  collected.sending = 0;
  collected.given_up = 0;
}

void write_standard_output(std::string_view bytes) {
  switch (encoding_in_force) {
    case GlyphEncoding::code_page_437:
      collect(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      break;
  }
}

void write_standard_output_bytes(std::string_view bytes) {
  collect(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void flush_standard_output() { send_collected(); }

bool standard_output_failed() { return collected.given_up != 0; }

std::size_t collected_standard_output() { return collected.used.load(std::memory_order_relaxed); }

void give_up_standard_output() {
  collected.given_up = 1;
  collected.used.store(0, std::memory_order_release);
}

void write_collected_output_at_signal() noexcept {
  if (collected.sending != 0 || collected.given_up != 0) return;
  const std::size_t count = collected.used.load(std::memory_order_acquire);
  if (count == 0) return;
  platform::system().write_stdout_at_signal(collected.bytes.data(), count);
  collected.used.store(0, std::memory_order_release);
}

}  // namespace console
