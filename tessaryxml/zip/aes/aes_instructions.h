#pragma once

// AES through the processor's AES instructions (x86-64), over the same key schedules as the
// table code: an encryption schedule's round keys in order, and the equivalent inverse
// cipher's schedule for decryption, which is what the decryption instructions expect.
// Callers check available() (and wideAvailable() for the wide build) first; elsewhere the
// functions only trap.

#include <cstddef>

#include "tessaryxml/zip/aes/aes_core.h"

namespace tessaryxml::aes::instructions {

bool available();
// The vector AES instructions on 256-bit registers as well.
bool wideAvailable();

void encryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks);
void decryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks);
void encryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks);
void decryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks);
// The wide build of the runs that allow blocks in flight; CBC encryption has none.
void encryptEcbWide(const KeySchedule& ks, const unsigned char* in, unsigned char* out,
                    size_t blocks);
void decryptEcbWide(const KeySchedule& ks, const unsigned char* in, unsigned char* out,
                    size_t blocks);
void decryptCbcWide(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                    unsigned char* out, size_t blocks);

} // namespace tessaryxml::aes::instructions
