// The shells' completion as each shell runs it: the scripts of the built program
// ("spulenlauf --completion SHELL", the files the build installs) loaded into bash with Debian's
// bash-completion, into fish, and into zsh's completion system on a pseudo-terminal
// (tests/tools/zsh_complete.zsh), and asked what they offer for a line; and the scripts of the
// option table with one row more, whose option each shell must offer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/completion.h"
#include "tests/support/posix/process.h"
#include "tests/support/posix/temporary_directory.h"

namespace {

using test_support::TemporaryDirectory;

// Runs `shell` with `arguments` in a home of its own (fish keeps files there) and gives its
// standard output; a shell that fails or writes to standard error fails the test.
std::string run_shell(const std::string& shell, const std::vector<std::string>& arguments,
                      const std::filesystem::path& home) {
  test_support::ProcessStart start;
  start.arguments = arguments;
  start.environment = {{"HOME", home.string()},
                       {"XDG_CONFIG_HOME", (home / "config").string()},
                       {"XDG_DATA_HOME", (home / "data").string()},
                       {"LC_ALL", "C.UTF-8"}};
  const test_support::ProcessResult result = test_support::run_process(shell, start);
  EXPECT_EQ(result.exit_code, 0) << shell << ": " << result.errors;
  EXPECT_EQ(result.errors, "") << shell;
  return result.output;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The words before a tab ("--span\tLaufzeit ..." -> "--span"), sorted, blank-separated.
std::string words_of(const std::vector<std::string>& entries) {
  std::vector<std::string> words;
  for (const std::string& entry : entries) words.push_back(entry.substr(0, entry.find('\t')));
  std::sort(words.begin(), words.end());
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// A line as bash hands it to a completion function: words split at blanks and around "=" (which
// is in COMP_WORDBREAKS); the last word is the one being completed, empty after a blank.
std::vector<std::string> bash_words(const std::string& line) {
  std::vector<std::string> words(1);
  for (const char c : line) {
    if (c == ' ') {
      if (!words.back().empty()) words.emplace_back();
    } else if (c == '=') {
      if (!words.back().empty()) words.emplace_back();
      words.back() = "=";
      words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  return words;
}

// What bash offers for `line` with the completion `script` loaded after bash-completion: the
// function the script registers for spulenlauf is called as bash calls it.
std::string bash_offers(const std::filesystem::path& script, const std::string& line,
                        const std::filesystem::path& home) {
  const std::string driver =
      "source /usr/share/bash-completion/bash_completion\n"
      "source \"$1\"\n"
      "COMP_LINE=$2; COMP_POINT=${#COMP_LINE}\n"
      "shift 2\n"
      "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1))\n"
      "function=$(complete -p spulenlauf | sed -n 's/.*-F \\([^ ]*\\).*/\\1/p')\n"
      "\"$function\" spulenlauf \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  std::vector<std::string> arguments = {"--norc", "-c", driver, "bash", script.string(), line};
  for (const std::string& word : bash_words(line)) arguments.push_back(word);
  return words_of(lines_of(run_shell("/bin/bash", arguments, home)));
}

// What fish offers for `line` (complete -C) with `script` sourced: "candidate\tdescription" each.
std::vector<std::string> fish_offers(const std::filesystem::path& script, const std::string& line,
                                     const std::filesystem::path& home) {
  return lines_of(run_shell(
      "/usr/bin/fish",
      {"--no-config", "-c", "source $argv[1]; complete -C $argv[2]", script.string(), line}, home));
}

// What zsh offers for each of `lines` with the completion functions of `folder`, in one zsh.
std::vector<std::vector<std::string>> zsh_offers(const std::filesystem::path& folder,
                                                 const std::vector<std::string>& lines,
                                                 const std::filesystem::path& home) {
  std::vector<std::string> arguments = {
      "-f", test_support::source_path("tests/tools/zsh_complete.zsh"), folder.string()};
  arguments.insert(arguments.end(), lines.begin(), lines.end());
  std::vector<std::vector<std::string>> offers;
  for (const std::string& offered : lines_of(run_shell("/usr/bin/zsh", arguments, home))) {
    std::vector<std::string> entries;
    std::istringstream in(offered);
    for (std::string entry; std::getline(in, entry, '|');) entries.push_back(entry);
    offers.push_back(entries);
  }
  EXPECT_EQ(offers.size(), lines.size());
  offers.resize(lines.size());
  return offers;
}

// The three scripts in the places where the shells look for them, below `folder`.
struct Scripts {
  std::filesystem::path bash, zsh_folder, fish;
};

Scripts write_scripts(const std::filesystem::path& folder, const std::string& bash,
                      const std::string& zsh, const std::string& fish) {
  const Scripts scripts{folder / "bash" / "spulenlauf", folder / "zsh",
                        folder / "fish" / "spulenlauf.fish"};
  test_support::write_file(scripts.bash, bash);
  test_support::write_file(scripts.zsh_folder / "_spulenlauf", zsh);
  test_support::write_file(scripts.fish, fish);
  return scripts;
}

// The program's own scripts, as the build writes and installs them.
Scripts program_scripts(const std::filesystem::path& folder) {
  auto script = [](const char* shell) {
    const test_support::ProcessResult result = test_support::run_process(
        test_support::program_path(), test_support::ProcessStart{{"--completion", shell}, ""});
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    return result.output;
  };
  return write_scripts(folder, script("bash"), script("zsh"), script("fish"));
}

// Every long option of the usage text, sorted, blank-separated: the list that "spulenlauf --"
// must complete to in every shell.
std::string long_options() {
  std::vector<std::string> names;
  for (const app::OptionDescription& option : app::option_descriptions()) {
    names.emplace_back(option.long_name);
  }
  return words_of(names);
}

// The names of a value set of the program's tables, sorted, blank-separated, each after `prefix`.
std::string names_of(app::ValueSet set, const std::string& prefix = "") {
  std::vector<std::string> names;
  for (const std::string_view name : app::value_names(set))
    names.push_back(prefix + std::string(name));
  return words_of(names);
}

const std::string cassettes = "L-125 L-250 L-370 L-500 L-750 L-830 L-960";
const std::string formats = names_of(app::ValueSet::formats);  // text, csv, json, ...

TEST(ShellCompletion, bash_offers_options_values_and_standard_input) {
  TemporaryDirectory directory;
  const Scripts scripts = program_scripts(directory.path());
  test_support::write_file(directory.path() / "readings.txt", "100\n");
  struct Case {
    std::string line;
    std::string offered;  // sorted
  };
  const Case cases[] = {
      {"spulenlauf --sp", "--span --speed"},
      {"spulenlauf -c ", cassettes},
      {"spulenlauf --cassette=L-7", "L-750"},
      {"spulenlauf --format ", formats},
      {"spulenlauf --format=j", "json"},
      {"spulenlauf --speed b", "beta1 beta2 beta3"},
      {"spulenlauf --completion ", "bash fish zsh"},
      {"spulenlauf 100 ", "-"},             // where a reading may come: standard input
      {"spulenlauf --from ", ""},           // a number: nothing to offer
      {"spulenlauf --span 100 ", ""},       // the second value of --span too
      {"spulenlauf --span 100 200 ", "-"},  // after both values, a reading again
      {"spulenlauf - < " + (directory.path() / "rea").string(),
       (directory.path() / "readings.txt").string()},  // a redirection: files
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(bash_offers(scripts.bash, c.line, directory.path()), c.offered);
  }
  // Every option of the table, by its long name.
  const std::string offered = bash_offers(scripts.bash, "spulenlauf --", directory.path());
  EXPECT_EQ(offered, long_options());
}

TEST(ShellCompletion, fish_offers_options_with_their_help_and_values) {
  TemporaryDirectory directory;
  const Scripts scripts = program_scripts(directory.path());
  test_support::write_file(directory.path() / "readings.txt", "100\n");
  const std::vector<std::string> speed_options =
      fish_offers(scripts.fish, "spulenlauf --sp", directory.path());
  EXPECT_EQ(speed_options,
            (std::vector<std::string>{"--span\tLaufzeit von Zählwerkstand A bis B",
                                      "--speed\tpal (Vorgabe), beta1, beta2, beta3 oder mm/s"}));
  struct Case {
    std::string line;
    std::string offered;  // sorted
  };
  const Case cases[] = {
      {"spulenlauf -c ", cassettes},
      {"spulenlauf --format=", names_of(app::ValueSet::formats, "--format=")},
      {"spulenlauf --speed ", "beta1 beta2 beta3 pal"},
      {"spulenlauf --completion ", "bash fish zsh"},
      {"spulenlauf ", "-"},
      {"spulenlauf --from ", ""},
      {"spulenlauf - < " + (directory.path() / "rea").string(),
       (directory.path() / "readings.txt").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(words_of(fish_offers(scripts.fish, c.line, directory.path())), c.offered);
  }
  EXPECT_EQ(words_of(fish_offers(scripts.fish, "spulenlauf --", directory.path())), long_options());
}

TEST(ShellCompletion, zsh_loads_the_script_and_offers_options_with_their_help_and_values) {
  TemporaryDirectory directory;
  const Scripts scripts = program_scripts(directory.path());
  // Sourced after compinit, as a user may load it, it registers itself without a word.
  EXPECT_EQ(run_shell("/usr/bin/zsh",
                      {"-f", "-c",
                       "autoload -U compinit; compinit -u -D; source \"$1/_spulenlauf\"; "
                       "print -r -- $_comps[spulenlauf]",
                       "zsh", scripts.zsh_folder.string()},
                      directory.path()),
            "_spulenlauf\n");
  struct Case {
    std::string line;
    std::string offered;  // sorted
  };
  const std::vector<Case> cases = {
      {"spulenlauf --sp", "--span --speed"},
      {"spulenlauf -c ", cassettes},
      {"spulenlauf --format=", formats},
      {"spulenlauf --speed ", "beta1 beta2 beta3 pal"},
      {"spulenlauf --completion ", "bash fish zsh"},
      {"spulenlauf ", "-"},
      {"spulenlauf --from ", ""},
      {"spulenlauf --", long_options()},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.line);
  const auto offers = zsh_offers(scripts.zsh_folder, lines, directory.path());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].line);
    EXPECT_EQ(words_of(offers[i]), cases[i].offered);
  }
  // The options come with their line of the usage text.
  ASSERT_EQ(offers[0].size(), 2u);
  EXPECT_NE(offers[0][0].find("Laufzeit von Zählwerkstand A bis B"), std::string::npos)
      << offers[0][0];
}

// A row more in the option table is an option more in every shell, with its help and its values
// (and a help line that holds what each shell must quote).
TEST(ShellCompletion, a_new_row_of_the_option_table_completes_in_every_shell) {
  std::vector<app::OptionDescription> options(app::option_descriptions().begin(),
                                              app::option_descriptions().end());
  const std::string help = "Probe [mit] 'Zeichen': \\ \"und\" $HOME";
  options.push_back({"--probe", 'P', "WERT", app::ValueSet::formats, help});
  TemporaryDirectory directory;
  const Scripts scripts =
      write_scripts(directory.path(), app::completion_script(app::Shell::bash, options),
                    app::completion_script(app::Shell::zsh, options),
                    app::completion_script(app::Shell::fish, options));

  EXPECT_EQ(bash_offers(scripts.bash, "spulenlauf --pr", directory.path()), "--probe");
  EXPECT_EQ(bash_offers(scripts.bash, "spulenlauf -P ", directory.path()), formats);

  EXPECT_EQ(fish_offers(scripts.fish, "spulenlauf --pr", directory.path()),
            std::vector<std::string>{"--probe\t" + help});
  EXPECT_EQ(words_of(fish_offers(scripts.fish, "spulenlauf -P ", directory.path())), formats);

  const auto offers =
      zsh_offers(scripts.zsh_folder, {"spulenlauf --pr", "spulenlauf -P "}, directory.path());
  ASSERT_EQ(offers[0].size(), 1u);
  EXPECT_EQ(words_of(offers[0]), "--probe");
  EXPECT_NE(offers[0][0].find(help), std::string::npos) << offers[0][0];
  EXPECT_EQ(words_of(offers[1]), formats);
}

}  // namespace
