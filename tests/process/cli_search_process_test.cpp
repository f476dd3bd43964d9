// The searches, the tape speeds and ratios, the calibration and the settings file, as the built
// program: every option and error case with its exit status, standard output and standard
// error; saving the calibration and reading it back; the environment without a place for the
// settings file; the order of figures and error lines in one pipe; and the calculator without
// arguments, which never reads the file.
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/posix/cli_cases.h"
#include "tests/support/posix/process.h"
#include "tests/support/posix/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using test_support::CliCase;
using test_support::ProcessResult;

// clang-format off
const CliCase cases[] = {
    // Where to stop, and where a time is left: a reading per cassette, or a failure of its own.
    {"where to stop, minutes and H:MM", {"--at", "1:30", "-c", "750", "-c", "960"}, "", 0,
     "Laufzeit mindestens 90 min:\n"
     "       Zählwerkstand  Laufzeit   Restzeit\n"
     "L-750            707  90.1 min  104.9 min\n"
     "L-960            735  90.0 min  160.0 min\n",
     ""},
    {"decimal comma, hours and minutes", {"--at", "90,5", "--hm", "-c", "750"}, "", 0,
     "Laufzeit mindestens 90.5 min (1:31):\n"
     "       Zählwerkstand  Laufzeit         Restzeit\n"
     "L-750            710  90.6 min  1:31  104.4 min  1:44\n",
     ""},
    {"a time beyond one cassette's capacity", {"--at", "90", "-c", "125", "-c", "750"}, "", 1,
     "Laufzeit mindestens 90 min:\n"
     "       Zählwerkstand  Laufzeit   Restzeit\n"
     "L-750            707  90.1 min  104.9 min\n",
     "spulenlauf: 90 min passen nicht auf L-125 (sie fasst 30 min)\n"},
    {"the capacity itself runs past the end", {"--at", "30", "-c", "125"}, "", 0,
     "Laufzeit mindestens 30 min:\n"
     "       Zählwerkstand  Laufzeit  Restzeit\n"
     "L-125            176  30.3 min  -0.3 min  Bandende überschritten\n",
     ""},
    {"nothing answered", {"--at", "31", "-c", "L-125"}, "", 1,
     "",
     "spulenlauf: 31 min passen nicht auf L-125 (sie fasst 30 min)\n"},
    {"where a time is left", {"--left", "30", "-c", "750", "-c", "960"}, "", 0,
     "Restzeit höchstens 30 min:\n"
     "       Zählwerkstand   Laufzeit  Restzeit\n"
     "L-750           1118  165.0 min  30.0 min\n"
     "L-960           1451  220.0 min  30.0 min\n",
     ""},
    {"the full capacity is left at 0", {"--left", "30", "-c", "125"}, "", 0,
     "Restzeit höchstens 30 min:\n"
     "       Zählwerkstand  Laufzeit  Restzeit\n"
     "L-125              0   0.0 min  30.0 min\n",
     ""},
    {"left beyond capacity", {"--left", "30,5", "-c", "125"}, "", 1,
     "",
     "spulenlauf: 30.5 min passen nicht auf L-125 (sie fasst 30 min)\n"},
    // Spans and fits.
    {"span", {"--span", "500", "1000", "-c", "750", "-c", "960"}, "", 0,
     "Von Zählwerkstand 500 bis 1000:\n"
     "          Dauer\n"
     "L-750  83.1 min\n"
     "L-960  76.8 min\n",
     ""},
    {"negative span", {"--span", "1000", "500", "--hm", "-c", "750"}, "", 0,
     "Von Zählwerkstand 1000 bis 500:\n"
     "           Dauer\n"
     "L-750  -83.1 min  -1:23  rückwärts (B vor A)\n",
     ""},
    {"span past the end", {"--span", "1210", "1875", "-c", "750"}, "", 0,
     "Von Zählwerkstand 1210 bis 1875:\n"
     "           Dauer\n"
     "L-750  162.2 min  Bandende überschritten\n",
     ""},
    {"span from an overflowing reading",
     {"--span", "30000", "100", "-c", "750", "-c", "960"}, "", 1,
     "",
     "spulenlauf: Zählwerkstand „30000“: Überlauf\n"},
    {"fits", {"--fits", "90", "--after", "1000", "-c", "960", "-c", "750"}, "", 0,
     "90 min hinter Zählwerkstand 1000:\n"
     "                     Restzeit      übrig\n"
     "L-960  passt        116.7 min   26.7 min\n"
     "L-750  passt nicht   53.2 min  -36.8 min\n",
     ""},
    {"fits with hours", {"--fits", "1:30", "--after", "1400", "-c", "830", "--hm"}, "", 0,
     "90 min (1:30) hinter Zählwerkstand 1400:\n"
     "                    Restzeit            übrig\n"
     "L-830  passt nicht   1.0 min  0:01  -89.0 min  -1:29\n",
     ""},
    {"fits after an overflowing reading", {"--after", "3E38", "--fits", "10", "-c", "750"}, "", 1,
     "",
     "spulenlauf: Zählwerkstand „3E38“: Überlauf\n"},
    // The formats, with the failures on standard error as in text.
    {"at as csv", {"--at", "90", "--format", "csv", "-c", "750", "-c", "125"}, "", 1,
     "Laufzeit gesucht (min),Kassette,Zählwerkstand,Laufzeit (min),Restzeit (min),Bandende "
     "überschritten,K des Geräts,Quelle von K,Tempo des Geräts,Quelle des Tempos\r\n"
     "90,L-750,707,90.1,104.9,0,1.1,eingebaut,pal,eingebaut\r\n",
     "spulenlauf: 90 min passen nicht auf L-125 (sie fasst 30 min)\n"},
    {"left as German csv", {"--left", "30", "--csv-de", "-c", "750"}, "", 0,
     "Restzeit gesucht (min);Kassette;Zählwerkstand;Laufzeit (min);Restzeit (min);Bandende "
     "überschritten;K des Geräts;Quelle von K;Tempo des Geräts;Quelle des Tempos\r\n"
     "30;L-750;1118;165,0;30,0;0;1,1;eingebaut;pal;eingebaut\r\n",
     ""},
    {"span as json", {"--span", "1000", "500", "--format", "json", "-c", "750"}, "", 0,
     "{\"from\": 1000, \"to\": 500, "
     "\"deck_ratio\": 1.1, \"deck_ratio_source\": \"eingebaut\", \"deck_speed\": \"pal\", \"deck_speed_source\": \"eingebaut\", \"cassettes\": [\n"
     "  {\"cassette\": \"L-750\", \"minutes\": -83.1, \"backwards\": true, \"past_end\": "
     "false}\n"
     "]}\n",
     ""},
    {"fits as json", {"--fits", "90", "--after", "1400", "--format=json", "-c", "830"}, "", 0,
     "{\"minutes\": 90, \"after\": 1400, "
     "\"deck_ratio\": 1.1, \"deck_ratio_source\": \"eingebaut\", \"deck_speed\": \"pal\", \"deck_speed_source\": \"eingebaut\", \"cassettes\": [\n"
     "  {\"cassette\": \"L-830\", \"fits\": false, \"minutes_remaining\": 1.0, "
     "\"minutes_left_over\": -89.0}\n"
     "]}\n",
     ""},
    // The calibration: K, its stretch, and per point the measured and the model's minutes.
    // Points that fit best with a ratio no recorder has: no K, nothing saved, status 1.
    {"calibration beyond any recorder", {"--calibrate", "1E-45=200", "-c", "960"}, "", 1,
     "",
     "spulenlauf: Kalibrierung: diese Punkte bestimmen kein K von 0.1 bis 10 (am besten passt "
     "ein K, das kein Recorder hat, oder jedes gleich gut)\n"},
    {"calibration beyond any recorder, not saved",
     {"--calibrate", "10=190", "-c", "750", "--save"}, "", 1,
     "",
     "spulenlauf: Kalibrierung: diese Punkte bestimmen kein K von 0.1 bis 10 (am besten passt "
     "ein K, das kein Recorder hat, oder jedes gleich gut)\n",
     "ratio = 1.2\n", "ratio = 1.2\n"},
    {"calibration, one point", {"--calibrate", "600=69.4", "-c", "750"}, "", 0,
     "Kalibrierung auf L-750, Bandgeschwindigkeit pal (18.73 mm/s):\n"
     "Zählwerkstand  gemessen    Modell  Abweichung\n"
     "          600  69.4 min  69.5 min     0.1 min\n"
     "\n"
     "K = 1.053 Umdrehungen je Zählwerkseinheit (ohne Kalibrierung 1.1);\n"
     "jedes K von etwa 1.052 bis 1.055 passt gleich gut.\n"
     "Verwenden mit „--ratio 1.053“ oder mit „--save“ speichern.\n",
     ""},
    {"calibration, two points, json",
     {"--calibrate", "600=1:09", "--calibrate=1100=2:34", "-c", "750", "--format", "json"}, "", 0,
     "{\"cassette\": \"L-750\", \"speed\": \"pal\", \"ratio\": 1.0606439, \"ratio_lowest\": "
     "1.0604546, \"ratio_highest\": 1.0608333, "
     "\"deck_ratio\": 1.1, \"deck_ratio_source\": \"eingebaut\", \"deck_speed\": \"pal\", \"deck_speed_source\": \"eingebaut\", \"points\": [\n"
     "  {\"reading\": 600, \"minutes_measured\": 69, \"minutes_model\": 70.010124, "
     "\"residual\": 1.0101242},\n"
     "  {\"reading\": 1100, \"minutes_measured\": 154, \"minutes_model\": 153.5793, "
     "\"residual\": -0.42070007}\n"
     "]}\n",
     ""},
    {"calibration at another speed, csv",
     {"--calibrate", "600=1:09", "--speed", "beta2", "-c", "750", "--format", "csv"}, "", 0,
     "Kassette,Bandgeschwindigkeit,K,K von,K bis,Zählwerkstand,gemessen (min),Modell (min),"
     "Abweichung (min),K des Geräts,Quelle von K,Tempo des Geräts,Quelle des Tempos\r\n"
     "L-750,beta2,1.105,1.1041667,1.1058332,600,69,69.027374,0.027374268,1.1,eingebaut,beta2,"
     "Option\r\n",
     ""},
    // Tape speeds and ratios, in every mode.
    {"speed beta2", {"--speed", "beta2", "--at", "90", "-c", "750"}, "", 0,
     "eigenes Gerät: K = 1.1, Tempo beta2 (Option)\n"
     "Laufzeit mindestens 90 min:\n"
     "       Zählwerkstand  Laufzeit  Restzeit\n"
     "L-750            745  90.3 min  92.4 min\n",
     ""},
    {"speed in mm/s and ratio, readings",
     {"--speed", "19,05", "--ratio", "1,2", "-c", "750", "100"}, "", 0,
     "eigenes Gerät: K = 1.2, Tempo 19.05 mm/s (Option)\n"
     "Zählwerkstand: 100\n"
     "          Laufzeit      Restzeit\n"
     "L-750     10.5 min     181.2 min\n",
     ""},
    {"speed and ratio, table",
     {"--table", "--to", "100", "-c", "750", "--speed", "beta1", "--ratio", "1.2"}, "", 0,
     "eigenes Gerät: K = 1.2, Tempo beta1 (Option)\n"
     "Zählwerkstand   L-750\n"
     "            0     0.0\n"
     "           50     2.4\n"
     "          100     5.0\n",
     ""},
    {"speed, standard input", {"--speed", "Beta3", "-c", "960", "-"}, "2000\n", 0,
     "eigenes Gerät: K = 1.1, Tempo beta3 (Option)\n"
     "Zählwerkstand: 2000\n"
     "          Laufzeit      Restzeit\n"
     "L-960    488.8 min    -137.5 min  Bandende überschritten\n",
     ""},
    // Usage errors: nothing computed, status 2.
    {"TIME minutes above 59", {"--at", "1:75", "-c", "750"}, "", 2,
     "",
     "spulenlauf: „--at“ verlangt eine Zeit in Minuten (90, 90,5) oder Stunden:Minuten (1:30),"
     " nicht „1:75“\n"},
    {"TIME no number", {"--left", "abc", "-c", "750"}, "", 2,
     "",
     "spulenlauf: „--left“ verlangt eine Zeit in Minuten (90, 90,5) oder Stunden:Minuten "
     "(1:30), nicht „abc“\n"},
    {"TIME negative", {"--at", "-5", "-c", "750"}, "", 2,
     "",
     "spulenlauf: „--at“ verlangt eine Zeit in Minuten (90, 90,5) oder Stunden:Minuten (1:30),"
     " nicht „-5“\n"},
    {"TIME empty", {"--fits=", "--after", "0", "-c", "750"}, "", 2,
     "",
     "spulenlauf: „--fits“ verlangt eine Zeit in Minuten (90, 90,5) oder Stunden:Minuten "
     "(1:30), nicht „“\n"},
    {"missing TIME", {"-c", "750", "--at"}, "", 2,
     "",
     "spulenlauf: Option „--at“ verlangt einen Wert (Hilfe mit „spulenlauf --help“)\n"},
    {"missing second reading of span", {"-c", "750", "--span", "100"}, "", 2,
     "",
     "spulenlauf: Option „--span“ verlangt zwei Werte (Hilfe mit „spulenlauf --help“)\n"},
    {"missing both readings of span", {"-c", "750", "--span"}, "", 2,
     "",
     "spulenlauf: Option „--span“ verlangt einen Wert (Hilfe mit „spulenlauf --help“)\n"},
    {"span reading not a number", {"--span", "100", "x", "-c", "750"}, "", 2,
     "",
     "spulenlauf: „--span“ verlangt einen Zählwerkstand (eine Zahl), nicht „x“\n"},
    {"after not a number", {"--fits", "90", "--after", "1.2.3", "-c", "750"}, "", 2,
     "",
     "spulenlauf: „--after“ verlangt einen Zählwerkstand (eine Zahl), nicht „1.2.3“\n"},
    {"fits without after", {"--fits", "90", "-c", "750"}, "", 2,
     "",
     "spulenlauf: „--fits“ verlangt „--after A“, den Zählwerkstand dahinter (Hilfe mit "
     "„spulenlauf --help“)\n"},
    {"after without fits", {"--after", "100", "-c", "750", "100"}, "", 2,
     "",
     "spulenlauf: „--after“ gilt nur mit „--fits“ (Hilfe mit „spulenlauf --help“)\n"},
    {"no cassette", {"--at", "90"}, "", 2,
     "",
     "spulenlauf: „--at“ verlangt eine Kassette (-c KASSETTE) (Hilfe mit „spulenlauf "
     "--help“)\n"},
    {"two modes", {"--at", "90", "--table"}, "", 2,
     "",
     "spulenlauf: „--table“ passt nicht zu „--at“\n"},
    {"two search modes", {"--left", "9", "--span", "1", "2", "-c", "750"}, "", 2,
     "",
     "spulenlauf: „--span“ passt nicht zu „--left“\n"},
    {"readings with a search", {"--at", "90", "-c", "750", "100"}, "", 2,
     "",
     "spulenlauf: unerwartetes Argument „100“ (Hilfe mit „spulenlauf --help“)\n"},
    {"hm with csv in a search", {"--at", "90", "-c", "750", "--hm", "--format", "csv"}, "", 2,
     "",
     "spulenlauf: „--hm“ gilt nur für die Textausgabe, nicht für CSV, JSON und die Tabelle\n"},
    {"unknown speed", {"--speed", "vhs", "100"}, "", 2,
     "",
     "spulenlauf: „--speed“ verlangt pal, beta1, beta2, beta3 oder eine Zahl von 5 bis 100"
     " (mm/s), nicht „vhs“\n"},
    {"speed zero", {"--speed", "0", "100"}, "", 2,
     "",
     "spulenlauf: „--speed“ verlangt pal, beta1, beta2, beta3 oder eine Zahl von 5 bis 100"
     " (mm/s), nicht „0“\n"},
    {"ratio zero", {"--ratio", "0", "100"}, "", 2,
     "",
     "spulenlauf: „--ratio“ verlangt eine Zahl von 0.1 bis 10 (Umdrehungen je "
     "Zählwerkseinheit), nicht „0“\n"},
    {"ratio negative", {"--ratio", "-1.1", "100"}, "", 2,
     "",
     "spulenlauf: „--ratio“ verlangt eine Zahl von 0.1 bis 10 (Umdrehungen je "
     "Zählwerkseinheit), nicht „-1.1“\n"},
    {"ratio no number", {"--ratio", "schnell", "100"}, "", 2,
     "",
     "spulenlauf: „--ratio“ verlangt eine Zahl von 0.1 bis 10 (Umdrehungen je "
     "Zählwerkseinheit), nicht „schnell“\n"},
    // Beyond what a recorder can have: the endless table and the columns past 80 they gave.
    {"ratio too small", {"--table", "--ratio", "1E-45", "-c", "960"}, "", 2,
     "",
     "spulenlauf: „--ratio“ verlangt eine Zahl von 0.1 bis 10 (Umdrehungen je "
     "Zählwerkseinheit), nicht „1E-45“\n"},
    {"ratio too large", {"--ratio", "10.5", "100"}, "", 2,
     "",
     "spulenlauf: „--ratio“ verlangt eine Zahl von 0.1 bis 10 (Umdrehungen je "
     "Zählwerkseinheit), nicht „10.5“\n"},
    {"speed too slow", {"--speed", "1e-30", "100"}, "", 2,
     "",
     "spulenlauf: „--speed“ verlangt pal, beta1, beta2, beta3 oder eine Zahl von 5 bis 100"
     " (mm/s), nicht „1e-30“\n"},
    {"speed too fast", {"--speed", "100.5", "100"}, "", 2,
     "",
     "spulenlauf: „--speed“ verlangt pal, beta1, beta2, beta3 oder eine Zahl von 5 bis 100"
     " (mm/s), nicht „100.5“\n"},
    {"the settings file's ratio too small", {"--table", "-c", "960"}, "", 2,
     "",
     "spulenlauf: {file}, Zeile 1: „1E-45“ ist kein Übersetzungsverhältnis (eine Zahl von 0.1 "
     "bis 10 wie 1.1)\n",
     "ratio = 1E-45\n"},
    {"missing ratio", {"100", "--ratio"}, "", 2,
     "",
     "spulenlauf: Option „--ratio“ verlangt einen Wert (Hilfe mit „spulenlauf --help“)\n"},
    {"speed alone", {"--speed", "pal"}, "", 2,
     "",
     "spulenlauf: kein Zählwerkstand angegeben (Hilfe mit „spulenlauf --help“)\n"},
    {"calibrate without =", {"--calibrate", "600", "-c", "750"}, "", 2,
     "",
     "spulenlauf: „--calibrate“ verlangt ZÄHLWERKSTAND=ZEIT mit einem Zählwerkstand über 0 "
     "(etwa 1000=1:30), nicht „600“\n"},
    {"calibrate at reading 0", {"--calibrate", "0=5", "-c", "750"}, "", 2,
     "",
     "spulenlauf: „--calibrate“ verlangt ZÄHLWERKSTAND=ZEIT mit einem Zählwerkstand über 0 "
     "(etwa 1000=1:30), nicht „0=5“\n"},
    {"calibrate bad time", {"--calibrate", "600=1:60", "-c", "750"}, "", 2,
     "",
     "spulenlauf: „--calibrate“ verlangt ZÄHLWERKSTAND=ZEIT mit einem Zählwerkstand über 0 "
     "(etwa 1000=1:30), nicht „600=1:60“\n"},
    {"calibrate two cassettes", {"--calibrate", "600=69", "-c", "750", "-c", "960"}, "", 2,
     "",
     "spulenlauf: „--calibrate“ gilt für genau eine Kassette (ein -c)\n"},
    {"calibrate with ratio", {"--calibrate", "600=69", "-c", "750", "--ratio", "1.2"}, "", 2,
     "",
     "spulenlauf: „--ratio“ passt nicht zu „--calibrate“\n"},
    {"save without calibrate", {"--save", "-c", "750", "100"}, "", 2,
     "",
     "spulenlauf: „--save“ gilt nur mit „--calibrate“ (Hilfe mit „spulenlauf --help“)\n"},
    // The settings file: its ratio and speed, the options over it, its errors (status 2).
    {"the settings file's ratio", {"-c", "750", "100"}, "", 0,
     "eigenes Gerät: K = 1.2 (aus {file}), Tempo pal\n"
     "Zählwerkstand: 100\n"
     "          Laufzeit      Restzeit\n"
     "L-750     10.7 min     184.3 min\n",
     "",
     "ratio = 1.2\n"},
    {"options over the file", {"-c", "750", "--ratio", "1.1", "--speed", "pal", "100"}, "", 0,
     "Zählwerkstand: 100\n"
     "          Laufzeit      Restzeit\n"
     "L-750      9.8 min     185.2 min\n",
     "",
     "ratio = 1.2\n"
     "speed = beta2\n"},
    {"the file's speed in a search", {"--at", "90", "-c", "750"}, "", 0,
     "eigenes Gerät: K = 1.1, Tempo beta2 (aus {file})\n"
     "Laufzeit mindestens 90 min:\n"
     "       Zählwerkstand  Laufzeit  Restzeit\n"
     "L-750            745  90.3 min  92.4 min\n",
     "",
     "# Recorder im Keller\n"
     "speed = beta2\n"},
    {"a malformed line", {"-c", "750", "100"}, "", 2,
     "",
     "spulenlauf: {file}, Zeile 2: „schnell“ ist keine Bandgeschwindigkeit (pal, beta1, beta2,"
     " beta3 oder 5 bis 100 mm/s)\n",
     "ratio = 1.2\n"
     "speed = schnell\n"},
    {"an unknown key", {"--at", "90", "-c", "750"}, "", 2,
     "",
     "spulenlauf: {file}, Zeile 2: unbekannte Einstellung „length“ (bekannt sind ratio und "
     "speed)\n",
     "\n"
     "length = 10\n"},
    {"a line without =", {"--table"}, "", 2,
     "",
     "spulenlauf: {file}, Zeile 1: „ratio“ ist keine Einstellung der Form „Schlüssel = Wert“\n",
     "ratio\n"},
};
// clang-format on

TEST(CommandLineSearches, every_option_and_error_case) { test_support::check_cli_cases(cases); }

// The program with these environment changes.
ProcessResult run_with(const std::vector<std::string>& arguments,
                       std::vector<test_support::EnvironmentChange> environment,
                       const std::string& input = "") {
  // Only the arguments and the input are set when the start is built; the environment follows by
  // assignment, so that the vector taken by value can be moved into it. A test that reuses its
  // environment for several runs passes a copy each time and keeps its own.
  test_support::ProcessStart start{arguments, input};
  start.environment = std::move(environment);
  // The result carries the exit status, standard output and standard error separately. It cannot
  // show in which order the two streams were written, so the test of that order starts the program
  // itself with one pipe.
  return test_support::run_process(test_support::program_path(), start);
}

// Takes a path so that callers can join folders with "/" and hand over the result directly;
// read_file wants a string.
std::string file_text(const fs::path& file) { return test_support::read_file(file.string()); }

// --save writes the ratio found (and the speed given) into the settings file, which every later
// run then reads: the same figures as with the options themselves, until an option overrides it.
TEST(CommandLineSearches, saved_calibration_is_read_back) {
  // Declared before everything that uses its path, so it is destroyed last and the folder outlives
  // all runs of this test.
  const test_support::TemporaryDirectory home;
  // The settings folder is set to the temporary directory, so the file saved and read back here is
  // the test's own and not the one in the usual place of whoever runs the tests.
  const std::vector<test_support::EnvironmentChange> environment = {
      {"XDG_CONFIG_HOME", home.path().string()}};
  // Nothing has written this path yet: the first --save has to create the folder "spulenlauf" as
  // well as the file in it.
  const fs::path file = home.path() / "spulenlauf" / "spulenlauf.conf";

  // Two points, 69 min at reading 600 and 154 min at 1100, are fitted at beta2. The speed has to
  // be an option here because no settings file exists yet, and being given it is saved along with
  // the ratio.
  const ProcessResult saved = run_with({"--calibrate", "600=1:09", "--calibrate", "1100=2:34", "-c",
                                        "750", "--speed", "beta2", "--save"},
                                       environment);
  EXPECT_EQ(saved.exit_code, 0);
  EXPECT_EQ(saved.errors, "");
  // The message has to name the full path with its closing full stop and newline, so a shortened
  // or different path fails.
  EXPECT_NE(saved.output.find("Gespeichert in " + file.string() + ".\n"), std::string::npos)
      << saved.output;
  const std::string text = file_text(file);
  // The leading newline makes the key match only at the start of a line, not inside a comment or a
  // longer key. It also means that something has to stand before the ratio's line in the saved
  // file.
  const std::size_t ratio_at = text.find("\nratio = ");
  // An assertion that ends the test, because the next line calculates with this position: npos + 9
  // would wrap round to 8 and cut some unrelated piece of text out of the file.
  ASSERT_NE(ratio_at, std::string::npos) << text;
  // "\nratio = " is 9 characters long, so the value starts at ratio_at + 9 and runs up to the next
  // newline. With ratio_at = 20 and the value 1.105, it starts at 29, the newline is at 34, and
  // the length is 34 - 20 - 9 = 5. The search for that newline starts at ratio_at + 1, or it would
  // find the one at ratio_at again.
  const std::string ratio = text.substr(ratio_at + 9, text.find('\n', ratio_at + 1) - ratio_at - 9);
  // The ratio is compared as text, so the file has to hold exactly the digits shown to the user.
  // The space behind it closes the number: a file with 1.10 would not match a shown 1.105.
  EXPECT_NE(saved.output.find("K = " + ratio + " "), std::string::npos) << saved.output;
  // With a newline on both sides the whole line is pinned: no second value and no trailing text.
  EXPECT_NE(text.find("\nspeed = beta2\n"), std::string::npos) << text;

  // What the file now gives, and what the options give without it.
  const std::vector<std::string> search = {"--at", "1:30", "-c", "750", "-c", "960"};
  // Neither --ratio nor --speed is given, so any difference from the built-in recorder has to come
  // from the saved file.
  const ProcessResult from_file = run_with(search, environment);
  std::vector<std::string> with_options = search;
  // The ratio goes in as the very text taken from the file. Rounding or reformatting it here could
  // change a last digit of the figures and break the comparison below.
  with_options.insert(with_options.end(), {"--ratio", ratio, "--speed", "beta2"});
  // Nothing is ever created under "none", so this run finds no settings file and has its ratio and
  // speed from the options alone.
  const ProcessResult from_options =
      run_with(with_options, {{"XDG_CONFIG_HOME", (home.path() / "none").string()}});
  EXPECT_EQ(from_file.exit_code, 0);
  EXPECT_EQ(from_file.errors, "");
  // The same figures, said to come from the file and from the options.
  const std::string own = "eigenes Gerät: K = " + ratio + ", Tempo beta2";
  // The first line names the source and so differs between the two runs. Both outputs are compared
  // from their first newline on, which covers the heading and the figures of both cassettes.
  EXPECT_EQ(from_file.output.substr(from_file.output.find('\n')),
            from_options.output.substr(from_options.output.find('\n')));
  // rfind with position 0 can match only at the very start, so this is a test for a prefix: the
  // recorder's line has to be the first thing printed. Elsewhere in these tests rfind(..., 0) is
  // used the same way.
  EXPECT_EQ(from_file.output.rfind(own + " (aus " + file.string() + ")\n", 0), 0u)
      << from_file.output;
  // Where ratio and speed have the same source it is named once, behind the speed, and stands for
  // both.
  EXPECT_EQ(from_options.output.rfind(own + " (Option)\n", 0), 0u) << from_options.output;

  // The options override the file: the model's own figures again.
  std::vector<std::string> model_options = search;
  // These are the built-in values. With them the program prints no line about the recorder, even
  // though they were given as options, so the two outputs below can be compared whole without
  // cutting off a first line.
  model_options.insert(model_options.end(), {"--ratio", "1.1", "--speed", "pal"});
  const ProcessResult overridden = run_with(model_options, environment);
  const ProcessResult model =
      run_with(search, {{"XDG_CONFIG_HOME", (home.path() / "none").string()}});
  EXPECT_EQ(overridden.output, model.output);
  // Shows that the file does change the output of this search. If it had no effect, the comparison
  // above would hold without any option overriding anything.
  EXPECT_NE(overridden.output, from_file.output);

  // Saving again changes the ratio's line and keeps the rest of the file; the ratio saved is the
  // one the text shows.
  test_support::write_file(file, "# mein Recorder\n" + text);
  // No --speed this time: the program has to calibrate at the beta2 from the file. The single
  // point differs from the two fitted before, so that a different ratio comes out.
  const ProcessResult again =
      run_with({"--calibrate", "600=69.4", "-c", "750", "--save"}, environment);
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_NE(again.output.find("Gespeichert in " + file.string() + ".\n"), std::string::npos)
      << again.output;
  // The newline in front picks the result's own line and not a "K = " within some other line, such
  // as the one that names the recorder.
  const std::size_t shown_ratio = again.output.find("\nK = ");
  ASSERT_NE(shown_ratio, std::string::npos) << again.output;
  // "\nK = " is 5 characters long and the number ends at the next space. For a shown 1.053 that
  // space is at shown_ratio + 10, which gives the length 10 - 5 = 5. The search has to start
  // behind the prefix, since the prefix has spaces of its own.
  const std::string new_ratio = again.output.substr(
      shown_ratio + 5, again.output.find(' ', shown_ratio + 5) - shown_ratio - 5);
  // The two ratios have to differ for the check of the file below to mean anything: with equal
  // ones, a file left untouched would pass it.
  EXPECT_NE(new_ratio, ratio);  // a point at the file's speed, beta2
  const std::string changed = file_text(file);
  // The comment put in front by hand has to survive as the first line; a save that wrote the file
  // afresh from the two settings would lose it.
  EXPECT_EQ(changed.rfind("# mein Recorder\n", 0), 0u) << changed;
  EXPECT_NE(changed.find("\nratio = " + new_ratio + "\n"), std::string::npos) << changed;
  // The speed stays although this run did not give one: a save without --speed must not drop or
  // reset the line already there.
  EXPECT_NE(changed.find("\nspeed = beta2\n"), std::string::npos) << changed;
}

// Where the settings file is: XDG_CONFIG_HOME, else HOME/.config; with neither, no file is read
// and --save cannot save, which it says, with the calibration still shown and status 1.
TEST(CommandLineSearches, place_of_the_settings_file) {
  const test_support::TemporaryDirectory home;
  // The file stands at the place under HOME and nowhere else. Its ratio of 1.2 makes it visible in
  // the output whether it was read: reading 100 gives 10.7 min with it and 9.8 min without.
  test_support::write_file(home.path() / ".config" / "spulenlauf" / "spulenlauf.conf",
                           "ratio = 1.2\n");
  const std::vector<std::string> reading = {"-c", "750", "100"};
  // Contains the file's full path, so these cases prove which file was used and not just that some
  // ratio of 1.2 took effect.
  const std::string l750_at_ratio_1_2 =
      "eigenes Gerät: K = 1.2 (aus " +
      (home.path() / ".config" / "spulenlauf" / "spulenlauf.conf").string() + "), Tempo pal\n" +
      "Zählwerkstand: 100\n          Laufzeit      Restzeit\nL-750     10.7 min     184.3 min\n";
  // The built-in recorder: other figures and no line about the recorder. This is what a run prints
  // when it finds no settings file.
  const std::string l750_at_100 =
      "Zählwerkstand: 100\n          Laufzeit      Restzeit\nL-750      9.8 min     185.2 min\n";
  // The environment is a list of changes in which std::nullopt removes a variable. That differs
  // from setting it to a value the program does not accept, such as the relative path below.
  struct Case {
    const char* name;
    std::vector<test_support::EnvironmentChange> environment;
    std::string output;
  };
  // The third case pins the order of the two places: "elsewhere" holds no file while the one under
  // HOME exists, and the answer is still the built-in one. A set absolute XDG_CONFIG_HOME
  // therefore decides alone; a missing file there does not lead on to HOME.
  const Case places[] = {
      {"HOME/.config without XDG_CONFIG_HOME",
       {{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", home.path().string()}},
       l750_at_ratio_1_2},
      {"a relative XDG_CONFIG_HOME counts as unset",
       {{"XDG_CONFIG_HOME", "config"}, {"HOME", home.path().string()}},
       l750_at_ratio_1_2},
      {"XDG_CONFIG_HOME before HOME",
       {{"XDG_CONFIG_HOME", (home.path() / "elsewhere").string()}, {"HOME", home.path().string()}},
       l750_at_100},
      {"neither", {{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}}, l750_at_100},
  };
  for (const Case& c : places) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = run_with(reading, c.environment);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, c.output);
    // Holds for "neither" too: merely reading without a place for the file is no error and gives
    // no warning, since the built-in values are enough for an answer.
    EXPECT_EQ(result.errors, "");
  }

  // The same environment as in the last case above, now with something to write, which is what
  // turns the missing place into an error.
  const ProcessResult unsaved =
      run_with({"--calibrate", "600=69.4", "-c", "750", "--save"},
               {{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}});
  // Status 1 and not 2: the command line was valid and the calibration worked, only the saving
  // failed.
  EXPECT_EQ(unsaved.exit_code, 1);
  EXPECT_EQ(unsaved.errors,
            "spulenlauf: weder XDG_CONFIG_HOME noch HOME ist gesetzt: die Einstellungsdatei hat "
            "keinen Ort\n");
  // 600=69.4 on L-750 gives 1.053 at pal with the built-in recorder, as in the table of cases
  // above. The result has to reach standard output although the program ends with an error.
  EXPECT_NE(unsaved.output.find("K = 1.053 "), std::string::npos) << unsaved.output;
  // The message about saving must not appear when nothing was saved, or a user who reads only
  // standard output would be misled.
  EXPECT_EQ(unsaved.output.find("Gespeichert"), std::string::npos) << unsaved.output;
}

// A path in an error line is printable as an argument is: an ESC in XDG_CONFIG_HOME reaches the
// terminal as \x1B, whether the file is read (a malformed line) or saved (no such folder).
TEST(CommandLineSearches, paths_in_error_lines_are_printable) {
  const test_support::TemporaryDirectory home;
  // ESC [2J is the terminal sequence that clears the screen. Printed raw in an error message, a
  // folder of this name would wipe the terminal instead of naming the file.
  const fs::path config = home.path() / "a\x1B[2Jb";
  // The doubled backslash puts four visible characters, \x1B, in the place of the one control
  // byte. The rest of the sequence, [2J, is printable and stays as it is.
  const std::string shown = home.path().string() + "/a\\x1B[2Jb";
  // The folder on disk has the raw byte in its name. The program has to open the file by the real
  // path and may escape it only for display, otherwise it would find no file and report no error.
  test_support::write_file(config / "spulenlauf" / "spulenlauf.conf", "speed = schnell\n");
  const ProcessResult read = run_with({"100"}, {{"XDG_CONFIG_HOME", config.string()}});
  // Status 2, as for a malformed settings file under an ordinary path: the escaping changes how
  // the path looks, not how the error is treated.
  EXPECT_EQ(read.exit_code, 2);
  EXPECT_EQ(read.errors,
            "spulenlauf: " + shown +
                "/spulenlauf/spulenlauf.conf, Zeile 1: „schnell“ ist keine "
                "Bandgeschwindigkeit (pal, beta1, beta2, beta3 oder 5 bis 100 mm/s)\n");
  // The literal is split because \x takes in as many hexadecimal digits as follow. "c\x07d" would
  // read the d as a third digit and give the single character 0x7D, a closing brace, and no
  // control byte at all. A regular file of this name blocks the folder that --save needs.
  test_support::write_file(home.path() /
                               "c\x07"
                               "d",
                           "kein Verzeichnis\n");
  const ProcessResult saved = run_with({"--calibrate", "600=69.4", "-c", "750", "--save"},
                                       {{"XDG_CONFIG_HOME", (home.path() / "c\x07"
                                                                           "d")
                                                                .string()}});
  EXPECT_EQ(saved.exit_code, 1);
  // Only the start of the line is pinned, up to the folder that cannot be made. The rest of the
  // path and the reason behind it are left open; on a mismatch the whole line is printed.
  EXPECT_EQ(saved.errors.rfind("spulenlauf: " + home.path().string() + "/c\\x07d/spulenlauf", 0),
            0u)
      << saved.errors;
}

// Standard output and standard error into one pipe (2>&1): the error line of a cassette that
// cannot answer stands between the figures of the cassettes asked for before and after it.
TEST(CommandLineSearches, error_lines_keep_the_order_of_the_cassettes) {
  // The expected text holds both streams joined as they arrive, so a wrong order fails even when
  // each stream is right on its own.
  struct Case {
    std::vector<std::string> arguments;
    std::string both;  // what the pipe carries
  };
  const std::string l125 = "spulenlauf: 90 min passen nicht auf L-125 (sie fasst 30 min)\n";
  // The first case has the failing cassette between two that answer. In the second it comes first,
  // and its error line still follows the CSV header: the header has to be out before the first
  // failure is reported, although with no answer at all, as in the table above, none is printed.
  const Case merged[] = {
      {{"--at", "90", "-c", "750", "-c", "125", "-c", "960"},
       "Laufzeit mindestens 90 min:\n"
       "       Zählwerkstand  Laufzeit   Restzeit\n"
       "L-750            707  90.1 min  104.9 min\n" +
           l125 + "L-960            735  90.0 min  160.0 min\n"},
      {{"--at", "90", "-c", "125", "-c", "750", "--format", "csv"},
       "Laufzeit gesucht (min),Kassette,Zählwerkstand,Laufzeit (min),Restzeit (min),Bandende "
       "überschritten,K des Geräts,Quelle von K,Tempo des Geräts,Quelle des Tempos\r\n" +
           l125 + "90,L-750,707,90.1,104.9,0,1.1,eingebaut,pal,eingebaut\r\n"},
  };
  for (const Case& c : merged) {
    // The last argument, "960" or "csv", is enough to tell the two cases apart in a failure
    // message.
    SCOPED_TRACE(c.arguments.back());
    // A fresh pipe for each case, so that the end of the data belongs to this run's program alone.
    test_support::Pipe both;
    // The same write end is passed for standard output and standard error, which is what 2>&1 does
    // in a shell. Buffered output that is not flushed before an error line is written would
    // therefore show up here in the wrong place.
    const pid_t child = test_support::spawn(test_support::program_path(), c.arguments,
                                            {-1, both.write_end, both.write_end});
    // Has to come before the reading: a pipe reports its end only when all write ends are closed.
    // With the test's own still open, reading to the end would go on waiting after the program had
    // finished.
    both.close_write();
    // Reads before waiting for the program. The other way round, a program that fills the pipe
    // would block in its write while the test waited for it to end.
    EXPECT_EQ(test_support::read_to_end(both.read_end), c.both);
    // The time limit keeps a program that has closed its output but does not end from holding up
    // the whole test run.
    const std::optional<int> status = test_support::wait_within(child, std::chrono::seconds(10));
    // The order of the tests matters: the status is looked at only if there is one, and
    // WEXITSTATUS below has a meaning only after WIFEXITED has confirmed a normal end and not one
    // by a signal.
    ASSERT_TRUE(status && WIFEXITED(*status));
    // One cassette without an answer is enough for status 1, even when the others were answered.
    EXPECT_EQ(WEXITSTATUS(*status), 1);
  }
}

// A save that fails (the file's directory cannot be made: a regular file stands where it would
// be) is reported with the file's name, status 1, and nothing is left behind.
TEST(CommandLineSearches, failed_save_is_reported) {
  const test_support::TemporaryDirectory home;
  // The file stands where the settings folder belongs, so the path of the settings file leads
  // through a regular file. Before the save the program looks for its settings there too; that has
  // to count as no file and not as an error, or the calibration would not get as far as its
  // result.
  test_support::write_file(home.path() / "spulenlauf", "kein Verzeichnis\n");
  const ProcessResult result = run_with({"--calibrate", "600=69.4", "-c", "750", "--save"},
                                        {{"XDG_CONFIG_HOME", home.path().string()}});
  EXPECT_EQ(result.exit_code, 1);
  // The prefix test pins the program's name and the path up to the obstacle, and leaves open how
  // the reason behind it is worded.
  EXPECT_EQ(result.errors.rfind("spulenlauf: " + (home.path() / "spulenlauf").string(), 0), 0u)
      << result.errors;
  // The ratio found is printed despite the failed save, so it can still be used with --ratio
  // without calibrating again.
  EXPECT_NE(result.output.find("K = 1.053 "), std::string::npos) << result.output;
  // The obstacle itself has to keep its contents: the save must not remove or overwrite a file it
  // finds where its folder should be.
  EXPECT_EQ(file_text(home.path() / "spulenlauf"), "kein Verzeichnis\n");
}

// The calculator without arguments never reads the settings file: with a malformed one its
// piped screen text is byte for byte what it is without one.
TEST(CommandLineSearches, calculator_ignores_the_settings_file) {
  const test_support::TemporaryDirectory home;
  // Both lines would betray a reading: the ratio of 1.2 would change the figures, and the line "x"
  // would end the other modes with status 2 before any output.
  test_support::write_file(home.path() / "spulenlauf" / "spulenlauf.conf", "ratio = 1.2\nx\n");
  // The lines end in carriage return and line feed, and both runs get the same bytes, so the
  // settings folder is the one thing that differs between them.
  const std::string input = "100\r\n1400\r\n0\r\n";
  // The empty argument list is what selects the calculator; with any of the modes tested above,
  // the malformed file would be refused.
  const ProcessResult with_file = run_with({}, {{"XDG_CONFIG_HOME", home.path().string()}}, input);
  const ProcessResult without =
      run_with({}, {{"XDG_CONFIG_HOME", (home.path() / "none").string()}}, input);
  EXPECT_EQ(with_file.exit_code, 0);
  EXPECT_EQ(with_file.errors, "");
  // Guards the comparison below against passing on two empty or failed outputs. 9.8 min is what
  // L-750 gives at reading 100 with the built-in ratio; with 1.2 it would be 10.7.
  EXPECT_NE(without.output.find("9.8 min"), std::string::npos);
  EXPECT_EQ(with_file.output, without.output);
}

// --settings: where the settings file is, whether it exists, and every value in effect with its
// source: built in, from the file, an option over the file; a broken file is refused as in every
// mode; without a place for the file, why.
TEST(CommandLineSettings, the_recorder_in_effect_and_where_it_comes_from) {
  const test_support::TemporaryDirectory home;
  const fs::path file = home.path() / "spulenlauf" / "spulenlauf.conf";
  // Kept as a string because the expected outputs are put together from it; each of them names the
  // full path.
  const std::string path = file.string();
  const std::vector<test_support::EnvironmentChange> environment = {
      {"XDG_CONFIG_HOME", home.path().string()}};
  // The text of the file and the options are separate, so one case can set a value in both and
  // show which wins. The output is compared whole, not searched for a part.
  struct Case {
    const char* name;
    std::optional<std::string> file;  // its text; none: no file
    std::vector<std::string> options;
    int status;
    std::string output;
    std::string errors;
  };
  // "# nichts" separates two things that could be confused: the file exists, yet both values are
  // still built in. Each value has its own source, so --ratio over a file with both settings
  // leaves the speed's source at the file. The speed 19,05 is read with a decimal comma and shown
  // with a point. CSV gives the file's existence as 1, JSON as true or false.
  const Case settings_cases[] = {
      {"built in",
       std::nullopt,
       {},
       0,
       "Einstellungsdatei: " + path +
           " (nicht vorhanden)\nK = 1.1 (eingebaut)\n"
           "Tempo = pal (eingebaut)\n",
       ""},
      {"an empty file",
       "# nichts\n",
       {},
       0,
       "Einstellungsdatei: " + path +
           " (vorhanden)\nK = 1.1 (eingebaut)\nTempo = pal (eingebaut)\n",
       ""},
      {"the file",
       "ratio = 1.0606\nspeed = 19,05\n",
       {},
       0,
       "Einstellungsdatei: " + path +
           " (vorhanden)\nK = 1.0606 (aus der Einstellungsdatei)\n"
           "Tempo = 19.05 mm/s (aus der Einstellungsdatei)\n",
       ""},
      {"an option over the file",
       "ratio = 1.0606\nspeed = beta2\n",
       {"--ratio", "1.2"},
       0,
       "Einstellungsdatei: " + path +
           " (vorhanden)\nK = 1.2 (Option)\n"
           "Tempo = beta2 (aus der Einstellungsdatei)\n",
       ""},
      {"as csv",
       "speed = beta2\n",
       {"--format", "csv"},
       0,
       "Einstellungsdatei,vorhanden,K des Geräts,Quelle von K,Tempo des Geräts,Quelle des "
       "Tempos\r\n" +
           path + ",1,1.1,eingebaut,beta2,Einstellungsdatei\r\n",
       ""},
      {"as json",
       std::nullopt,
       {"--format", "json", "--speed", "beta3"},
       0,
       "{\"settings_file\": \"" + path +
           "\", \"exists\": false, \"deck_ratio\": 1.1, "
           "\"deck_ratio_source\": \"eingebaut\", \"deck_speed\": \"beta3\", "
           "\"deck_speed_source\": "
           "\"Option\"}\n",
       ""},
      {"a broken file",
       "ratio = 1.2\nspeed\n",
       {},
       2,
       "",
       "spulenlauf: " + path +
           ", Zeile 2: „speed“ ist keine Einstellung der Form „Schlüssel = "
           "Wert“\n"},
  };
  for (const Case& c : settings_cases) {
    SCOPED_TRACE(c.name);
    // The cases share one path, so the file of the case before has to go first. Otherwise "as
    // json" would find the file left by "as csv" and report it as existing. Removing a file that
    // is not there is no error, which the first case relies on.
    fs::remove(file);
    // Left out when the case has no text. A file with an empty text would be something else: it
    // would count as existing.
    if (c.file) test_support::write_file(file, *c.file);
    // The mode comes first and the case's options follow, so the same options can be checked
    // without repeating --settings in each case.
    std::vector<std::string> arguments = {"--settings"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessResult result = run_with(arguments, environment);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.errors);
  }

  // Here the missing place is part of the answer and not a failure: it goes to standard output
  // with status 0, while --save in the same environment ends with 1.
  const ProcessResult unplaced =
      run_with({"--settings"}, {{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}});
  EXPECT_EQ(unplaced.exit_code, 0);
  EXPECT_EQ(unplaced.output,
            "Einstellungsdatei: keine (weder XDG_CONFIG_HOME noch HOME ist gesetzt: die "
            "Einstellungsdatei hat keinen Ort)\nK = 1.1 (eingebaut)\nTempo = pal (eingebaut)\n");
}

// Every mode says which recorder it computes with: the text in a line above the answer, CSV in
// four fields behind each record's own, JSON in four members of each object (of each reading, of
// each line of the table, of the answer); here with K from the file and the speed an option.
TEST(CommandLineSettings, every_mode_names_the_recorder) {
  const test_support::TemporaryDirectory home;
  // Only the ratio is in the file and the speed is added as an option below, so the two sources
  // differ and a mode that swapped or merged them would be caught.
  test_support::write_file(home.path() / "spulenlauf" / "spulenlauf.conf", "ratio = 1.2\n");
  const std::vector<test_support::EnvironmentChange> environment = {
      {"XDG_CONFIG_HOME", home.path().string()}};
  const std::string path = (home.path() / "spulenlauf" / "spulenlauf.conf").string();
  // Records and objects are counted separately because the formats group differently: CSV has a
  // record for each cassette or point, while JSON may gather several of them in one object that
  // names the recorder once.
  struct Mode {
    std::vector<std::string> arguments;
    std::size_t records;  // CSV's records
    std::size_t objects;  // JSON's objects that carry the recorder
    bool speed_only;      // the calibration finds K: its line names the speed alone
  };
  const Mode modes[] = {
      {{"-c", "750", "-c", "960", "100", "235"}, 4, 2, false},
      {{"--table", "--to", "100", "-c", "750"}, 3, 3, false},
      {{"--at", "90", "-c", "750", "-c", "960"}, 2, 1, false},
      {{"--left", "30", "-c", "750"}, 1, 1, false},
      {{"--span", "100", "700", "-c", "750"}, 1, 1, false},
      {{"--fits", "90", "--after", "500", "-c", "960"}, 1, 1, false},
      {{"--calibrate", "600=1:09", "--calibrate", "1100=2:34", "-c", "750"}, 2, 1, true},
  };
  // The line end is part of the text, so the four fields count only where they close a record; the
  // comma in front keeps 1.2 from matching the end of a longer number.
  const std::string csv_tail = ",1.2,Einstellungsdatei,beta2,Option\r\n";
  // Has no brace or comma at its ends, because the members may stand in the middle of an object:
  // in a search they come before the list of cassettes.
  const std::string json_tail =
      "\"deck_ratio\": 1.2, \"deck_ratio_source\": \"Einstellungsdatei\", \"deck_speed\": "
      "\"beta2\", \"deck_speed_source\": \"Option\"";
  // Counts the places where the part occurs. The search goes on one character behind each hit, so
  // the loop moves forward and ends when find gives npos; the parts used here cannot overlap
  // themselves, so none is counted twice.
  const auto count = [](const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++found;
    }
    return found;
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.arguments.front());
    std::vector<std::string> arguments = m.arguments;
    // The speed goes behind everything else, in the first mode even behind the readings, so this
    // also relies on options being accepted after them.
    arguments.insert(arguments.end(), {"--speed", "beta2"});
    const ProcessResult text = run_with(arguments, environment);
    EXPECT_EQ(text.exit_code, 0) << text.errors;
    // With different sources each value carries its own: the path behind K and "Option" behind the
    // speed. A calibration uses no K for its result, so its line leaves the ratio out.
    const std::string line =
        m.speed_only ? "eigenes Gerät: Tempo beta2 (Option)\n"
                     : "eigenes Gerät: K = 1.2 (aus " + path + "), Tempo beta2 (Option)\n";
    EXPECT_EQ(text.output.rfind(line, 0), 0u) << text.output;
    // Once for the whole output: several readings, cassettes or table lines must not repeat the
    // line.
    EXPECT_EQ(count(text.output, "eigenes Gerät"), 1u);

    // Built from the arguments without a format, as is the JSON list below, so that each run has
    // exactly one --format.
    std::vector<std::string> as_csv = arguments;
    as_csv.insert(as_csv.end(), {"--format", "csv"});
    const ProcessResult csv = run_with(as_csv, environment);
    // The column names have to close the header line, in the same order as the fields checked
    // next.
    EXPECT_NE(csv.output.find(",K des Geräts,Quelle von K,Tempo des Geräts,Quelle des Tempos\r\n"),
              std::string::npos)
        << csv.output;
    // The calibration is held to the same fields: the recorder's K is 1.2 from the file there too,
    // beside the K that the points give.
    EXPECT_EQ(count(csv.output, csv_tail), m.records) << csv.output;
    // One more line end than records, for the header: 5 for the 4 records of the first mode.
    // Together with the count above, this rules out a record that lacks the recorder's fields.
    EXPECT_EQ(count(csv.output, "\r\n"), m.records + 1) << csv.output;

    std::vector<std::string> as_json = arguments;
    as_json.insert(as_json.end(), {"--format", "json"});
    const ProcessResult json = run_with(as_json, environment);
    // The exact count matters in both directions: an object without the members and an object that
    // repeats them both fail.
    EXPECT_EQ(count(json.output, json_tail), m.objects) << json.output;
  }

  // Built in, the fields are there all the same, and the text has no line.
  const ProcessResult built_in = run_with({"--at", "90", "-c", "750", "--format", "csv"},
                                          {{"XDG_CONFIG_HOME", (home.path() / "none").string()}});
  // One cassette gives one record, and it has to end in the built-in values with their source. A
  // reader of the CSV can therefore count on the same columns whether or not anything was set.
  EXPECT_NE(built_in.output.find(",1.1,eingebaut,pal,eingebaut\r\n"), std::string::npos)
      << built_in.output;
  // The same search as text, again with a folder that does not exist. The line about the recorder
  // appears only for values that differ from the built-in ones, so the plain output stays free of
  // it.
  const ProcessResult plain =
      run_with({"--at", "90", "-c", "750"}, {{"XDG_CONFIG_HOME", (home.path() / "none").string()}});
  EXPECT_EQ(plain.output.find("eigenes Gerät"), std::string::npos) << plain.output;
}

}  // namespace
