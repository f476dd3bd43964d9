// The shells' completion of the command line, written from the table of options, so that every
// option the program has completes, with its line of the usage text where the shell shows one,
// and every value from the program's own tables (cassettes, formats, speeds, shells):
//
//   spulenlauf --completion bash   a function for bash (with Debian's bash-completion) and its
//                                  "complete -F"; installed as
//                                  share/bash-completion/completions/spulenlauf
//   spulenlauf --completion zsh    a function for zsh's completion system ("#compdef"), installed
//                                  as share/zsh/vendor-completions/_spulenlauf
//   spulenlauf --completion fish   "complete" commands for fish, installed as
//                                  share/fish/vendor_completions.d/spulenlauf.fish
//
// Where a reading may stand, the shells offer "-" (the readings of standard input); a file comes
// through a redirection, which each shell completes on its own ("spulenlauf - < readings.txt").
// An option's value of no set (a number, a time) completes nothing: the shells show only its name.
// The scripts are UTF-8, like the usage text.
#pragma once

#include <span>
#include <string>

#include "app/command_line.h"

namespace app {

// The script of `shell` for the options `options` (option_descriptions(), or a test's table).
// Names of options and of values must be shell words that need no quoting (letters, digits,
// "-", "." and "_"); the help lines may hold anything.
std::string completion_script(Shell shell, std::span<const OptionDescription> options);

}  // namespace app
