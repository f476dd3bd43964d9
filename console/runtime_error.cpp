#include "console/runtime_error.h"

#include <cassert>

namespace console {

namespace {
bool handler_in_force = false;  // set while with_error_handler runs its body
}  // namespace

void raise_error(std::uint8_t number, ErrorSite site) {
  assert(number != 0);
  throw RuntimeError{number, site};
}

bool error_handler_in_force() { return handler_in_force; }

namespace detail {

void enter_error_handler() {
  assert(!handler_in_force && "at most one error handler is in force");
  handler_in_force = true;
}

void leave_error_handler() { handler_in_force = false; }

}  // namespace detail

}  // namespace console
