#include "platform/terminal/display.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace platform {

RendererOptions renderer_options_from_environment() {
  const char* term = std::getenv("TERM");
  RendererOptions options;
  options.colours = choose_colour_tier(std::getenv("NO_COLOR"), std::getenv("COLORTERM"), term);
  options.cursor_shapes = terminal_has_cursor_shapes(term);
  return options;
}

namespace {

RendererOptions for_session(RendererOptions options, const TerminalSession& session) {
  options.line_feed_returns = session.line_feed_returns();
  return options;
}

}  // namespace

TerminalDisplay::TerminalDisplay(TerminalSession& session, RendererOptions options)
    : session_(session), model_(80, 25), renderer_(for_session(options, session), session.size()) {
  assert(session.has_terminal());
  session_.set_hand_back(TerminalRenderer::restore_sequence(options.cursor_shapes));
  session_.set_repaint_handler([this](bool continued) { repaint(continued); });
}

TerminalDisplay::~TerminalDisplay() { session_.set_repaint_handler(nullptr); }

void TerminalDisplay::write_cells(int row, int column, const Cell* cells, int count) {
  assert(row >= 1 && row <= model_.rows && column >= 1 && count >= 0 &&
         column + count - 1 <= model_.columns);
  touch();
  for (int i = 0; i < count; ++i) model_.at(row, column + i) = cells[i];
}

void TerminalDisplay::scroll_up(int top, int bottom, std::uint8_t fill_attribute) {
  assert(top >= 1 && top <= bottom && bottom <= model_.rows);
  touch();
  for (int row = top; row < bottom; ++row) {
    for (int column = 1; column <= model_.columns; ++column) {
      model_.at(row, column) = model_.at(row + 1, column);
    }
  }
  for (int column = 1; column <= model_.columns; ++column) {
    model_.at(bottom, column) = Cell{0x20, fill_attribute};
  }
}

void TerminalDisplay::fill(int top, int left, int bottom, int right, std::uint8_t attribute) {
  assert(top >= 1 && top <= bottom && bottom <= model_.rows);
  assert(left >= 1 && left <= right && right <= model_.columns);
  touch();
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column)
      model_.at(row, column) = Cell{0x20, attribute};
  }
}

void TerminalDisplay::set_cursor_position(int row, int column) {
  assert(row >= 1 && row <= model_.rows && column >= 1 && column <= model_.columns + 1);
  touch();
  model_.cursor_row = row;
  model_.cursor_column = column;
}

void TerminalDisplay::set_cursor_lines(CursorLines lines) {
  touch();
  model_.cursor_lines = lines;
}

void TerminalDisplay::set_cursor_visible(bool visible) {
  touch();
  model_.cursor_visible = visible;
}

void TerminalDisplay::bell() {
  touch();
  ++model_.bells;
}

void TerminalDisplay::load_palette() { touch(); }

void TerminalDisplay::flush() {
  session_.service_events();
  send_frame();
}

void TerminalDisplay::repaint(bool continued) {
  if (continued) {
    renderer_.restart(session_.size());
    session_.note_screen_forgotten();
  } else {
    renderer_.resize(session_.size());
  }
  send_frame();
}

void TerminalDisplay::send_frame() {
  if (!used_) return;
  const std::string bytes = renderer_.frame(model_);
  model_.bells = 0;
  // Noted before the write: a signal that ends the process halfway through it finds the terminal
  // already changed (line wrap off, the cursor hidden) and must hand it back.
  if (renderer_.started()) {
    session_.note_screen_drawn(renderer_.end_row(model_), renderer_.end_column(model_));
  }
  session_.write(bytes);
}

}  // namespace platform
