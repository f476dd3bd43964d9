#include "console/print_items.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "console/number_output.h"
#include "console/runtime_error.h"

namespace console {

namespace {

struct PictureState {
  std::array<char, max_picture_length> text{};  // the copy of the picture
  std::size_t length = 0;                       // bytes of it in use
  bool active = false;                          // number items use the picture
  std::size_t scan = 0;                         // next picture byte not yet scanned
  bool pending = false;                         // a field waits for its number
  int pending_length = 0;                       // that field's characters, point counted
  FieldShape field;                             // its shape (valid when not too long)
};

PictureState picture;

Text picture_text() { return Text(picture.text.data(), picture.length); }

}  // namespace

// --- Items ---------------------------------------------------------------------------------

void print_text(Text text, Ending ending) {
  if (picture.active) raise_error(type_mismatch, ErrorSite::text_under_picture);
  fit_item(text.size());
  write_text(text);
  if (ending == Ending::end_line) {
    new_line();
    drop_picture();
  }
}

void print_number(float value, Ending ending) {
  if (!picture.active) {
    NumberText text = format_free(value);
    text.push(' ');
    fit_item(text.length);
    write_text(text.view());
  } else {
    if (!picture.pending) scan_picture();
    if (!picture.pending) raise_error(illegal_function_call, ErrorSite::picture_without_field);
    if (picture.pending_length > max_field_length)
      raise_error(illegal_function_call, ErrorSite::picture_field_too_long);
    const NumberText field = format_field(value, picture.field);
    picture.pending = false;
    write_text(field.view());  // the characters as put_char writes them: no fit rule
    scan_picture();
  }
  if (ending == Ending::end_line) {
    new_line();
    drop_picture();
  }
}

void print_tab(std::int16_t n) {
  const int target = (std::max(static_cast<int>(n), 1) - 1) % screen().width + 1;
  int column = output_column();
  if (target < column) {
    new_line();
    column = 1;
  }
  static constexpr std::array<char, 255> blanks = [] {
    std::array<char, 255> filled{};
    filled.fill(' ');
    return filled;
  }();
  // Written also when no space is needed: like every item, print_tab is a screen operation.
  write_text(Text(blanks.data(), static_cast<std::size_t>(std::max(target - column, 0))));
}

void finish_statement() { drop_picture(); }

// --- The picture state ---------------------------------------------------------------------

void set_picture(Text text) {
  if (text.size() > max_picture_length)
    raise_error(illegal_function_call, ErrorSite::picture_too_long);
  std::copy(text.begin(), text.end(), picture.text.begin());
  picture.length = text.size();
  picture.active = true;
  picture.scan = 0;
  picture.pending = false;
}

void drop_picture() { picture.active = false; }

bool picture_active() { return picture.active; }

void scan_picture() {
  assert(picture.active);
  const Text text = picture_text();
  const PictureField field = find_field(text, picture.scan);
  if (field.start > picture.scan) write_text(text.substr(picture.scan, field.start - picture.scan));
  if (!field.found()) {
    picture.scan = 0;
    picture.pending = false;
    return;
  }
  picture.scan = field.end;
  picture.pending = true;
  picture.pending_length = field.length;
  picture.field = field.shape;
}

void reset_print_items_for_test() { picture = PictureState{}; }

}  // namespace console
