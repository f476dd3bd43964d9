#include "app/completion.h"

#include <cassert>
#include <string_view>
#include <vector>

namespace app {

namespace {

constexpr std::string_view program_name = "spulenlauf";
// What "-" stands for where a reading may come, as fish and zsh describe it.
constexpr std::string_view standard_input_help =
    "Zählwerkstände zeilenweise von der Standardeingabe";
constexpr std::string_view reading_name = "Zählwerkstand";  // the message of zsh for a reading

// Whether `word` is a shell word that needs no quoting in any of the three shells.
[[maybe_unused]] bool plain_word(std::string_view word) {
  if (word.empty()) return false;
  for (const char c : word) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

// The names of a value set separated by blanks ("L-125 L-250 ...").
std::string word_list(ValueSet set) {
  std::string words;
  for (const std::string_view name : value_names(set)) {
    assert(plain_word(name));
    if (!words.empty()) words += ' ';
    words += name;
  }
  return words;
}

// `text` between single quotes for bash, zsh and fish alike when it holds no quote or backslash;
// otherwise as each shell reads it: a quote ends, is escaped, and begins again in bash and zsh,
// fish takes \' and \\ inside the quotes.
std::string single_quoted(std::string_view text, Shell shell) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += shell == Shell::fish ? "\\'" : "'\\''";
    } else if (c == '\\' && shell == Shell::fish) {
      quoted += "\\\\";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string short_option(const OptionDescription& option) { return {'-', option.short_name}; }

// The first line of every script: what it is and where it comes from.
std::string head(std::string_view shell) {
  return "# The completion of " + std::string(program_name) + " for " + std::string(shell) +
         ", written by \"" + std::string(program_name) + " --completion " + std::string(shell) +
         "\"\n# from the program's table of options.\n";
}

// bash: bash-completion's _init_completion splits "--format=cs" and completes the file of a
// redirection on its own; the options' help lines are not shown by bash.
std::string bash_script(std::span<const OptionDescription> options) {
  std::string script = head("bash");
  script += "_spulenlauf() {\n";
  script += "  local cur prev words cword split\n";
  script += "  _init_completion -s || return\n";
  script += "  case $prev in\n";
  std::string free_values;    // the options whose value is no set: nothing to offer
  std::string all_names;      // every option's names
  std::string second_values;  // the options of two values
  for (const OptionDescription& option : options) {
    assert(plain_word(option.long_name));
    std::string names(option.long_name);
    if (option.short_name != 0) names += " | " + short_option(option);
    all_names += (all_names.empty() ? "" : " ") + std::string(option.long_name);
    if (option.short_name != 0) all_names += " " + short_option(option);
    if (option.value_name.empty()) continue;
    if (option.two_values) second_values += (second_values.empty() ? "" : " | ") + names;
    if (option.values == ValueSet::none) {
      free_values += (free_values.empty() ? "" : " | ") + names;
      continue;
    }
    script += "    " + names + ")\n";
    script += "      COMPREPLY=($(compgen -W '" + word_list(option.values) + "' -- \"$cur\"))\n";
    script += "      return\n";
    script += "      ;;\n";
  }
  if (!free_values.empty()) {
    script += "    " + free_values + ")\n";
    script += "      return\n";
    script += "      ;;\n";
  }
  script += "  esac\n";
  if (!second_values.empty()) {
    script += "  if ((cword > 1)); then\n";
    script += "    case ${words[cword - 2]} in\n";
    script += "      " + second_values + ") return ;;\n";
    script += "    esac\n";
    script += "  fi\n";
  }
  script += "  $split && return\n";
  script += "  if [[ $cur == -* ]]; then\n";
  script += "    COMPREPLY=($(compgen -W '" + all_names + " -' -- \"$cur\"))\n";
  script += "  else\n";
  script += "    COMPREPLY=($(compgen -W '-' -- \"$cur\"))\n";
  script += "  fi\n";
  script += "} &&\n";
  script += "  complete -F _spulenlauf " + std::string(program_name) + "\n";
  return script;
}

// A help line inside zsh's brackets, where ":", "[", "]" and "\" need a backslash.
std::string zsh_description(std::string_view help) {
  std::string text;
  for (const char c : help) {
    if (c == ':' || c == '[' || c == ']' || c == '\\') text += '\\';
    text += c;
  }
  return text;
}

// zsh: one argument description of _arguments per option, every option allowed more than once
// (as the program takes them: the last value counts, or each one for -c and --calibrate). The
// file is a function when compinit loads it from $fpath and defines one when it is sourced.
std::string zsh_script(std::span<const OptionDescription> options) {
  std::string script = "#compdef " + std::string(program_name) + "\n" + head("zsh");
  script += "_spulenlauf() {\n";
  script += "_arguments -S : \\\n";
  for (const OptionDescription& option : options) {
    assert(plain_word(option.long_name));
    const bool joined_value = !option.value_name.empty() && !option.two_values;
    std::string names;  // "-c+" takes a value joined or next, "--cassette=" after "=" or next
    if (option.short_name != 0) {
      names = "{" + short_option(option) + (joined_value ? "+" : "") + "," +
              std::string(option.long_name) + (joined_value ? "=" : "") + "}";
    } else {
      names = std::string(option.long_name) + (joined_value ? "=" : "");
    }
    std::string values;  // ":message:action" per value
    if (!option.value_name.empty()) {
      std::string_view value_names_left = option.value_name;  // "A B": one message per value
      while (!value_names_left.empty()) {
        const std::size_t blank = value_names_left.find(' ');
        const std::string_view message = value_names_left.substr(0, blank);
        const std::string action =
            option.values == ValueSet::none ? " " : "(" + word_list(option.values) + ")";
        values += ":" + std::string(message) + ":" + action;
        value_names_left =
            blank == std::string_view::npos ? "" : value_names_left.substr(blank + 1);
      }
    }
    const std::string description = "[" + zsh_description(option.help) + "]" + values;
    if (option.short_name != 0) {
      script += "  '*'" + names + single_quoted(description, Shell::zsh) + " \\\n";
    } else {
      script += "  " + single_quoted("*" + names + description, Shell::zsh) + " \\\n";
    }
  }
  // A reading: "-", described; in the list "((word\:description))" a blank needs a backslash too.
  std::string standard_input;
  for (const char c : zsh_description(standard_input_help)) {
    if (c == ' ') standard_input += '\\';
    standard_input += c;
  }
  script += "  " +
            single_quoted("*:" + std::string(reading_name) + ":((-\\:" + standard_input + "))",
                          Shell::zsh) +
            "\n";
  script += "}\n";
  script += "if [[ ${zsh_eval_context[-1]} == loadautofunc ]]; then\n";
  script += "  _spulenlauf \"$@\"\n";
  script += "else\n";
  script += "  compdef _spulenlauf " + std::string(program_name) + "\n";
  script += "fi\n";
  return script;
}

// fish: one "complete" per option, with its help line; no files, but where a redirection
// asks for one (which fish completes by itself).
std::string fish_script(std::span<const OptionDescription> options) {
  std::string script = head("fish");
  const std::string complete = "complete -c " + std::string(program_name);
  script += complete + " -f\n";
  for (const OptionDescription& option : options) {
    assert(plain_word(option.long_name) && option.long_name.starts_with("--"));
    std::string names = complete;
    if (option.short_name != 0) names += " -s " + std::string{option.short_name};
    names += " -l " + std::string(option.long_name.substr(2));
    if (!option.value_name.empty()) names += " -x";  // a value follows, and it is no file
    // The values on a line of their own, so that they are not shown with the option's help; the
    // option's line comes after it, whose help fish then shows for the option.
    if (option.values != ValueSet::none) {
      script += names + " -a " + single_quoted(word_list(option.values), Shell::fish) + "\n";
    }
    script += names + " -d " + single_quoted(option.help, Shell::fish) + "\n";
  }
  script += complete + " -a - -d " + single_quoted(standard_input_help, Shell::fish) + "\n";
  return script;
}

}  // namespace

std::string completion_script(Shell shell, std::span<const OptionDescription> options) {
  switch (shell) {
    case Shell::bash:
      return bash_script(options);
    case Shell::zsh:
      return zsh_script(options);
    case Shell::fish:
      return fish_script(options);
  }
  assert(false && "a shell without a script");
  return {};
}

}  // namespace app
