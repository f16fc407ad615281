#pragma once
// The text form of one scope of the registry, in the manner of the familiar
// ".reg" export, so a person can read and mend it:
//
//   #tessary-registry 1
//   [HKEY_CURRENT_USER\Software\Classes\CLSID\{...}]
//   @="Sample Class"
//   "ThreadingModel"="Apartment"
//   "Count"=dword:0000000a
//   "Blob"=hex:01,02,ff
//   #end keys=5 values=3
//
// Every key has its own section, so empty keys survive. REG_SZ data that ends
// in its one NUL is written as quoted text (escapes \\ \" \n \r \t \xHH);
// anything else is written as hex(type). The closing line counts keys and
// values, so a file cut short is recognised.

#include <string>
#include <string_view>

#include "platform/registry/key_tree.h"

namespace registry {

std::string formatStoreFile(const Key& root, std::string_view rootName);

// Replaces root's children and values with the file's. On a damaged file
// answers false with the reason in *error and leaves root empty.
bool parseStoreFile(std::string_view text, std::string_view rootName, Key& root,
                    std::string* error);

} // namespace registry
