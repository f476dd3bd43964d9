// The arguments of the wide entry as UTF-8 (under Wine here): every character as typed, whatever
// the ANSI code page, characters beyond U+FFFF (surrogate pairs) included, and an unpaired
// surrogate, which is no character, as U+FFFD.
#include "platform/windows/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WindowsArguments, utf8_of_each_kind_of_character) {
  struct Case {
    const char* name;
    std::wstring wide;
    std::string utf8;
  };
  const std::string replacement = "\xef\xbf\xbd";  // U+FFFD
  // clang-format off
  const Case cases[] = {
      {"empty",                 L"",                    ""},
      {"ASCII",                 L"--left",              "--left"},
      {"two bytes",             L"Z\u00e4hlwerk",        "Z\xc3\xa4hlwerk"},
      {"Arabic-Indic digits",   L"\u0661\u0662",         "\xd9\xa1\xd9\xa2"},
      {"three bytes",           L"\u20ac",              "\xe2\x82\xac"},
      {"a surrogate pair",      {0xd835, 0xdfda},       "\xf0\x9d\x9f\x9a"},  // U+1D7DA
      {"a lone high surrogate", {L'a', 0xd835},         "a" + replacement},
      {"a lone low surrogate",  {0xdfda, L'b'},         replacement + "b"},
      {"a zero inside",         {L'1', 0, L'2'},        std::string{'1', 0, '2'}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::utf8_of(c.wide), c.utf8);
  }
}

TEST(WindowsArguments, all_but_the_program_name_in_order) {
  const wchar_t* argv[] = {L"spulenlauf.exe", L"--left", L"\u0661\u0662", L"", L"-c", nullptr};
  EXPECT_EQ(platform::utf8_arguments(5, argv),
            (std::vector<std::string>{"--left", "\xd9\xa1\xd9\xa2", "", "-c"}));
  EXPECT_TRUE(platform::utf8_arguments(1, argv).empty());
}

}  // namespace
