// The parts of the C++20 standard library that the program uses and an older library may lack,
// filled in only where the library's feature-test macros say they are missing. The browser build
// includes this header ahead of every source file (Debian's Emscripten brings a standard library
// without std::bit_cast); the code itself uses the standard names and knows nothing of this.
//
// std::bit_width, std::countl_zero and std::countr_zero are in that library, although it does not
// announce the last two with __cpp_lib_bitops; they are not repeated here, since a second
// declaration would make every call ambiguous.
#pragma once

#include <bit>
#include <type_traits>
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
                is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
