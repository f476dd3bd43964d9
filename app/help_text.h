// The usage text of --help around its option lines, kept as it reads in app/help.txt; the build
// turns that file into this constant (cmake/embed_text.cmake). The line "{options}" stands where
// command_line.cpp puts one line per option of its table.
#pragma once

#include <string_view>

namespace app {

extern const std::string_view help_template;

}  // namespace app
