/*
 * Converts wmain's UTF-16 arguments to UTF-8 with one WideCharToMultiByte call per non-empty text,
 * into a worst-case buffer then cut to the bytes written.
 */
#include "platform/windows/arguments.h"

#include <climits>
#include <stdexcept>

#include "platform/windows/api.h"

namespace platform {

std::string utf8_of(std::wstring_view text) {
  // WideCharToMultiByte fails on a length of zero, so empty text must return first.
  if (text.empty()) return {};
  // Keeps the tripled buffer size within int, the type the call takes lengths in.
  if (text.size() > INT_MAX / 3) throw std::runtime_error("utf8_of: text too long");
  const int length = static_cast<int>(text.size());
  // At most three bytes for each UTF-16 unit (a surrogate pair's four bytes are two units).
  std::string bytes(text.size() * 3, '\0');
  const int written = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(),
                                          static_cast<int>(bytes.size()), nullptr, nullptr);
  if (written <= 0) throw std::runtime_error("utf8_of: WideCharToMultiByte failed");
  bytes.resize(static_cast<std::size_t>(written));
  return bytes;
}

std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(utf8_of(argv[i]));
  return arguments;
}

}  // namespace platform
