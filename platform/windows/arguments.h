// The program's arguments on Windows, as the program reads them on every system: UTF-8.
//
// Windows keeps a command line in UTF-16 and hands it to the program's wide entry (wmain) as it
// is; the narrow argv of main is the same text in the ANSI code page, where every character the
// code page lacks has become "?" ("--left ١٢" arrives as "--left ??"). The process entry takes
// the wide arguments and carries them on as UTF-8, so that a wrong value is quoted as typed and
// a path reaches the file functions whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// UTF-16 text as UTF-8. An unpaired surrogate, which is no character, becomes U+FFFD.
// Example: L"Z\u00e4hlwerk" -> "Z\xc3\xa4hlwerk".
std::string utf8_of(std::wstring_view text);

// The arguments of wmain after the program's name (argv[1] onwards), each as UTF-8.
std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv);

}  // namespace platform
