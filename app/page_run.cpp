/*
 * Runs one argument list as the command line would, but with memory in place of the standard
 * streams, and hands the outcome back as a PageAnswer. The arguments pass through
 * parse_command_line, and the resulting action decides which fields of the answer are filled.
 * Figures are computed by cli::run_request, once in the format asked for and once as CSV, while
 * the texts of the other actions come from their own functions. answer_json turns such an answer
 * into JSON, and description_json does the same for the option table and the cassette labels, from
 * which forms can be built.
 */
#include "app/page_run.h"

#include <optional>

#include "app/command_line.h"
#include "app/completion.h"
#include "calculator/tape_model.h"
#include "cli/output_format.h"
#include "cli/recorder.h"
#include "cli/settings.h"

namespace app {

namespace {

// Standard output or standard error kept in a string; it never closes.
class TextOutput final : public cli::OutputStream {
 public:
  void write(std::string_view bytes) override { text += bytes; }
  bool closed() const override { return false; }

  std::string text;  // what was written
};

// Standard input that has ended before the first read.
class NoInput final : public cli::InputStream {
 public:
  // Zero bytes means the end of input, so a request that reads standard input ends at once instead
  // of waiting.
  std::size_t read(char*, std::size_t) override { return 0; }
};

struct StreamsRun {
  int status;
  std::string output;
  std::string errors;
};

StreamsRun run_in_memory(const cli::Request& request,
                         const platform::SettingsFolder& settings_folder) {
  NoInput input;
  TextOutput output;
  TextOutput errors;
  cli::Streams streams{input, output, errors};
  const int status = cli::run_request(request, streams, settings_folder);
  // The texts are moved out only after the run has returned, since the streams write into these
  // local objects until then.
  return {status, std::move(output.text), std::move(errors.text)};
}

// The lines of `text` without their line feeds.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    // Without a further line feed `end` is npos, and substr then takes the rest. Thus "a\n\nb\n"
    // gives "a", "" and "b": an empty line inside is kept, but the last line feed adds none.
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// What the settings file in `settings_folder` holds, and its name as messages show it; nothing
// when it has no place or cannot be read (the run itself reports that).
struct SavedSettings {
  cli::Settings settings;
  std::string shown_file;
};

SavedSettings saved_settings(const platform::SettingsFolder& settings_folder) {
  try {
    const std::filesystem::path file = cli::settings_file_in(settings_folder);
    return {cli::read_settings(file), cli::shown_path(file)};
  } catch (const cli::SettingsError&) {
    // Only a SettingsError ends here, as default settings and an empty file name; any other
    // exception passes on to the caller.
    return {};
  }
}

}  // namespace

std::string saved_settings_note(const cli::Request& request, const cli::Settings& saved,
                                std::string_view shown_file) {
  const bool speed_only = request.mode == cli::Request::Mode::calibrate;  // it finds its own K
  const cli::RecorderInEffect recorder = cli::recorder_in_effect(
      saved, request.settings, {std::string(shown_file), std::string(), true});
  // A saved ratio doesn't count for a calibration, so there the note depends on the speed alone.
  // The result is empty when nothing in effect comes from the settings file.
  const bool saved_used =
      (!speed_only && recorder.ratio_source == cli::SettingSource::settings_file) ||
      recorder.speed_source == cli::SettingSource::settings_file;
  return saved_used ? cli::recorder_line(recorder, speed_only) : std::string();
}

PageAnswer run_page_arguments(std::span<const std::string_view> arguments,
                              const platform::SettingsFolder& settings_folder) {
  const Command command = parse_command_line(arguments);
  PageAnswer answer;
  switch (command.action) {
    case Action::print_figures: {
      // Read before the runs, so that the note describes the settings as they stood before a
      // request that could change the file.
      const SavedSettings saved = saved_settings(settings_folder);
      const StreamsRun asked = run_in_memory(command.request, settings_folder);
      cli::Request as_csv = command.request;
      as_csv.output.format = cli::Format::csv;
      // The parser refuses hours and minutes with any format but text. This request is altered
      // after parsing, so the option has to be cleared by hand.
      as_csv.output.hours_minutes = false;
      const StreamsRun csv = run_in_memory(as_csv, settings_folder);
      // Status and errors come from the run asked for alone; those of the CSV run are dropped,
      // which keeps each message from appearing twice.
      answer.status = asked.status;
      answer.text = asked.output;
      // Set even when the run failed, so figures always carry a CSV string, possibly an empty one,
      // while other actions give null in the JSON.
      answer.has_csv = true;
      answer.csv = csv.output;
      answer.separator = as_csv.output.csv.separator;
      answer.errors = lines_of(asked.errors);
      answer.note = saved_settings_note(command.request, saved.settings, saved.shown_file);
      break;
    }
    case Action::usage_error:
      answer.status = exit_usage;
      answer.errors = lines_of(usage_error_text(command));
      // For a fault in an option's value this is the option's name, by which a form can find the
      // field concerned.
      answer.field = command.argument;
      break;
    case Action::show_help:
      answer.text = help_text();
      break;
    case Action::show_version:
      answer.text = version_text();
      break;
    case Action::show_completion:
      answer.text = completion_script(command.shell, option_descriptions());
      break;
    case Action::run_calculator:  // no arguments: the page's screen is the calculator
      break;
  }
  return answer;
}

std::string answer_json(const PageAnswer& answer) {
  std::string json = "{\"status\": " + std::to_string(answer.status);
  json += ", \"text\": " + cli::json_string(answer.text);
  json += ", \"csv\": " + (answer.has_csv ? cli::json_string(answer.csv) : std::string("null"));
  // The view covers exactly one character, as a single char has no terminating zero to stop at.
  json += ", \"separator\": " + cli::json_string(std::string_view(&answer.separator, 1));
  json += ", \"errors\": [";
  for (std::size_t i = 0; i < answer.errors.size(); ++i) {
    json += (i > 0 ? ", " : "") + cli::json_string(answer.errors[i]);
  }
  json += "], \"field\": " + cli::json_string(answer.field);
  json += ", \"note\": " + cli::json_string(answer.note) + "}";
  return json;
}

std::string description_json() {
  std::string json = "{\"options\": [";
  const char* separator = "";
  for (const OptionDescription& option : option_descriptions()) {
    // The number of arguments that follow the option: 0 for --help, 1 for --cassette, 2 for --span
    // with its "A B".
    const int values = option.value_name.empty() ? 0 : option.two_values ? 2 : 1;
    // A missing short name is the character 0, which must become an empty string and not a string
    // holding a zero byte.
    const std::string short_name = option.short_name != 0 ? std::string{option.short_name} : "";
    json += separator;
    json += "\n  {\"long\": " + cli::json_string(option.long_name) +
            ", \"short\": " + cli::json_string(short_name) +
            ", \"value\": " + cli::json_string(option.value_name) +
            ", \"values\": " + std::to_string(values) +
            ", \"help\": " + cli::json_string(option.help) + "}";
    separator = ",";
  }
  json += "],\n \"cassettes\": [";
  // The loop above leaves "," behind, which would otherwise stand before the first cassette and
  // break the JSON.
  separator = "";
  for (const calculator::CassetteRow& row : calculator::cassette_rows) {
    json += separator + cli::json_string(row.label);
    separator = ", ";
  }
  return json + "]}\n";
}

}  // namespace app
