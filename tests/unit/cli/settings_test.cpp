// The settings file's text: its lines and their errors, the value syntax shared with the options,
// and the settings as a deck.
#include "cli/settings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "calculator/tape_model.h"
#include "cli/number_text.h"
#include "cli/reading.h"
#include "tests/support/settings_checks.h"

namespace {

using cli::Settings;
using test_support::bits_text;
using test_support::settings_error;
using test_support::speed_figure;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// --- The lines -----------------------------------------------------------------------------

TEST(SettingsParse, lines_values_and_comments) {
  struct Case {
    std::string text;
    std::optional<float> ratio;
    std::optional<float> speed;
  };
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"\n\n   \n# Kommentar\n   # eingerückt = auch\n\t\n", std::nullopt, std::nullopt},
      {"ratio = 1.1\n", 1.1f, std::nullopt},
      {"ratio=1,1035\r\nspeed=Beta2", 1.1035f, 20.0f},  // CR LF, no last line end, comma
      // A byte order mark, as some editors write one.
      {"\xEF\xBB\xBFspeed = pal\n", std::nullopt, std::strtof("18.73", nullptr)},
      {"speed = 13,33\n", std::nullopt, std::strtof("13.33", nullptr)},
      {"\t ratio \t=\t 0.9  \n", 0.9f, std::nullopt},
      {"speed = BETA1\nratio = 1.2E0\n", 1.2f, 40.0f},
      {"ratio = &H2\n", 2.0f, std::nullopt},  // the program's own number syntax
      {"# " + std::string(253, 'x') + "\r\nratio = 1.1", 1.1f, std::nullopt},  // 255 bytes
      // The ends of what a recorder can have.
      {"ratio = 0.1\nspeed = 5\n", 0.1f, 5.0f},
      {"ratio = 10\nspeed = 100\n", 10.0f, 100.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Settings settings = cli::parse_settings(c.text, "f.conf");
    EXPECT_EQ(bits_text(settings.ratio), bits_text(c.ratio));
    EXPECT_EQ(bits_text(speed_figure(settings.speed)), bits_text(c.speed));
  }
}

TEST(SettingsParse, malformed_lines_name_file_and_line) {
  const std::string form = " ist keine Einstellung der Form „Schlüssel = Wert“";
  const std::string known = " (bekannt sind ratio und speed)";
  const std::string no_ratio =
      " ist kein Übersetzungsverhältnis (eine Zahl von 0.1 bis 10 wie 1.1)";
  const std::string no_speed =
      " ist keine Bandgeschwindigkeit (pal, beta1, beta2, beta3 oder 5 bis 100 mm/s)";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"ratio 1.1\n", "f.conf, Zeile 1: „ratio 1.1“" + form},
      {"# a\n\nratio =\n", "f.conf, Zeile 3: „ratio =“" + form},
      {"= 1.1", "f.conf, Zeile 1: „= 1.1“" + form},
      {"rate = 1.1", "f.conf, Zeile 1: unbekannte Einstellung „rate“" + known},
      {"Ratio = 1.1", "f.conf, Zeile 1: unbekannte Einstellung „Ratio“" + known},
      {"gr\xFC\xDF\x65 = 1", "f.conf, Zeile 1: unbekannte Einstellung „gr\\xFC\\xDFe“" + known},
      {"ratio = 1.1\nratio = 1.2\n", "f.conf, Zeile 2: „ratio“ steht schon in Zeile 1"},
      {"speed = pal\r\nratio = 0\r\n", "f.conf, Zeile 2: „0“" + no_ratio},
      {"ratio = -1.1", "f.conf, Zeile 1: „-1.1“" + no_ratio},
      {"ratio = abc", "f.conf, Zeile 1: „abc“" + no_ratio},
      {"ratio = 1.1 # mine", "f.conf, Zeile 1: „1.1 # mine“" + no_ratio},
      {"ratio = 1.2.3", "f.conf, Zeile 1: „1.2.3“" + no_ratio},
      {"ratio = 1E39", "f.conf, Zeile 1: „1E39“" + no_ratio},
      // Beyond what a recorder can have: 0.1 to 10 turns per unit, 5 to 100 mm/s.
      {"ratio = 1E-45", "f.conf, Zeile 1: „1E-45“" + no_ratio},
      {"ratio = 0.099", "f.conf, Zeile 1: „0.099“" + no_ratio},
      {"ratio = 10.001", "f.conf, Zeile 1: „10.001“" + no_ratio},
      {"speed = 1e-30", "f.conf, Zeile 1: „1e-30“" + no_speed},
      {"speed = 4.99", "f.conf, Zeile 1: „4.99“" + no_speed},
      {"speed = 100,5", "f.conf, Zeile 1: „100,5“" + no_speed},
      {std::string("ratio = 1\0002", 11), "f.conf, Zeile 1: „1\\x002“" + no_ratio},
      // A C1 control (U+0084) is no printable character either, as on the command line.
      {"speed = a\xC2\x84"
       "b",
       "f.conf, Zeile 1: „a\\xC2\\x84b“" + no_speed},
      {"speed = beta4", "f.conf, Zeile 1: „beta4“" + no_speed},
      {"speed = 0", "f.conf, Zeile 1: „0“" + no_speed},
      {"speed = 1E38", "f.conf, Zeile 1: „1E38“" + no_speed},  // 60 x 1E38 is beyond binary32
      // A line has at most 255 bytes, its line end not counted, comments too.
      {"ratio = 1.1\r\n# " + std::string(254, 'x') + "\r\n",
       "f.conf, Zeile 2: zu lang (mehr als 255 Zeichen)"},
      {"speed = " + std::string(50, '9'),
       "f.conf, Zeile 1: „" + std::string(40, '9') + "…“" + no_speed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(settings_error([&] { cli::parse_settings(c.text, "f.conf"); }), c.message);
  }
}

// A value with bytes that are not printable UTF-8 is named in the error line as the command line
// names the same value given to its option: each such byte as \xNN, so that the line stays
// valid UTF-8 and shows what the file holds.
TEST(SettingsParse, values_in_messages_are_quoted_as_on_the_command_line) {
  struct Case {
    std::string value;
    std::string quoted;
  };
  const Case cases[] = {
      {"a\xED\xA0\x80"
       "b",
       "„a\\xED\\xA0\\x80b“"},    // a surrogate, which UTF-8 does not allow
      {"v\x1Bhs", "„v\\x1Bhs“"},  // a control character
      {"gr\xFC\xDF"
       "e",
       "„gr\\xFC\\xDFe“"},             // Latin-1 bytes
      {"\xC2\x85x", "„\\xC2\\x85x“"},  // a C1 control character, in UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(settings_error([&] { cli::parse_settings("speed = " + c.value + "\n", "f.conf"); }),
              "f.conf, Zeile 1: " + c.quoted +
                  " ist keine Bandgeschwindigkeit (pal, beta1, beta2, beta3 oder 5 bis 100 mm/s)");
    const char* arguments[] = {"spulenlauf", "--speed", c.value.c_str(), "100"};
    const std::string usage = app::usage_error_text(app::parse_command_line(4, arguments));
    EXPECT_NE(usage.find(c.quoted), std::string::npos) << usage;
  }
}

// --- Values --------------------------------------------------------------------------------

TEST(SettingsValues, shortest_numbers_that_read_back) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {1.1f, "1.1"},
      {calculator::length_per_minute, "1123.7999"},
      {2400.0f, "2400"},
      {0.0001f, "0.0001"},
      {0.00001f, "0.00001"},
      {0.000001f, "1E-6"},
      {1.0e-30f, "1E-30"},
      {1.0e10f, "1E+10"},
      {16777216.0f, "16777216"},
      {123456789.0f, "123456790"},  // 123456792 as binary32
      {3.4028235e38f, "3.4028235E+38"},
      {std::strtof("13.33", nullptr), "13.33"},
      {1.10350001f, "1.1035"},
      {0.0f, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cli::number_text(c.value), c.text);
  }

  // Every positive binary32 reads back from its text, whatever its size.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const float value =
        std::bit_cast<float>(static_cast<std::uint32_t>(random() % 0x7F7F'FFFFu) + 1u);
    const std::optional<float> back = cli::parse_reading(cli::number_text(value));
    ASSERT_TRUE(back.has_value()) << cli::number_text(value);
    ASSERT_EQ(bits(*back), bits(value)) << cli::number_text(value);
  }
}

TEST(SettingsValues, decks_and_overlay) {
  const Settings none{};
  const calculator::Deck standard = cli::deck_of(none);
  EXPECT_EQ(bits(standard.ratio), bits(calculator::reading_factor));
  EXPECT_EQ(bits(standard.length_per_minute), bits(calculator::length_per_minute));
  // "pal" gives the model's own length per minute, not that of 1123.8.
  const calculator::Deck pal = cli::deck_of(Settings{std::nullopt, cli::parse_speed("pal")});
  EXPECT_EQ(bits(pal.length_per_minute), bits(calculator::length_per_minute));
  const calculator::Deck own = cli::deck_of(Settings{1.2f, cli::speed_at(20.0f)});
  EXPECT_EQ(bits(own.ratio), bits(1.2f));
  EXPECT_EQ(bits(own.length_per_minute), bits(1200.0f));

  const Settings file{1.2f, cli::speed_at(20.0f)};
  const Settings options{std::nullopt, cli::speed_at(40.0f)};
  const Settings both = cli::overlay(file, options);
  EXPECT_EQ(bits_text(both.ratio), bits_text(1.2f));
  EXPECT_EQ(bits_text(speed_figure(both.speed)), bits_text(40.0f));
  EXPECT_EQ(bits_text(cli::overlay(none, file).ratio), bits_text(1.2f));
}

}  // namespace
