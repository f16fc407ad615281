// Encrypts, decrypts and digests 64 MB with the component's AES, Twofish, Blowfish and MD5
// and with a peer in the same run: libcrypto (OpenSSL, as it runs on this processor, with
// the AES instructions where there are any) for AES, Blowfish and MD5, libgcrypt for
// Twofish. Both sides start from the key (each operation sets up its key schedule) and
// write into an output made before the timed runs; every pair is checked to give the same
// bytes. Prints MB/s and ratio lines, ours ÷ peer throughput.
//
// Our AES table code, which processors without the AES instructions run, is timed too.
//
//   bench_crypt [aes] [twofish] [blowfish] [md5]

#include <gcrypt.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_timer.h"
#include "tessaryxml/zip/aes/aes_core.h"
#include "tessaryxml/zip/aes/rijndael2.h"
#include "tessaryxml/zip/blowfish/blow_fish.h"
#include "tessaryxml/zip/cipher/byte_order.h"
#include "tessaryxml/zip/md5/digest_md5.h"
#include "tessaryxml/zip/twofish/two_fish.h"

namespace {

using namespace tessaryxml;

constexpr size_t kSize = 64u << 20;
constexpr int kRounds = 9;
const unsigned char kZeroIv[16] = {};

std::string makeData() {
  std::string data(kSize, '\0');
  uint32_t x = 2463534242u;
  for (char& c : data) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return data;
}

const unsigned char* u8(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

double mbPerSecond(size_t bytes, double seconds) {
  return double(bytes) / 1e6 / seconds;
}

// One EVP cipher run over the whole input into out, key set-up included.
size_t evpRun(const EVP_CIPHER* cipher, bool encrypt, bool pad, const std::string& key,
              const unsigned char* iv, const unsigned char* in, size_t n, unsigned char* out) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size()));
  EVP_CipherInit_ex(ctx, nullptr, nullptr, u8(key), iv, encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
  int done = 0, last = 0;
  size_t total = 0;
  // EVP takes int lengths: feed it in pieces.
  for (size_t at = 0; at < n; at += 1u << 24) {
    const int piece = static_cast<int>(std::min<size_t>(n - at, 1u << 24));
    EVP_CipherUpdate(ctx, out + total, &done, in + at, piece);
    total += static_cast<size_t>(done);
  }
  EVP_CipherFinal_ex(ctx, out + total, &last);
  EVP_CIPHER_CTX_free(ctx);
  return total + static_cast<size_t>(last);
}

void fail(const std::string& what) {
  std::fprintf(stderr, "%s: ours and the peer differ\n", what.c_str());
  std::exit(1);
}

// Times ours and the peer's encryption and decryption in interleaved rounds, prints both and
// the two ratio lines.
void compare(const std::string& work, const char* peer, size_t bytes,
             const std::function<void()>& oursEncrypt, const std::function<void()>& peerEncrypt,
             const std::function<void()>& oursDecrypt, const std::function<void()>& peerDecrypt) {
  const std::vector<std::vector<double>> rounds =
      bench::interleaved(kRounds, {oursEncrypt, peerEncrypt, oursDecrypt, peerDecrypt});
  const char* ways[2] = {"encrypt", "decrypt"};
  for (int w = 0; w < 2; ++w) {
    const double ours = mbPerSecond(bytes, bench::median(rounds[2 * w]));
    const double theirs = mbPerSecond(bytes, bench::median(rounds[2 * w + 1]));
    const std::string name = work + "-" + ways[w];
    std::printf("%-28s ours %8.1f MB/s   %-10s %8.1f MB/s\n", name.c_str(), ours, peer, theirs);
    bench::printRatio(name, peer, rounds[2 * w], rounds[2 * w + 1]);
  }
}

// The plain text and room for the sealed and the opened text, kSize bytes each.
struct Buffers {
  explicit Buffers(const std::string& data) {
    in.resize(kSize);
    std::memcpy(in.data(), data.data(), kSize);
    in.setLength(kSize);
    sealed.resize(kSize);
    opened.resize(kSize);
  }
  CipherBlockBuffer in, sealed, opened;
};

void benchAes(const std::string& data) {
  struct Case {
    const char* name;
    int bits;
    bool ecb;
    const EVP_CIPHER* cipher;
  };
  const Case cases[] = {{"aes-128-cbc", 128, false, EVP_aes_128_cbc()},
                        {"aes-256-cbc", 256, false, EVP_aes_256_cbc()},
                        {"aes-128-ecb", 128, true, EVP_aes_128_ecb()},
                        {"aes-256-ecb", 256, true, EVP_aes_256_ecb()}};
  DataBuffer input;
  input.borrow(data.data(), static_cast<uint32_t>(data.size()));
  // Both sides write into outputs made here, before the timed runs.
  DataBuffer sealed, opened;
  std::string theirSealed(kSize + 32, '\0'), theirOpened(kSize + 32, '\0');
  auto* peerSealed = reinterpret_cast<unsigned char*>(theirSealed.data());
  auto* peerOpened = reinterpret_cast<unsigned char*>(theirOpened.data());
  for (const Case& c : cases) {
    const std::string key(size_t(c.bits / 8), 'k');
    Rijndael2 aes;
    aes.setKeyLength(c.bits);
    aes.keyMaterial().setData(std::string(32, 'k').data(), 32);
    c.ecb ? aes.setModeEcb() : aes.setModeCbc();
    size_t n = 0;
    aes.encryptInto(input, sealed);
    aes.decryptInto(sealed, opened);
    compare(
        c.name, "libcrypto", kSize, [&] { aes.encryptInto(input, sealed); },
        [&] { n = evpRun(c.cipher, true, true, key, kZeroIv, u8(data), kSize, peerSealed); },
        [&] { aes.decryptInto(sealed, opened); },
        [&] { evpRun(c.cipher, false, true, key, kZeroIv, peerSealed, n, peerOpened); });
    if (n != sealed.getSize() || std::memcmp(peerSealed, sealed.data(), n) != 0) fail(c.name);
    if (opened.getSize() != kSize || std::memcmp(opened.data(), data.data(), kSize) != 0 ||
        std::memcmp(peerOpened, data.data(), kSize) != 0)
      fail(c.name);
    // The table code alone, for the processors that run it.
    if (aes::chooseBuild(aes::Build::Tables)) {
      const double enc = bench::bestSeconds(2, [&] { aes.encryptInto(input, sealed); });
      const double dec = bench::bestSeconds(2, [&] { aes.decryptInto(sealed, opened); });
      std::printf("%-28s table code: encrypt %.1f MB/s, decrypt %.1f MB/s\n", c.name,
                  mbPerSecond(kSize, enc), mbPerSecond(kSize, dec));
      if (std::memcmp(opened.data(), data.data(), kSize) != 0) fail("aes table code");
      aes::chooseBuild(aes::Build::Instructions);
    }
  }
}

void benchTwofish(const std::string& data) {
  struct Case {
    const char* name;
    int bits;
    bool ecb;
    int algorithm;
  };
  const Case cases[] = {{"twofish-256-cbc", 256, false, GCRY_CIPHER_TWOFISH},
                        {"twofish-256-ecb", 256, true, GCRY_CIPHER_TWOFISH},
                        {"twofish-128-cbc", 128, false, GCRY_CIPHER_TWOFISH128}};
  Buffers b(data);
  CipherBlockBuffer &in = b.in, &sealed = b.sealed, &opened = b.opened;
  std::string theirSealed(kSize, '\0'), theirOpened(kSize, '\0');
  for (const Case& c : cases) {
    TwoFish twofish;
    twofish.setKeyLength(c.bits);
    c.ecb ? twofish.setModeEcb() : twofish.setModeCbc();
    const unsigned char* key = twofish.keyMaterial().data();
    unsigned char iv[16];
    for (int i = 0; i < 4; ++i)
      crypt::storeLittle32(iv + 4 * i, twofish.iv()[i]);
    gcry_cipher_hd_t hd = nullptr;
    gcry_cipher_open(&hd, c.algorithm, c.ecb ? GCRY_CIPHER_MODE_ECB : GCRY_CIPHER_MODE_CBC, 0);
    const auto peerRun = [&](bool encrypt, const std::string& from, std::string& to) {
      gcry_cipher_setkey(hd, key, size_t(c.bits / 8));
      if (!c.ecb) gcry_cipher_setiv(hd, iv, 16);
      auto* out = reinterpret_cast<unsigned char*>(to.data());
      encrypt ? gcry_cipher_encrypt(hd, out, kSize, from.data(), kSize)
              : gcry_cipher_decrypt(hd, out, kSize, from.data(), kSize);
    };
    compare(
        c.name, "libgcrypt", kSize, [&] { twofish.encryptIntoBlockBuffer(in, sealed); },
        [&] { peerRun(true, data, theirSealed); },
        [&] { twofish.decryptIntoBlockBuffer(sealed, opened); },
        [&] { peerRun(false, theirSealed, theirOpened); });
    gcry_cipher_close(hd);
    if (std::memcmp(sealed.data(), theirSealed.data(), kSize) != 0 ||
        std::memcmp(opened.data(), data.data(), kSize) != 0 ||
        std::memcmp(theirOpened.data(), data.data(), kSize) != 0)
      fail(c.name);
  }
}

// Whole blocks, no padding, on both sides. Ours reads each half little-endian, so the peer
// gets the data with its halves swapped; libcrypto's Blowfish lives in its legacy provider.
void benchBlowfish(const std::string& data) {
  OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER_load(nullptr, "default");
  const EVP_CIPHER* bf = EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr);
  if (!bf) {
    std::printf("blowfish: libcrypto's legacy provider is missing\n");
    return;
  }
  BlowFish blowfish;
  Buffers b(data);
  CipherBlockBuffer &in = b.in, &sealed = b.sealed, &opened = b.opened;
  std::string swapped = data;
  for (size_t i = 0; i < kSize; i += 4)
    crypt::storeBig32(reinterpret_cast<unsigned char*>(&swapped[i]),
                      crypt::loadLittle32(u8(data) + i));
  std::string theirSealed(kSize + 16, '\0'), theirOpened(kSize + 16, '\0');
  auto* peerSealed = reinterpret_cast<unsigned char*>(theirSealed.data());
  auto* peerOpened = reinterpret_cast<unsigned char*>(theirOpened.data());
  const std::string key(reinterpret_cast<const char*>(blowfish.keyMaterial().data()), 16);
  compare(
      "blowfish-128-ecb", "libcrypto", kSize, [&] { blowfish.encryptIntoBlockBuffer(in, sealed); },
      [&] { evpRun(bf, true, false, key, nullptr, u8(swapped), kSize, peerSealed); },
      [&] { blowfish.decryptIntoBlockBuffer(sealed, opened); },
      [&] { evpRun(bf, false, false, key, nullptr, peerSealed, kSize, peerOpened); });
  for (size_t i = 0; i < kSize; i += 4)
    if (crypt::loadLittle32(sealed.data() + i) != crypt::loadBig32(peerSealed + i))
      fail("blowfish");
  if (std::memcmp(opened.data(), data.data(), kSize) != 0 ||
      std::memcmp(peerOpened, swapped.data(), kSize) != 0)
    fail("blowfish");
}

void benchMd5(const std::string& data) {
  unsigned char ours[16], peer[16];
  unsigned int peerLength = 0;
  const std::vector<std::vector<double>> rounds = bench::interleaved(
      kRounds, {[&] { md5Of(data.data(), kSize, ours); },
                [&] { EVP_Digest(data.data(), kSize, peer, &peerLength, EVP_md5(), nullptr); }});
  if (std::memcmp(ours, peer, 16) != 0) fail("md5");
  const double mine = mbPerSecond(kSize, bench::median(rounds[0]));
  const double other = mbPerSecond(kSize, bench::median(rounds[1]));
  std::printf("%-28s ours %8.1f MB/s   %-10s %8.1f MB/s\n", "md5", mine, "libcrypto", other);
  bench::printRatio("md5", "libcrypto", rounds[0], rounds[1]);
}

} // namespace

int main(int argc, char** argv) {
  // Names pick the groups to run, all by default: aes twofish blowfish md5.
  const auto wanted = [&](const char* group) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], group) == 0) return true;
    return false;
  };
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "aes") != 0 && std::strcmp(argv[i], "twofish") != 0 &&
        std::strcmp(argv[i], "blowfish") != 0 && std::strcmp(argv[i], "md5") != 0) {
      std::fprintf(stderr, "usage: bench_crypt [aes] [twofish] [blowfish] [md5]\n");
      return 2;
    }
  gcry_check_version(nullptr);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  const std::string data = makeData();
  std::printf("64 MB of data, best of %d interleaved rounds\n", kRounds);
  if (wanted("aes")) benchAes(data);
  if (wanted("twofish")) benchTwofish(data);
  if (wanted("blowfish")) benchBlowfish(data);
  if (wanted("md5")) benchMd5(data);
  return 0;
}
