// The command line's own words, German like the program, in UTF-8: its output and its error
// lines are not screen text (which is code page 437, in the console's message table).
#pragma once

#include <cstddef>
#include <string_view>

namespace cli::texts {

inline constexpr std::string_view reading = "Zählwerkstand";            // the counter reading
inline constexpr std::string_view cassette = "Kassette";                // a CSV column
inline constexpr std::string_view minutes_run = "Laufzeit";             // as the page heads it
inline constexpr std::string_view minutes_remaining = "Restzeit";       // as the page heads it
inline constexpr std::string_view minutes = "min";                      // the unit of both
inline constexpr std::string_view past_end = "Bandende überschritten";  // past the tape's end
inline constexpr std::string_view not_a_number = "keine Zahl";          // a reading that is none
inline constexpr std::string_view too_long = "zu lang";                 // a reading beyond any
inline constexpr std::string_view characters = "Zeichen";               // ... number's length
inline constexpr std::string_view line = "Zeile";                       // of standard input
// The options that these texts name ("„--from 5000“", "„--ratio 1.0606“"). The option table of
// app/command_line takes the names of these rows from here, so that each is written once.
namespace options {
inline constexpr std::string_view from = "--from";    // the table's first reading
inline constexpr std::string_view to = "--to";        // the table's last reading
inline constexpr std::string_view ratio = "--ratio";  // one's own recorder's K
inline constexpr std::string_view speed = "--speed";  // the tape speed
inline constexpr std::string_view save = "--save";    // K kept in the settings file
}  // namespace options

// Behind "„--from A“" when the table's default end lies below A: "... (mit „--to“ zeigt sie
// trotzdem Zeilen)".
inline constexpr std::string_view beyond_end =
    "liegt hinter dem Bandende aller Kassetten der Tabelle";
inline constexpr std::string_view beyond_end_with = "mit";  // "(mit „--to“
inline constexpr std::string_view beyond_end_lines = "zeigt sie trotzdem Zeilen";  // zeigt ...)"

// The searches and the calibration.
inline constexpr std::string_view at_least = "Laufzeit mindestens";     // --at: what is looked for
inline constexpr std::string_view at_most_left = "Restzeit höchstens";  // --left
inline constexpr std::string_view from = "Von";                         // --span A B: "Von ...
inline constexpr std::string_view to = "bis";                           //   ... bis ..."
inline constexpr std::string_view behind = "hinter";                    // --fits: "90 min hinter"
inline constexpr std::string_view span = "Dauer";                       // the minutes of a span
inline constexpr std::string_view backwards = "rückwärts (B vor A)";    // a negative span
inline constexpr std::string_view fits = "passt";                       // --fits: it fits
inline constexpr std::string_view does_not_fit = "passt nicht";         // --fits: it does not
inline constexpr std::string_view left_over = "übrig";                  // behind the recording
inline constexpr std::string_view wanted = "gesucht";                   // the time looked for
inline constexpr std::string_view measured = "gemessen";                // a calibration point
inline constexpr std::string_view model = "Modell";                     // the model's minutes
inline constexpr std::string_view residual = "Abweichung";              // model - measured
inline constexpr std::string_view ratio = "Übersetzung";                // K, turns per unit
inline constexpr std::string_view speed = "Bandgeschwindigkeit";        // the tape speed

// The charts.
inline constexpr std::string_view tape_end = "Ende";  // "Ende L-125"
inline constexpr std::string_view table_title = "Laufzeit nach Zählwerkstand";
inline constexpr std::string_view model_curve = "Modell";  // the calibration's curve

// The width of `reading` in columns (its "ä" is two bytes in UTF-8).
inline constexpr std::size_t reading_columns = 13;

}  // namespace cli::texts
