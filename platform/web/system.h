// The operating-system services of a web page.
//
// A page has no standard streams: standard input and output are always the console, so nothing
// is ever read from or written to a stream (the calls find the input ended and write nothing),
// and no signal ends the program. There is no operating
// system's Ctrl+C checking either: Ctrl+C and Pause always reach the program as keys, so the
// checking reads as off and switching it does nothing. The pause lets the browser run meanwhile.
// The end of a run is shown on the page, which offers to start again.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "platform/web/page.h"

namespace platform {

class WebSystem final : public System {
 public:
  explicit WebSystem(Page& page) : page_(page) {}

  bool stdin_is_console() override { return true; }
  bool stdout_is_console() override { return true; }
  std::optional<std::uint8_t> read_stdin_byte() override { return std::nullopt; }
  std::size_t read_stdin(std::uint8_t*, std::size_t) override { return 0; }
  bool stdin_byte_ready() override { return true; }  // the end of the input, at once
  void end_input() override {}
  void write_stdout(const std::uint8_t*, std::size_t) override {}
  void write_stdout_at_signal(const std::uint8_t*, std::size_t) noexcept override {}
  bool ctrl_c_checking() override { return false; }
  void set_ctrl_c_checking(bool) override {}

  // Lets 100 ms pass.
  void pause() override { page_.sleep(pause_milliseconds); }

  // Shows how the run ended, `notice` (UTF-8), and returns when the user starts again.
  void end_run(std::string_view notice) { page_.end_run(notice); }

 private:
  static constexpr int pause_milliseconds = 100;

  Page& page_;
};

}  // namespace platform
