#pragma once

// AES through the processor's AES instructions (x86-64), over the same key schedules as the
// table code: an encryption schedule's round keys in order, and the equivalent inverse
// cipher's schedule for decryption, which is what the decryption instructions expect.
// Callers check available() first; elsewhere the functions are not built.

#include <cstddef>

#include "tessaryxml/zip/aes/aes_core.h"

namespace tessaryxml::aes::instructions {

bool available();

void encryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks);
void decryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks);
void encryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks);
void decryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks);

} // namespace tessaryxml::aes::instructions
