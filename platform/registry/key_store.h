#pragma once
// Where the two scopes of the registry live. The user file holds
// HKEY_CURRENT_USER (the user's classes are its Software\Classes); the system
// file holds HKEY_LOCAL_MACHINE (the machine's classes likewise).
// HKEY_CLASSES_ROOT is the merged view of the two Classes keys.
//
//   TESSARY_REGISTRY           the user file
//                              (default $XDG_DATA_HOME/tessary/registry.txt)
//   TESSARY_REGISTRY_SYSTEM    the system file
//                              (default <prefix>/var/lib/tessary/registry.txt)
//   TESSARY_REGISTRY_READONLY  "1" refuses every write to either file

#include <string>

namespace registry {

std::string userStorePath();
std::string systemStorePath();
bool storeReadOnly();

} // namespace registry
