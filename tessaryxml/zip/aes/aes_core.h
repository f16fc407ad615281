#pragma once

// The AES block cipher of FIPS-197 on 16-byte blocks, allocation-free, with ECB and CBC over
// runs of whole blocks. Every run may work in place (in == out). The runs use the
// processor's AES instructions where it has them, on 256-bit registers where it has the
// vector ones (chosen at run time), and portable table code everywhere else.

#include <cstddef>
#include <cstdint>

namespace tessaryxml::aes {

struct KeySchedule {
  uint32_t words[60];
  int rounds = 0;
};

// 16, 24 or 32 key bytes; false (schedule untouched) for any other count.
bool expandEncryptKey(const unsigned char* key, int keyBytes, KeySchedule& out);
// The schedule of the equivalent inverse cipher.
bool expandDecryptKey(const unsigned char* key, int keyBytes, KeySchedule& out);

// Which code runs the blocks: the best the processor supports unless a test chose another.
// chooseBuild answers false, changing nothing, when the processor lacks it.
enum class Build { Tables, Instructions, WideInstructions };
bool chooseBuild(Build build);
Build build();

void encryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks);
void decryptEcb(const KeySchedule& ks, const unsigned char* in, unsigned char* out, size_t blocks);
void encryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks);
void decryptCbc(const KeySchedule& ks, const unsigned char iv[16], const unsigned char* in,
                unsigned char* out, size_t blocks);

} // namespace tessaryxml::aes
