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
inline constexpr std::string_view line = "Zeile";                       // of standard input

// The width of `reading` in columns (its "ä" is two bytes in UTF-8).
inline constexpr std::size_t reading_columns = 13;

}  // namespace cli::texts
