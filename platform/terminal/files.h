// The POSIX side of platform/files.h, and the rule of the settings folder as a function of the
// environment's values, for the tests:
//
//   settings_folder_of("/x/conf", "/home/a").folder == "/x/conf"
//   settings_folder_of("relative", "/home/a").folder == "/home/a/.config"
//   settings_folder_of(nullptr, "").unplaced == "weder XDG_CONFIG_HOME noch HOME ist gesetzt"
#pragma once

#include "platform/files.h"

namespace platform {

// The settings folder for these values of XDG_CONFIG_HOME and HOME (nullptr: unset).
SettingsFolder settings_folder_of(const char* xdg_config_home, const char* home);

}  // namespace platform
