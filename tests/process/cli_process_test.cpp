// The calculator on the command line, as the built program: every option and every error case
// with its exit status, standard output and standard error; standard input line by line, a
// program at the other end of a pipe that waits for each answer, and a closed output.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/posix/cli_cases.h"
#include "tests/support/posix/process.h"
#include "tests/support/screen.h"

namespace {

using test_support::ProcessResult;

// Fixtures: what the text format shows for a few readings and cassettes.
const std::string headings = "          Laufzeit      Restzeit\n";
const std::string l750_at_100 =
    "Zählwerkstand: 100\n" + headings + "L-750      9.8 min     185.2 min\n";
const std::string l750_at_235 =
    "Zählwerkstand: 235\n" + headings + "L-750     24.4 min     170.6 min\n";
const std::string page_2000 = "Zählwerkstand: 2000\n" + headings +
                              "L-960    347.9 min     -97.9 min  Bandende überschritten\n";

// The usage errors' pointer to the help.
const std::string see_help = " (Hilfe mit „spulenlauf --help“)\n";

using Case = test_support::CliCase;

// clang-format off
const Case cases[] = {
    // Readings as arguments, with the page's rows or the cassettes named.
    {"the page's rows", {"2000"}, "", 0, page_2000, ""},
    {"a cassette by its label", {"-c", "L-750", "100"}, "", 0, l750_at_100, ""},
    {"by its length, long option", {"--cassette", "750", "100"}, "", 0, l750_at_100, ""},
    {"lower case, value after =", {"--cassette=l750", "100"}, "", 0, l750_at_100, ""},
    {"a short option with its value joined", {"-c750", "100"}, "", 0, l750_at_100, ""},
    {"readings in order, options anywhere", {"100", "-c", "750", "235"}, "", 0,
     l750_at_100 + "\n" + l750_at_235, ""},
    {"cassettes in the order named, also where the page leaves them out",
     {"-c", "960", "-c", "125", "2000"}, "", 0,
     "Zählwerkstand: 2000\n" + headings +
         "L-960    347.9 min     -97.9 min  Bandende überschritten\n"
         "L-125    589.8 min    -559.8 min  Bandende überschritten\n",
     ""},
    {"a decimal comma and a negative reading", {"-c", "125", "0,4", "-5"}, "", 0,
     "Zählwerkstand: .4\n" + headings + "L-125      0.0 min      30.0 min\n\n" +
         "Zählwerkstand: -5\n" + headings + "L-125      0.0 min      30.0 min\n",
     ""},
    {"after -- a reading may look like an option", {"-c", "125", "--", "-5"}, "", 0,
     "Zählwerkstand: -5\n" + headings + "L-125      0.0 min      30.0 min\n", ""},
    {"the largest reading", {"29788.634765625"}, "", 0,
     "Zählwerkstand: 29788.63\n" + headings +
         "L-960  38770.6 min  -38520.6 min  Bandende überschritten\n",
     ""},
    {"hours and minutes", {"--hm", "-c", "L-250", "235"}, "", 0,
     "Zählwerkstand: 235\n          Laufzeit               Restzeit\n"
     "L-250     41.2 min     0:41      23.8 min      0:24\n",
     ""},
    {"hours and minutes of the widest figures",
     {"--hm", "-c", "125", "-c", "960", "29788.634765625"}, "", 0,
     "Zählwerkstand: 29788.63\n          Laufzeit               Restzeit\n"
     "L-125  64775.9 min  1079:36  -64745.9 min  -1079:06  Bandende überschritten\n"
     "L-960  38770.6 min   646:11  -38520.6 min   -642:01  Bandende überschritten\n",
     ""},
    // The formats.
    {"csv", {"--format", "csv", "-c", "750", "100", "1,5"}, "", 0,
     "Zählwerkstand,Kassette,Laufzeit (min),Restzeit (min),Bandende überschritten,K des Geräts,Quelle von K,Tempo des Geräts,Quelle des Tempos\r\n"
     "100,L-750,9.8,185.2,0,1.1,eingebaut,pal,eingebaut\r\n"
     "\"1,5\",L-750,0.2,194.8,0,1.1,eingebaut,pal,eingebaut\r\n",
     ""},
    {"German csv", {"--csv-de", "2000"}, "", 0,
     "Zählwerkstand;Kassette;Laufzeit (min);Restzeit (min);Bandende überschritten;K des Geräts;Quelle von K;Tempo des Geräts;Quelle des Tempos\r\n"
     "2000;L-960;347,9;-97,9;1;1,1;eingebaut;pal;eingebaut\r\n",
     ""},
    {"German csv, --format csv too", {"--format=csv", "--csv-de", "2000"}, "", 0,
     "Zählwerkstand;Kassette;Laufzeit (min);Restzeit (min);Bandende überschritten;K des Geräts;Quelle von K;Tempo des Geräts;Quelle des Tempos\r\n"
     "2000;L-960;347,9;-97,9;1;1,1;eingebaut;pal;eingebaut\r\n",
     ""},
    {"json: the reading as the shortest decimal that reads back as it",
     {"--format", "json", "-c", "960", "29788.634765625"}, "", 0,
     "[\n  {\"input\": \"29788.634765625\", \"reading\": 29788.635, "
     "\"deck_ratio\": 1.1, \"deck_ratio_source\": \"eingebaut\", \"deck_speed\": \"pal\", \"deck_speed_source\": \"eingebaut\", \"cassettes\": [\n"
     "    {\"cassette\": \"L-960\", \"minutes_run\": 38770.6, \"minutes_remaining\": -38520.6, "
     "\"past_end\": true}\n  ]}\n]\n",
     ""},
    {"json", {"--format", "json", "2000"}, "", 0,
     "[\n  {\"input\": \"2000\", \"reading\": 2000, "
     "\"deck_ratio\": 1.1, \"deck_ratio_source\": \"eingebaut\", \"deck_speed\": \"pal\", \"deck_speed_source\": \"eingebaut\", \"cassettes\": [\n"
     "    {\"cassette\": \"L-960\", \"minutes_run\": 347.9, \"minutes_remaining\": -97.9, "
     "\"past_end\": true}\n  ]}\n]\n",
     ""},
    // The table.
    {"table", {"--table", "--to", "100", "-c", "125", "-c", "960"}, "", 0,
     "Zählwerkstand   L-125   L-960\n"
     "            0     0.0     0.0\n"
     "           50     8.1     4.7\n"
     "          100    16.6     9.7\n",
     ""},
    {"table with its end where the cassette is past it, and a step with decimals",
     {"--table", "--from", "160", "--step", "2,5", "-c", "125"}, "", 0,
     "Zählwerkstand   L-125\n"
     "        160.0    27.3\n"
     "        162.5    27.8\n"
     "        165.0    28.3\n"
     "        167.5    28.6\n"
     "        170.0    29.1\n"
     "        172.5    29.6\n"
     "        175.0    29.9\n",
     ""},
    {"table as csv", {"--table", "--format", "csv", "--from=1400", "--step=100", "-c", "830"}, "",
     0, "Zählwerkstand,L-830,K des Geräts,Quelle von K,Tempo des Geräts,Quelle des Tempos\r\n1400,214.0,1.1,eingebaut,pal,eingebaut\r\n", ""},
    {"table as German csv", {"--table", "--csv-de", "--to=0,5", "--step=0,5", "-c", "250"}, "", 0,
     "Zählwerkstand;L-250;K des Geräts;Quelle von K;Tempo des Geräts;Quelle des Tempos\r\n0,0;0,0;1,1;eingebaut;pal;eingebaut\r\n0,5;0,1;1,1;eingebaut;pal;eingebaut\r\n", ""},
    // A range given to its end: a line shows even when every cell is empty; the first reading
    // beyond the model ends the table.
    {"table into the model's overflow", {"--table", "--from", "29700", "--to", "29900", "--step",
     "100", "--format", "csv", "-c", "960"}, "", 1,
     "Zählwerkstand,L-960,K des Geräts,Quelle von K,Tempo des Geräts,Quelle des Tempos\r\n29700,,1.1,eingebaut,pal,eingebaut\r\n", "spulenlauf: Zählwerkstand „29800“: Überlauf\n"},
    // Without --to the table ends where every cassette is past its end; where that lies below
    // --from there is no line to show, and the table is refused like a range the wrong way round.
    {"table from the last line before its default end", {"--table", "-c", "125", "--from", "175"},
     "", 0, "Zählwerkstand   L-125\n          175    29.9\n", ""},
    {"table from beyond its default end", {"--table", "--from", "1600"}, "", 2, "",
     "spulenlauf: „--from 1600“ liegt hinter dem Bandende aller Kassetten der Tabelle (mit „--to“ "
     "zeigt sie trotzdem Zeilen)\n"},
    {"table from beyond the end of its one cassette, as csv",
     {"--table", "-c", "125", "--from", "200", "--step", "0.5", "--format", "csv"}, "", 2, "",
     "spulenlauf: „--from 200.0“ liegt hinter dem Bandende aller Kassetten der Tabelle (mit "
     "„--to“ zeigt sie trotzdem Zeilen)\n"},
    {"table from beyond its default end, near the model's end, as json",
     {"--table", "--from", "29700", "--step", "100", "--format", "json"}, "", 2, "",
     "spulenlauf: „--from 29700“ liegt hinter dem Bandende aller Kassetten der Tabelle (mit "
     "„--to“ zeigt sie trotzdem Zeilen)\n"},
    // Beyond the counter's reach, too, every cassette is past its end: refused alike, rather
    // than a header alone and an overflow.
    {"table from beyond the model", {"--table", "--from", "29800"}, "", 2, "",
     "spulenlauf: „--from 29800“ liegt hinter dem Bandende aller Kassetten der Tabelle (mit "
     "„--to“ zeigt sie trotzdem Zeilen)\n"},
    {"table from far beyond the model", {"--table", "--from", "30000", "-c", "750"}, "", 2, "",
     "spulenlauf: „--from 30000“ liegt hinter dem Bandende aller Kassetten der Tabelle (mit "
     "„--to“ zeigt sie trotzdem Zeilen)\n"},
    {"table from beyond the model with a slow counter",
     {"--table", "--from", "3277", "--ratio", "10", "--format", "csv"}, "", 2, "",
     "spulenlauf: „--from 3277“ liegt hinter dem Bandende aller Kassetten der Tabelle (mit "
     "„--to“ zeigt sie trotzdem Zeilen)\n"},
    // Readings that fail: reported on standard error, the others still computed, status 1.
    {"not a number", {"abc"}, "", 1, "", "spulenlauf: Zählwerkstand „abc“: keine Zahl\n"},
    {"two points", {"1.2.3"}, "", 1, "", "spulenlauf: Zählwerkstand „1.2.3“: keine Zahl\n"},
    {"text after the number", {"12 x"}, "", 1, "",
     "spulenlauf: Zählwerkstand „12 x“: keine Zahl\n"},
    {"the empty argument", {""}, "", 1, "", "spulenlauf: Zählwerkstand „“: keine Zahl\n"},
    {"overflow of the model", {"30000"}, "", 1, "",
     "spulenlauf: Zählwerkstand „30000“: Überlauf\n"},
    {"overflow of the scaled reading", {"3.3E+38"}, "", 1, "",
     "spulenlauf: Zählwerkstand „3.3E+38“: Überlauf\n"},
    {"overflow of the number itself", {"1E39"}, "", 1, "",
     "spulenlauf: Zählwerkstand „1E39“: Überlauf\n"},
    {"a suffix that does not fit", {"40000%"}, "", 1, "",
     "spulenlauf: Zählwerkstand „40000%“: Unverträgliche Datentypen\n"},
    {"a bad reading between good ones", {"-c", "750", "100", "abc", "235"}, "", 1,
     l750_at_100 + "\n" + l750_at_235, "spulenlauf: Zählwerkstand „abc“: keine Zahl\n"},
    {"bytes that are not UTF-8 are named as \\xNN", {"\xFF\x84", "a\tb"}, "", 1, "",
     "spulenlauf: Zählwerkstand „\\xFF\\x84“: keine Zahl\n"
     "spulenlauf: Zählwerkstand „a\\x09b“: keine Zahl\n"},
    // Usage errors: nothing computed, status 2.
    {"unknown option", {"--bogus", "100"}, "", 2, "",
     "spulenlauf: unbekannte Option „--bogus“" + see_help},
    {"missing value", {"100", "-c"}, "", 2, "",
     "spulenlauf: Option „-c“ verlangt einen Wert" + see_help},
    {"missing value of --format", {"100", "--format"}, "", 2, "",
     "spulenlauf: Option „--format“ verlangt einen Wert" + see_help},
    {"unknown cassette", {"-c", "L-800", "100"}, "", 2, "",
     "spulenlauf: unbekannte Kassette „L-800“ (bekannt sind L-125, L-250, L-370, L-500, L-750, "
     "L-830, L-960)\n"},
    {"unknown format", {"--format", "xml", "100"}, "", 2, "",
     "spulenlauf: unbekanntes Format „xml“ (bekannt sind text, csv, json, svg)\n"},
    {"options without a reading", {"--format", "csv"}, "", 2, "",
     "spulenlauf: kein Zählwerkstand angegeben" + see_help},
    {"a reading with the table", {"--table", "100"}, "", 2, "",
     "spulenlauf: unerwartetes Argument „100“" + see_help},
    {"a range without the table", {"--step", "10", "100"}, "", 2, "",
     "spulenlauf: „--step“ gilt nur mit „--table“" + see_help},
    {"a step of zero", {"--table", "--step", "0"}, "", 2, "",
     "spulenlauf: „--step“ muss größer als 0 sein, nicht „0“\n"},
    {"a range the wrong way round", {"--table", "--from", "100", "--to", "50"}, "", 2, "",
     "spulenlauf: „--to 50“ liegt unter dem Wert von „--from“\n"},
    {"hours and minutes in csv", {"--hm", "--format", "csv", "100"}, "", 2, "",
     "spulenlauf: „--hm“ gilt nur für die Textausgabe, nicht für CSV, JSON und die Tabelle\n"},
    {"German csv as json", {"--csv-de", "--format", "json", "100"}, "", 2, "",
     "spulenlauf: „--csv-de“ passt nicht zu „--format json“\n"},
    {"a chart of readings", {"--format", "svg", "100"}, "", 2, "",
     "spulenlauf: „--format svg“ zeichnet nur die Tabelle („--table“) und die Kalibrierung "
     "(„--calibrate“)\n"},
    // Standard input, "-": one reading per line.
    {"CR LF lines", {"-c", "750", "-"}, "100\r\n235\r\n", 0, l750_at_100 + "\n" + l750_at_235, ""},
    {"LF lines", {"-c", "750", "-"}, "100\n235\n", 0, l750_at_100 + "\n" + l750_at_235, ""},
    {"a last line without an end", {"-c", "750", "-"}, "100\n235", 0,
     l750_at_100 + "\n" + l750_at_235, ""},
    {"blank lines", {"-c", "750", "-"}, "\n100\n \n\n235\n\n", 0,
     l750_at_100 + "\n" + l750_at_235, ""},
    {"no lines at all", {"-"}, "", 0, "", ""},
    {"a line too long for any reading", {"-c", "750", "-"},
     std::string(300, '1') + "\n100\n", 1, l750_at_100,
     "spulenlauf: Zeile 1: Zählwerkstand „" + std::string(40, '1') +
         "…“: zu lang (mehr als 255 Zeichen)\n"},
    {"a NUL byte", {"-c", "750", "-"}, std::string("100\n1\0" "2\n235\n", 12), 1,
     l750_at_100 + "\n" + l750_at_235,
     "spulenlauf: Zeile 2: Zählwerkstand „1\\x002“: keine Zahl\n"},
    {"failures named by their line", {"-c", "750", "-"}, "abc\n\n30000\r\n100\n", 1, l750_at_100,
     "spulenlauf: Zeile 1: Zählwerkstand „abc“: keine Zahl\n"
     "spulenlauf: Zeile 3: Zählwerkstand „30000“: Überlauf\n"},
    {"arguments and standard input in order", {"-c", "750", "235", "-", "235"}, "100\n", 0,
     l750_at_235 + "\n" + l750_at_100 + "\n" + l750_at_235, ""},
    {"standard input as json", {"--format", "json", "-c", "960", "-"}, "2000\n", 0,
     "[\n  {\"input\": \"2000\", \"reading\": 2000, "
     "\"deck_ratio\": 1.1, \"deck_ratio_source\": \"eingebaut\", \"deck_speed\": \"pal\", \"deck_speed_source\": \"eingebaut\", \"cassettes\": [\n"
     "    {\"cassette\": \"L-960\", \"minutes_run\": 347.9, \"minutes_remaining\": -97.9, "
     "\"past_end\": true}\n  ]}\n]\n",
     ""},
};
// clang-format on

TEST(CommandLineFigures, every_option_and_error_case) { test_support::check_cli_cases(cases); }

// A read of standard input that fails (standard input a folder: EISDIR) is no end of the input:
// every mode that reads standard input writes what it had computed, then one line that names
// the failure, and ends with status 1.
TEST(CommandLineFigures, a_read_error_of_standard_input_is_reported) {
  const std::string line = "spulenlauf: Lesefehler auf der Standardeingabe: Es ist ein Verzeichnis\n";
  struct Reader {
    std::vector<std::string> arguments;
    std::string output_start;  // what standard output starts with
  };
  const Reader readers[] = {
      {{"-"}, ""},
      {{"-c", "750", "100", "-"}, "Zählwerkstand: 100\n"},
      {{"--format", "csv", "-c", "750", "-"}, "Zählwerkstand,Kassette,"},
      {{}, "Spulenlaufanzeiger"},  // the calculator: its banner, in the screen text
  };
  for (const Reader& c : readers) {
    SCOPED_TRACE(c.arguments.empty() ? "the calculator" : c.arguments.front());
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    test_support::Pipe output;
    test_support::Pipe errors;
    const pid_t child = test_support::spawn(test_support::program_path(), c.arguments,
                                            {folder, output.write_end, errors.write_end});
    ::close(folder);
    output.close_write();
    errors.close_write();
    const std::string out = test_support::read_to_end(output.read_end);
    EXPECT_EQ(test_support::read_to_end(errors.read_end), line);
    const std::optional<int> status = test_support::wait_within(child, std::chrono::seconds(10));
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_TRUE(out.starts_with(c.output_start)) << out;
  }
}

// Input of any size without a line end, as `head -c 32M /dev/zero` gives it: the program keeps
// the start of the line only, so it holds no more memory for 32 MB than for one short line, and
// its error line is short. (The bytes come from a pipeline of the shell, not from this process,
// whose size a child would start with.)
TEST(CommandLineFigures, a_line_of_any_length_keeps_memory_flat) {
  auto run_after = [](const std::string& megabytes) {
    return test_support::run_process(
        "/bin/sh",
        {{"-c", "{ echo 100; head -c " + megabytes + "M /dev/zero; } | exec \"$0\" -c 750 -",
          test_support::program_path()},
         ""});
  };
  const ProcessResult small = run_after("0");
  const ProcessResult huge = run_after("32");
  EXPECT_EQ(small.exit_code, 0);
  EXPECT_EQ(huge.exit_code, 1);
  EXPECT_EQ(huge.output, l750_at_100);
  std::string nul_bytes;
  for (int i = 0; i < 40; ++i) nul_bytes += "\\x00";
  EXPECT_EQ(huge.errors, "spulenlauf: Zeile 2: Zählwerkstand „" + nul_bytes +
                             "…“: zu lang (mehr als 255 Zeichen)\n");
  ASSERT_GT(small.peak_kilobytes, 0);
  EXPECT_LT(huge.peak_kilobytes - small.peak_kilobytes, 4 * 1024)
      << small.peak_kilobytes << " kB for one line, " << huge.peak_kilobytes << " kB for 32 MB";
}

// Standard output closed by its reader: the program stops quietly as a filter does, by SIGPIPE
// and with no word, whether it reads its readings from arguments or from standard input, and in
// the searches.
TEST(CommandLineFigures, a_closed_output_ends_the_run_quietly) {
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += std::to_string(i % 1500) + "\n";
  const std::vector<std::vector<std::string>> runs = {
      {"-"},
      {"--format", "csv", "-"},
      {"--table", "--step", "0.01"},
      {"--at", "90", "-c", "750"},
      {"--calibrate", "600=69.4", "-c", "750", "--format", "json"}};
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments.front());
    test_support::ProcessStart start{arguments, lines};
    start.close_output = true;
    const ProcessResult result = test_support::run_process(test_support::program_path(), start);
    EXPECT_EQ(result.signal, SIGPIPE);
    EXPECT_EQ(result.errors, "");
  }
}

// A program at the other end of two pipes writes a reading and waits for its answer before it
// writes the next: each answer comes while standard input is still open.
TEST(CommandLineFigures, each_answer_comes_before_the_next_reading) {
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    for (const int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);
    test_support::exec_program(test_support::program_path(), {"-c", "750", "-"});
  }
  ::close(to_child[0]);
  ::close(from_child[1]);

  // What arrives on the child's standard output within 10 s, up to `expected`.
  auto answer = [&](const std::string& expected) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
      pollfd entry{from_child[0], POLLIN, 0};
      if (::poll(&entry, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(from_child[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  };
  ASSERT_EQ(::write(to_child[1], "100\n", 4), 4);
  EXPECT_EQ(answer(l750_at_100), l750_at_100);
  ASSERT_EQ(::write(to_child[1], "235\r\n", 5), 5);
  EXPECT_EQ(answer("\n" + l750_at_235), "\n" + l750_at_235);
  ::close(to_child[1]);
  EXPECT_EQ(answer("x"), "");  // the end of the output: nothing more
  ::close(from_child[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
