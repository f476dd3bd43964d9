// The display on a terminal: the 80 x 25 text screen drawn in the top-left of the terminal's
// normal screen (never its alternate screen).
//
// The display keeps the screen model; every operation changes only the model, and `flush` sends
// what changed as one write. The first frame pushes what the terminal showed before into its
// scrollback, so the program starts on an empty screen at row 1, column 1 and the earlier text is
// kept. A terminal smaller than 80 x 25 shows the part that fits; after a change of size, or after
// the process continues from a stop, the whole model is drawn again. At the end the last screen
// stays, with the cursor where the program left it (see TerminalSession).
#pragma once

#include "platform/platform.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/session.h"

namespace platform {

// The renderer's options from the environment: NO_COLOR, COLORTERM and TERM.
RendererOptions renderer_options_from_environment();

class TerminalDisplay final : public Display {
 public:
  // Draws on the session's terminal, which must have one (session.has_terminal()).
  TerminalDisplay(TerminalSession& session, RendererOptions options);
  ~TerminalDisplay() override;

  int columns() const override { return model_.columns; }
  int rows() const override { return model_.rows; }
  int start_row() const override { return 1; }
  int start_column() const override { return 1; }
  // The terminal's own shape: set again at the end, it is restored.
  CursorLines start_cursor_lines() const override { return terminal_default_cursor; }

  void write_cells(int row, int column, const Cell* cells, int count) override;
  void scroll_up(int top, int bottom, std::uint8_t fill_attribute) override;
  void fill(int top, int left, int bottom, int right, std::uint8_t attribute) override;
  void set_cursor_position(int row, int column) override;
  void set_cursor_lines(CursorLines lines) override;
  void set_cursor_visible(bool visible) override;
  void bell() override;
  void load_palette() override;  // the terminal's palette is left alone
  void flush() override;

  // Draws everything again: after a size change (`continued` false) or after continuing from a
  // stop (`continued` true, when the screen starts over as at the first frame).
  void repaint(bool continued);

  const ScreenModel& model() const { return model_; }

 private:
  void touch() { used_ = true; }
  void send_frame();

  TerminalSession& session_;
  ScreenModel model_;          // what the program wants shown
  TerminalRenderer renderer_;  // what the terminal shows, and the bytes between
  bool used_ = false;          // a screen operation has run: the terminal is ours to draw on
};

}  // namespace platform
