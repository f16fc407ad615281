#pragma once
// The registrar: runs registration scripts in the usual text form, in either
// direction, against the registry store.
//
//   HKCR
//   {
//     Sample.Sample.1 = s 'Sample Class'
//     {
//       CLSID = s '{...}'
//     }
//     NoRemove CLSID
//     {
//       ForceRemove {...} = s 'Sample Class'
//       {
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'Apartment'
//         }
//       }
//     }
//   }
//
// Values are s (string), d (number, decimal or 0x hex) or b (hex bytes);
// %NAME% in names and values is replaced from the caller's list ("%%" is a
// percent sign). Registering creates every key and value, ForceRemove keys
// being deleted first. Unregistering removes each key's declared values, then
// the key itself once it has no subkeys left; NoRemove keys stay, ForceRemove
// keys go with everything below them. The whole script is read before
// anything is changed, so a script with a mistake changes nothing.

#include <span>
#include <string>
#include <string_view>

#include "platform/com/types.h"

namespace com {

struct Replacement {
  std::string_view name; // without the percent signs
  std::string_view value;
};

// S_OK, E_INVALIDARG for a script that does not read (the reason in *error),
// or the registry's failure as an HRESULT (registration stops at the first
// failure; unregistration goes on and answers the first one).
HRESULT runRegistryScript(std::string_view script, std::span<const Replacement> replacements,
                          bool registering, std::string* error = nullptr);

// The type library's key: HKCR\TypeLib\{libid}\major.minor with its help
// string, the library's path and its folder as help folder. There is no
// binary type library here; the key says where the members come from.
struct TypeLibraryInfo {
  GUID libid;
  WORD majorVersion;
  WORD minorVersion;
  std::string_view helpString;
  std::string_view path;
};
HRESULT registerTypeLibrary(const TypeLibraryInfo& info);
// Removes the version's key, and the library's key once no version is left.
HRESULT unregisterTypeLibrary(REFGUID libid, WORD majorVersion, WORD minorVersion);

// The full path of the shared library (or program) that holds address.
std::string modulePath(const void* address);

// An HRESULT in words, with its number: "access denied (0x80070005)".
std::string describeHresult(HRESULT hr);

} // namespace com
