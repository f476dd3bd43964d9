// The web page's calculator forms (web/rechner.js) as a module of its own, loaded only when the
// page shows them: the command line's parser and request code behind two calls.
//
//   rechner_description()               description_json (app/page_run.h)
//   rechner_cassette(name)              the label of the cassette a -c value names, or ""
//   rechner_run(argc, argv, settings)   answer_json of the arguments, with "settings" added: the
//                                       settings file's text after the run, or null
//
// The settings file is kept by the browser: the page hands in the text it keeps (nullptr: none),
// it becomes the file in the module's memory file system at the place the command line's
// settings code looks, and the file's text after the run comes back for the page to keep. A
// calibration's --save thus writes it as the command line does, temporary file and all.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_run.h"
#include "calculator/tape_model.h"
#include "cli/output_format.h"
#include "cli/reading.h"
#include "cli/settings.h"
#include "platform/files.h"

namespace {

// The settings file's folder in the module's memory.
constexpr const char* settings_folder = "/browser";

std::string result;  // the text the last call returned, kept until the next call

const char* kept(std::string text) {
  result = std::move(text);
  return result.c_str();
}

void put_settings_file(const std::filesystem::path& file, const char* text) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  if (text == nullptr) return;
  std::filesystem::create_directories(file.parent_path(), ignored);
  if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fputs(text, out);
    std::fclose(out);
  }
}

std::optional<std::string> settings_file_text(const std::filesystem::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    text.append(buffer, count);
  }
  std::fclose(in);
  return text;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* rechner_description() { return kept(app::description_json()); }

EMSCRIPTEN_KEEPALIVE const char* rechner_cassette(const char* name) {
  const std::optional<std::size_t> row = cli::cassette_named(name);
  return kept(row ? std::string(calculator::cassette_rows[*row].label) : std::string());
}

EMSCRIPTEN_KEEPALIVE const char* rechner_run(int argc, const char* const* argv,
                                             const char* settings) {
  // The module starts with the umask 0777, under which a saved file could not be read back; a
  // new settings file gets the permissions a login's usual umask gives.
  umask(022);
  const platform::SettingsFolder place{std::filesystem::path(settings_folder), {}};
  const std::filesystem::path file = cli::settings_file_in(place);
  put_settings_file(file, settings);
  const std::vector<std::string_view> arguments(argv, argv + argc);
  std::string json = app::answer_json(app::run_page_arguments(arguments, place));
  const std::optional<std::string> after = settings_file_text(file);
  json.pop_back();  // the closing brace
  json += ", \"settings\": " + (after ? cli::json_string(*after) : std::string("null")) + "}";
  return kept(std::move(json));
}

}  // extern "C"
