// The command line for the web page's calculator forms: an argument list in, the whole answer in
// memory out, computed by the command line's own parser and request code.
//
//   run_page_arguments({"--at", "1:30", "-c", "750"}, settings_folder)
//     -> status 0, text "Laufzeit mindestens 90 min:\n...", csv "Laufzeit gesucht (min),...\r\n..."
//   run_page_arguments({"--at", "1:99", "-c", "750"}, settings_folder)
//     -> status 2, errors {"spulenlauf: „--at“ verlangt eine Zeit ..."}, field "--at"
//
// A question that prints figures is run twice: as asked (the text a person reads, which the page
// copies) and with its format set to CSV, exactly as "--format csv" would set it (the page's
// table, and its download). Standard input is empty, so "-" reads no reading. The settings file
// is the one in `settings_folder`, read and saved by the command line's own settings code;
// the page's platform keeps its text in the browser (app/web_rechner.cpp).
//
// The page describes its forms from description_json, so that it codes no option, cassette or
// speed name again.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "platform/files.h"

namespace app {

struct PageAnswer {
  int status = 0;                   // the exit status the command line would end with
  std::string text;                 // standard output of the question as asked
  bool has_csv = false;             // the question prints figures, so `csv` is its CSV
  std::string csv;                  // standard output of the question with --format csv
  char separator = ',';             // between the CSV's fields (--csv-de: ';')
  std::vector<std::string> errors;  // standard error, line by line, without the line ends
  std::string field;                // with a usage error: the argument it names, as given (an
                                    // option's name, a reading, or empty)
  std::string note;                 // saved_settings_note: the line over an answer that uses
                                    // saved settings, else empty

  bool operator==(const PageAnswer&) const = default;
};

// Parses and carries out `arguments` (argv[1] onwards) as the command line does.
PageAnswer run_page_arguments(std::span<const std::string_view> arguments,
                              const platform::SettingsFolder& settings_folder);

// The line above an answer computed with saved settings: the command line's own line of the
// recorder in effect ("eigenes Gerät: K = 1.0606 (aus /browser/spulenlauf/spulenlauf.conf), Tempo
// pal"), when the settings file (`shown_file`, as messages show it) sets a value that `request`
// uses (an option given wins over the file, and a calibration finds its own K); else empty.
std::string saved_settings_note(const cli::Request& request, const cli::Settings& saved,
                                std::string_view shown_file);

// The answer as one JSON object: {"status": 0, "text": "...", "csv": "..." or null,
// "separator": ",", "errors": ["..."], "field": "...", "note": "..."}.
std::string answer_json(const PageAnswer& answer);

// What the page's forms are made of, as one JSON object: "options", each
// {"long": "--cassette", "short": "c", "value": "KASSETTE", "values": 1, "help": "..."} ("short"
// empty when there is none, "values" 0, 1 or 2), and the cassettes' labels in "cassettes", in the
// order of their tables.
std::string description_json();

}  // namespace app
