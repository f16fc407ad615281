#pragma once
// What DllRegisterServer and DllUnregisterServer do: run the object map's registration scripts,
// register the type library's key, and keep the library's registered path under the maker's
// key as "registered_dll".

#include <span>
#include <string_view>

#include "platform/com/types.h"

namespace tessaryxml {

// Runs the scripts in order (%MODULE% = modulePath), stopping at the first that fails, then
// registers the type library unless a script failed, then stores "registered_dll" (best
// effort). Answers the first failure, or S_OK.
HRESULT registerServer(std::span<const int> scripts, std::string_view modulePath);
// Runs every script with the unregister flag and unregisters the type library; answers the
// first failure.
// "registered_dll" and the maker's keys stay.
HRESULT unregisterServer(std::span<const int> scripts, std::string_view modulePath);
// Stores the path registered for TessaryXml.TessaryXml as "registered_dll" below
// HKLM\Software\Tessary Software, Inc.\TessaryXml.TessaryXml. Every failure is ignored.
void storeRegisteredDll() noexcept;

} // namespace tessaryxml
