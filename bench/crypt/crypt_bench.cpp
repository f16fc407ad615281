// Encrypts, decrypts and digests 64 MB with the component's AES, Blowfish and MD5 and with
// OpenSSL's libcrypto in the same run, checks that both give the same bytes, and prints MB/s
// of each and the ratio ours / theirs (above 1 means ours is slower). Twofish has no peer
// there and is timed alone.
//
// AES is compared twice: against libcrypto as it runs on this processor (with the AES
// instructions when there are any) and against its code without them. libcrypto reads which
// processor features to use once, when it is loaded, so those runs happen in a child process
// of this program started with OPENSSL_ia32cap masking the features out.

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

#include "bench/bench_timer.h"
#include "tessaryxml/zip/aes/rijndael2.h"
#include "tessaryxml/zip/blowfish/blow_fish.h"
#include "tessaryxml/zip/md5/digest_md5.h"
#include "tessaryxml/zip/twofish/two_fish.h"

namespace {

using namespace tessaryxml;

constexpr size_t kSize = 64u << 20;
constexpr int kRuns = 3;
const unsigned char kIv[16] = {};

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

double mbPerSecond(double seconds) {
  return double(kSize) / (1024.0 * 1024.0) / seconds;
}

// One EVP cipher run over the whole input into out (padding as the cipher's default).
size_t evpRun(const EVP_CIPHER* cipher, bool encrypt, bool pad, const std::string& key,
              const unsigned char* in, size_t n, unsigned char* out) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size()));
  EVP_CipherInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), kIv,
                    encrypt ? 1 : 0);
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

struct Line {
  const char* name;
  double ours;
  double theirs;
};

void print(const Line& l) {
  if (l.theirs > 0)
    std::printf("%-34s ours %8.1f MB/s   libcrypto %8.1f MB/s   ratio %.2f\n", l.name, l.ours,
                l.theirs, l.theirs / l.ours);
  else
    std::printf("%-34s ours %8.1f MB/s\n", l.name, l.ours);
}

void fail(const char* what) {
  std::fprintf(stderr, "%s: ours and libcrypto differ\n", what);
  std::exit(1);
}

// libcrypto's AES alone, one line per case: what the child process reports.
std::map<std::string, double> opensslAes(const std::string& data) {
  std::map<std::string, double> speeds;
  std::string out(kSize + 32, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  const auto* src = reinterpret_cast<const unsigned char*>(data.data());
  const std::string key128(16, 'k'), key256(32, 'k');
  struct Case {
    const char* name;
    const EVP_CIPHER* cipher;
    const std::string* key;
  };
  const Case cases[] = {{"aes-128-cbc", EVP_aes_128_cbc(), &key128},
                        {"aes-256-cbc", EVP_aes_256_cbc(), &key256},
                        {"aes-128-ecb", EVP_aes_128_ecb(), &key128}};
  std::string sealed(kSize + 32, '\0');
  for (const Case& c : cases) {
    size_t n = 0;
    speeds[std::string(c.name) + " encrypt"] = mbPerSecond(bench::bestSeconds(kRuns, [&] {
      n = evpRun(c.cipher, true, true, *c.key, src, kSize,
                 reinterpret_cast<unsigned char*>(sealed.data()));
    }));
    speeds[std::string(c.name) + " decrypt"] = mbPerSecond(bench::bestSeconds(
        kRuns, [&] { evpRun(c.cipher, false, true, *c.key, u8(sealed), n, dst); }));
  }
  return speeds;
}

std::map<std::string, double> opensslAesWithout(const char* mask, const char* self) {
  std::map<std::string, double> speeds;
  const std::string command =
      std::string("OPENSSL_ia32cap='") + mask + "' HW_BENCH_AES_ONLY=1 '" + self + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return speeds;
  char name[64];
  double speed;
  while (std::fscanf(pipe, " %63[^=]=%lf", name, &speed) == 2)
    speeds[name] = speed;
  pclose(pipe);
  return speeds;
}

} // namespace

int main() {
  const std::string data = makeData();
  if (std::getenv("HW_BENCH_AES_ONLY")) {
    for (const auto& [name, speed] : opensslAes(data))
      std::printf("%s=%f\n", name.c_str(), speed);
    return 0;
  }
  char self[PATH_MAX] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;

  DataBuffer input;
  input.borrow(data.data(), static_cast<uint32_t>(data.size()));
  DataBuffer sealed, opened;
  std::string theirs(kSize + 32, '\0');
  auto* theirOut = reinterpret_cast<unsigned char*>(theirs.data());

  const std::map<std::string, double> native = opensslAes(data);
  // Without the AES instructions (libcrypto's vector-permute code), and without SSSE3 as
  // well (its table code).
  const std::map<std::string, double> noAesni = opensslAesWithout("~0x200000000000000", self);
  const std::map<std::string, double> tables = opensslAesWithout("~0x200020000000000", self);

  std::printf("64 MB of data, best of %d runs\n", kRuns);
  std::printf("AES: libcrypto as on this processor / without AES-NI / without AES-NI and SSSE3\n");
  struct AesCase {
    const char* name;
    int bits;
    bool ecb;
    const EVP_CIPHER* cipher;
  };
  const AesCase aesCases[] = {{"aes-128-cbc", 128, false, EVP_aes_128_cbc()},
                              {"aes-256-cbc", 256, false, EVP_aes_256_cbc()},
                              {"aes-128-ecb", 128, true, EVP_aes_128_ecb()}};
  for (const AesCase& c : aesCases) {
    Rijndael2 aes;
    aes.setKeyLength(c.bits);
    aes.keyText().clear();
    aes.keyMaterial().setData(std::string(32, 'k').data(), 32);
    c.ecb ? aes.setModeEcb() : aes.setModeCbc();
    const double enc =
        mbPerSecond(bench::bestSeconds(kRuns, [&] { aes.encryptInto(input, sealed); }));
    const double dec =
        mbPerSecond(bench::bestSeconds(kRuns, [&] { aes.decryptInto(sealed, opened); }));
    const size_t n = evpRun(c.cipher, true, true, std::string(size_t(c.bits / 8), 'k'), u8(data),
                            kSize, theirOut);
    if (n != sealed.getSize() || std::memcmp(theirOut, sealed.data(), n) != 0) fail(c.name);
    if (opened.getSize() != kSize || std::memcmp(opened.data(), data.data(), kSize) != 0)
      fail(c.name);
    for (const char* way : {"encrypt", "decrypt"}) {
      const std::string key = std::string(c.name) + " " + way;
      const double ours = std::strcmp(way, "encrypt") == 0 ? enc : dec;
      const auto at = [&](const std::map<std::string, double>& m) {
        const auto it = m.find(key);
        return it == m.end() ? 0.0 : it->second;
      };
      std::printf("%-20s ours %7.1f MB/s   libcrypto %7.1f / %7.1f / %7.1f MB/s   ratio %.2f / "
                  "%.2f / %.2f\n",
                  key.c_str(), ours, at(native), at(noAesni), at(tables), at(native) / ours,
                  at(noAesni) / ours, at(tables) / ours);
    }
  }

  // Blowfish: whole blocks, no padding, on both sides. Ours reads each half little-endian;
  // libcrypto's Blowfish lives in its legacy provider.
  OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER_load(nullptr, "default");
  {
    BlowFish blowfish;
    CipherBlockBuffer in, out, back;
    in.resize(kSize);
    std::memcpy(in.data(), data.data(), kSize);
    in.setLength(kSize);
    out.resize(kSize);
    back.resize(kSize);
    const double enc =
        mbPerSecond(bench::bestSeconds(kRuns, [&] { blowfish.encryptIntoBlockBuffer(in, out); }));
    const double dec =
        mbPerSecond(bench::bestSeconds(kRuns, [&] { blowfish.decryptIntoBlockBuffer(out, back); }));
    if (std::memcmp(back.data(), data.data(), kSize) != 0) fail("blowfish round trip");
    const std::string key =
        std::string(reinterpret_cast<const char*>(blowfish.keyMaterial().data()), 16);
    const EVP_CIPHER* bf = EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr);
    if (!bf) {
      std::printf("blowfish: libcrypto's legacy provider is missing\n");
    } else {
      const double theirEnc = mbPerSecond(bench::bestSeconds(
          kRuns, [&] { evpRun(bf, true, false, key, u8(data), kSize, theirOut); }));
      const double theirDec = mbPerSecond(bench::bestSeconds(
          kRuns, [&] { evpRun(bf, false, false, key, theirOut, kSize, theirOut); }));
      print({"blowfish-128-ecb encrypt", enc, theirEnc});
      print({"blowfish-128-ecb decrypt", dec, theirDec});
    }
  }

  {
    TwoFish twofish;
    CipherBlockBuffer in, out;
    in.resize(kSize);
    std::memcpy(in.data(), data.data(), kSize);
    in.setLength(kSize);
    out.resize(kSize);
    print({"twofish-256-cbc encrypt",
           mbPerSecond(bench::bestSeconds(kRuns, [&] { twofish.encryptIntoBlockBuffer(in, out); })),
           0});
    print({"twofish-256-cbc decrypt",
           mbPerSecond(bench::bestSeconds(kRuns, [&] { twofish.decryptIntoBlockBuffer(out, in); })),
           0});
  }

  {
    unsigned char ours[16], peer[16];
    unsigned int peerLength = 0;
    const double mine =
        mbPerSecond(bench::bestSeconds(kRuns, [&] { md5Of(data.data(), kSize, ours); }));
    const double other = mbPerSecond(bench::bestSeconds(
        kRuns, [&] { EVP_Digest(data.data(), kSize, peer, &peerLength, EVP_md5(), nullptr); }));
    if (std::memcmp(ours, peer, 16) != 0) fail("md5");
    print({"md5", mine, other});
  }
  return 0;
}
