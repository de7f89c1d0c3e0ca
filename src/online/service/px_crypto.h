// The online-service library's cryptographic objects: MD5 and SHA-1 hashes,
// the Blowfish body cipher and the keyless scrambler, a random byte stream,
// the random pool the RSA operations draw from, and RSA keys with PKCS #1
// v1.5 blocks. Each is made by a factory from a kind number.
//
// The transforms are OpenSSL's (libcrypto): hashes and RSA through EVP,
// Blowfish through EVP with the legacy provider loaded in a library context
// of our own (the process's default context is left as it is). Where the
// service's wire departs from the usual conventions the departure is ours:
//   - Blowfish reads each 8-byte block as two little-endian 32-bit halves,
//     pads with zeros and appends the source length as a 16-bit
//     little-endian trailer; a trailer claiming more than the data holds is
//     refused.
//   - The key records have fixed sizes (public 260 bytes, private 708) with
//     big-endian numbers right-aligned in their fields, so keys are at most
//     1024 bits.
// Every random byte comes from the system generator (RAND_bytes), never
// from the clock; the pool and the stream only gate and shape it.
//
// The scrambler (kind 1) has no key: it XORs each byte with its position
// plus a shared offset (service_constants.h) and transposes the bytes along
// the anti-diagonals of a square. It hides bodies from casual eyes only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

typedef struct evp_md_ctx_st EVP_MD_CTX;
typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace qv {

enum PxHashKind { kPxMd5 = 0, kPxSha1 = 1 };
enum PxCipherKind { kPxBlowfish = 0, kPxScrambler = 1 };

// The Blowfish cipher refuses sources of this many bytes or more.
inline constexpr int kPxCipherSourceLimit = 65536;

class PxHash {
 public:
  static std::unique_ptr<PxHash> Create(int kind);
  ~PxHash();
  PxHash(const PxHash&) = delete;
  PxHash& operator=(const PxHash&) = delete;

  int Kind() const { return kind_; }
  void Reset();
  bool UpdateFromFile(std::FILE* file);
  bool Update(const void* data, std::size_t length);
  bool Finish();
  bool GetDigest(std::uint8_t* out) const;
  bool GetHexDigest(char* out) const;
  int DigestSize() const { return kind_ == kPxMd5 ? 16 : 20; }
  int HexDigestSize() const { return 2 * DigestSize(); }
  bool Finished() const { return finished_; }

 private:
  explicit PxHash(int kind);
  int kind_;
  bool finished_ = false;
  std::uint8_t digest_[20] = {};
  EVP_MD_CTX* context_ = nullptr;
};

class PxCipher {
 public:
  static std::unique_ptr<PxCipher> Create(int kind, const std::uint8_t* key, std::size_t keyLength);
  virtual ~PxCipher() = default;
  PxCipher(const PxCipher&) = delete;
  PxCipher& operator=(const PxCipher&) = delete;

  int Kind() const { return kind_; }
  virtual bool SetKey(const std::uint8_t* key, std::size_t length) = 0;
  virtual void Clear() = 0;
  // With dst missing or dstLength too small: false, dstLength = the size needed.
  virtual bool Encrypt(const std::uint8_t* src, int length, std::uint8_t* dst, int& dstLength) = 0;
  virtual bool Decrypt(const std::uint8_t* src, int length, std::uint8_t* dst, int& dstLength) = 0;

 protected:
  explicit PxCipher(int kind) : kind_(kind) {}

 private:
  int kind_;
};

// The scrambler's byte order and XOR, exposed for the wire tests.
void PxScramble(std::uint8_t* data, std::size_t length, std::uint8_t offset);
void PxUnscramble(std::uint8_t* data, std::size_t length, std::uint8_t offset);

// Random bytes for keys and numbers. The hash kind and seed of the
// interface are kept for its callers; the bytes come from RAND_bytes.
class PxRandomStream {
 public:
  static std::unique_ptr<PxRandomStream> Create(int reserved, int hashKind,
                                                const std::uint8_t* seed, std::size_t seedLength);
  bool NextBit();
  std::uint8_t NextByte();
  // False when the system generator fails (the buffer is zeroed then).
  bool Fill(std::uint8_t* buffer, std::size_t length);
  std::uint64_t NextInRange(std::uint64_t upper, std::uint64_t lower);

 private:
  PxRandomStream() = default;
};

// The 40-byte pool record the RSA operations draw padding from. Output is
// refused until 256 bytes of seed have been fed in.
struct PxRandomPool {
  std::uint32_t bytesNeeded = 0;
  std::uint8_t state[16] = {};
  std::uint32_t outputAvailable = 0;
  std::uint8_t output[16] = {};
};
static_assert(sizeof(PxRandomPool) == 40, "the pool record is 40 bytes");

inline constexpr int kPxRsaMaxBits = 1024;
inline constexpr int kPxRsaMinBits = 508;
inline constexpr int kPxRsaModulusField = 128;
inline constexpr int kPxRsaPrimeField = 64;

struct PxRsaKeySpec {
  std::uint32_t bits = 0;
  std::uint32_t useF4 = 0;  // nonzero: public exponent 65537, else 3
};

struct PxRsaPublicKey {
  std::uint8_t bits[4] = {};  // little-endian
  std::uint8_t modulus[kPxRsaModulusField] = {};
  std::uint8_t exponent[kPxRsaModulusField] = {};
};
static_assert(sizeof(PxRsaPublicKey) == 260, "the public key record is 260 bytes");

struct PxRsaPrivateKey {
  std::uint8_t bits[4] = {};
  std::uint8_t modulus[kPxRsaModulusField] = {};
  std::uint8_t publicExponent[kPxRsaModulusField] = {};
  std::uint8_t exponent[kPxRsaModulusField] = {};
  std::uint8_t prime[2][kPxRsaPrimeField] = {};
  std::uint8_t primeExponent[2][kPxRsaPrimeField] = {};
  std::uint8_t coefficient[kPxRsaPrimeField] = {};
};
static_assert(sizeof(PxRsaPrivateKey) == 708, "the private key record is 708 bytes");

std::uint32_t PxRsaKeyBits(const std::uint8_t* record);

class PxRsa {
 public:
  static std::unique_ptr<PxRsa> Create(int reserved);

  bool GenerateKeys(PxRsaPublicKey& publicKey, PxRsaPrivateKey& privateKey,
                    const PxRsaKeySpec& keySpec, PxRandomPool& pool);
  // The four block operations: output must be given with a length of exactly
  // the modulus size, else false with that size in outLength.
  bool PublicEncrypt(const std::uint8_t* in, int length, std::uint8_t* out, int& outLength,
                     const PxRsaPublicKey& key, PxRandomPool& pool);
  bool PrivateEncrypt(const std::uint8_t* in, int length, std::uint8_t* out, int& outLength,
                      const PxRsaPrivateKey& key);
  bool PublicDecrypt(const std::uint8_t* in, int length, std::uint8_t* out, int& outLength,
                     const PxRsaPublicKey& key);
  bool PrivateDecrypt(const std::uint8_t* in, int length, std::uint8_t* out, int& outLength,
                      const PxRsaPrivateKey& key);

  void PoolInit(PxRandomPool& pool);
  void PoolUpdate(PxRandomPool& pool, const std::uint8_t* data, std::size_t length);
  bool PoolFinal(PxRandomPool& pool);
  void PoolBytesNeeded(std::uint32_t& count, const PxRandomPool& pool) const {
    count = pool.bytesNeeded;
  }
  // Output of a seeded pool; false while it still needs seed.
  bool PoolOutput(PxRandomPool& pool, std::uint8_t* out, std::size_t length);

 private:
  PxRsa() = default;
};

}  // namespace qv
