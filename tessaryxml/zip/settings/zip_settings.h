#pragma once

// The zip settings: process-wide values read by the entry writers, the entry data path and
// the deflate stage. Zero or empty at load; nothing in the component changes them, so every
// thread may read them at once. The first pass's CRC is the one value a write leaves for the
// next step of the same write: each thread has its own, so writes on two threads may overlap.

#include <cstdint>

#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {

// Traditional encryption of written entries.
extern bool zipPasswordProtect;
// 0 none; else the algorithm number of encryptBytes (1 AES, 2 Twofish, other Blowfish).
extern int32_t zipEncryptAlgorithm;
extern int32_t zipEncryptKeyBits;
// The CRC-32 found by this thread's counting pass before a protected deflate.
extern thread_local uint32_t zipFirstPassCrc;
// Created on first use.
StringBuffer& zipPasswordText();

} // namespace tessaryxml
