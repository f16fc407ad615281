#pragma once

// The zip settings: process-wide values read by the entry writers, the entry data path and
// the deflate stage. Zero or empty at load; nothing in the component changes them.

#include <cstdint>

#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {

// Traditional encryption of written entries.
extern bool zipPasswordProtect;
// 0 none; else the algorithm number of encryptBytes (1 AES, 2 Twofish, other Blowfish).
extern int32_t zipEncryptAlgorithm;
extern int32_t zipEncryptKeyBits;
// The CRC-32 found by the counting pass before a protected deflate.
extern uint32_t zipFirstPassCrc;
// Created on first use.
StringBuffer& zipPasswordText();

} // namespace tessaryxml
