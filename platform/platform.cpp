#include "platform/platform.h"

#include <cassert>

namespace platform {

namespace {
Services services_in_force;  // the display, keyboard and system the console talks to
}  // namespace

void install(const Services& services) {
  assert(services.display != nullptr && services.keyboard != nullptr && services.system != nullptr);
  services_in_force = services;
}

const Services& installed() {
  assert(services_in_force.display != nullptr && "platform::install was not called");
  return services_in_force;
}

}  // namespace platform
