/*
 * Wraps OpenSSL for the hashes, ciphers, random bytes and RSA blocks of the service. Cipher and
 * RSA block calls share one convention: the output length brings the buffer's size in, and when
 * that size does not suit, the call returns false and leaves the wanted size there. RSA keys
 * travel as fixed-size records; a block call checks the record, builds a temporary OpenSSL key
 * from it, runs one padded block and drops the key. Key generation and public encryption wait
 * until a random pool has been seeded, yet the random bytes come from OpenSSL's own generator.
 */
#include "online/service/px_crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "online/service/service_constants.h"

namespace qv {
namespace {

// A library context of our own holding the legacy provider, which is where
// OpenSSL 3 keeps Blowfish; the default context stays as the system set it.
struct LegacyContext {
  OSSL_LIB_CTX* context = nullptr;
  OSSL_PROVIDER* legacy = nullptr;
  OSSL_PROVIDER* base = nullptr;
  EVP_CIPHER* blowfish = nullptr;

  LegacyContext() {
    context = OSSL_LIB_CTX_new();
    if (!context) return;
    legacy = OSSL_PROVIDER_load(context, "legacy");
    // Once a provider is loaded by hand, OpenSSL no longer adds the default one by itself, so both
    // are loaded here.
    base = OSSL_PROVIDER_load(context, "default");
    // When a provider is missing, blowfish stays null and BlowfishCipher::SetKey fails.
    if (legacy && base) blowfish = EVP_CIPHER_fetch(context, "BF-ECB", nullptr);
  }
  ~LegacyContext() {
    // The order matters: the cipher belongs to a provider and the providers to the context, so the
    // context goes last.
    EVP_CIPHER_free(blowfish);
    if (legacy) OSSL_PROVIDER_unload(legacy);
    if (base) OSSL_PROVIDER_unload(base);
    OSSL_LIB_CTX_free(context);
  }
};

const EVP_CIPHER* BlowfishEcb() {
  // Built on first use, once even with several threads, and kept until the process ends. Callers
  // borrow the pointer and must not free it.
  static LegacyContext legacy;
  return legacy.blowfish;
}

// OpenSSL reads Blowfish halves big-endian; the service's wire reads them
// little-endian, so each half is reversed around the transform.
void SwapHalves(std::uint8_t* data, std::size_t length) {
  // Bytes 01 02 03 04 become 04 03 02 01, so a second call restores the data.
  for (std::size_t i = 0; i + 4 <= length; i += 4) {
    std::swap(data[i], data[i + 3]);
    std::swap(data[i + 1], data[i + 2]);
  }
}

// Blowfish in independent 8-byte blocks, with one context for each direction. The output is the
// zero-padded text enciphered, followed by the true length in two bytes, low byte first. Five
// bytes of text become 8 enciphered bytes plus 05 00, ten in all; an empty text becomes just 00
// 00.
class BlowfishCipher : public PxCipher {
 public:
  BlowfishCipher() : PxCipher(kPxBlowfish) {}
  ~BlowfishCipher() override {
    EVP_CIPHER_CTX_free(encrypt_);
    EVP_CIPHER_CTX_free(decrypt_);
  }

  bool SetKey(const std::uint8_t* key, std::size_t length) override {
    // The old key goes first, so a refused key leaves the cipher without one, and Encrypt and
    // Decrypt fail until a good key is set.
    Clear();
    const EVP_CIPHER* bf = BlowfishEcb();
    // Blowfish takes keys of 1 to 56 bytes.
    if (!bf || !key || length == 0 || length > 56) return false;
    encrypt_ = MakeContext(bf, key, length, 1);
    decrypt_ = MakeContext(bf, key, length, 0);
    if (!encrypt_ || !decrypt_) {
      Clear();
      return false;
    }
    return true;
  }

  void Clear() override {
    EVP_CIPHER_CTX_free(encrypt_);
    EVP_CIPHER_CTX_free(decrypt_);
    encrypt_ = nullptr;
    decrypt_ = nullptr;
  }

  bool Encrypt(const std::uint8_t* src, int length, std::uint8_t* dst, int& dstLength) override {
    if (length < 0 || length >= kPxCipherSourceLimit) {
      dstLength = 0;
      return false;
    }
    // Rounds up to whole blocks: 5 gives 8, 8 stays 8 and 9 gives 16. The two extra bytes are for
    // the length.
    const int padded = (length + 7) & ~7;
    const int needed = padded + 2;
    // A null or short buffer gets the needed size back, so a caller can ask first and allocate
    // afterwards.
    if (!dst || dstLength < needed) {
      dstLength = needed;
      return false;
    }
    if (!encrypt_) return false;
    // The work is done in a copy, so src and dst may be the same buffer. The zeros it starts with
    // are the padding.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(padded), 0);
    if (length > 0) std::memcpy(block.data(), src, static_cast<std::size_t>(length));
    if (!Transform(encrypt_, block)) return false;
    if (padded > 0) std::memcpy(dst, block.data(), static_cast<std::size_t>(padded));
    dst[padded] = static_cast<std::uint8_t>(length & 0xFF);
    dst[padded + 1] = static_cast<std::uint8_t>(length >> 8);
    dstLength = needed;
    OPENSSL_cleanse(block.data(), block.size());
    return true;
  }

  bool Decrypt(const std::uint8_t* src, int length, std::uint8_t* dst, int& dstLength) override {
    // The blocks must be exactly those the trailer's length pads to: a
    // trailer that claims more than the data holds is refused.
    if (length < 2) {
      dstLength = 0;
      return false;
    }
    // The last two bytes hold the text's length. For ten bytes ending in 05 00, stored is 5 and
    // body is 8, which agree; an ending of 14 00 would need a body of 24 and is refused.
    const int stored = src[length - 2] | (src[length - 1] << 8);
    const int body = length - 2;
    if (body != ((stored + 7) & ~7)) {
      dstLength = 0;
      return false;
    }
    // Room for the text alone is enough, since the padding stays behind in the block.
    if (!dst || dstLength < stored) {
      dstLength = stored;
      return false;
    }
    if (!decrypt_) return false;
    std::vector<std::uint8_t> block(src, src + body);
    if (!Transform(decrypt_, block)) return false;
    if (stored > 0) std::memcpy(dst, block.data(), static_cast<std::size_t>(stored));
    dstLength = stored;
    // The block holds the plain text here. OPENSSL_cleanse is used because a compiler may drop a
    // plain memset before the memory is freed.
    OPENSSL_cleanse(block.data(), block.size());
    return true;
  }

 private:
  static EVP_CIPHER_CTX* MakeContext(const EVP_CIPHER* bf, const std::uint8_t* key,
                                     std::size_t length, int enc) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return nullptr;
    // The cipher is chosen first without a key, since the key length must be set before the key is
    // loaded; otherwise OpenSSL would take its default of 16 bytes. Padding is turned off because
    // Encrypt pads by itself, and with it on OpenSSL would hold back the last block when
    // deciphering.
    if (!EVP_CipherInit_ex2(ctx, bf, nullptr, nullptr, enc, nullptr) ||
        !EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(length)) ||
        !EVP_CipherInit_ex2(ctx, nullptr, key, nullptr, enc, nullptr) ||
        !EVP_CIPHER_CTX_set_padding(ctx, 0)) {
      EVP_CIPHER_CTX_free(ctx);
      return nullptr;
    }
    return ctx;
  }

  // Runs whole blocks in place. ECB carries nothing from one block to the next, so the same
  // context serves call after call without being set up again, and with padding off no final step
  // is needed.
  static bool Transform(EVP_CIPHER_CTX* ctx, std::vector<std::uint8_t>& block) {
    if (block.empty()) return true;
    SwapHalves(block.data(), block.size());
    int written = 0;
    if (!EVP_CipherUpdate(ctx, block.data(), &written, block.data(),
                          static_cast<int>(block.size())) ||
        written != static_cast<int>(block.size()))
      return false;
    SwapHalves(block.data(), block.size());
    return true;
  }

  EVP_CIPHER_CTX* encrypt_ = nullptr;
  EVP_CIPHER_CTX* decrypt_ = nullptr;
};

// The keyless cipher: it mixes bytes by position and one offset from the service constants, and
// the output is as long as the input. SetKey accepts what it is given and ignores it.
class ScramblerCipher : public PxCipher {
 public:
  ScramblerCipher() : PxCipher(kPxScrambler) {}
  bool SetKey(const std::uint8_t*, std::size_t) override { return true; }
  void Clear() override {}
  bool Encrypt(const std::uint8_t* src, int length, std::uint8_t* dst, int& dstLength) override {
    return Run(src, length, dst, dstLength, true);
  }
  bool Decrypt(const std::uint8_t* src, int length, std::uint8_t* dst, int& dstLength) override {
    return Run(src, length, dst, dstLength, false);
  }

 private:
  static bool Run(const std::uint8_t* src, int length, std::uint8_t* dst, int& dstLength,
                  bool scramble) {
    // The output size must equal the input length exactly; a larger buffer is refused too, and the
    // length is handed back.
    if (length < 0 || !dst || dstLength != length) {
      dstLength = length < 0 ? 0 : length;
      return false;
    }
    // The mixing runs in place on dst, and memmove allows src and dst to overlap.
    if (length > 0) std::memmove(dst, src, static_cast<std::size_t>(length));
    const std::uint8_t offset = ActiveServiceConstants().scramblerOffset;
    if (scramble)
      PxScramble(dst, static_cast<std::size_t>(length), offset);
    else
      PxUnscramble(dst, static_cast<std::size_t>(length), offset);
    return true;
  }
};

// For each byte position of the diagonal walk, its place in the row-major
// reading of the filled cells.
std::vector<std::size_t> ScramblePlaces(std::size_t length) {
  std::size_t side = 0;
  // The side of the smallest square that holds all the bytes: 5 bytes need a side of 3.
  while (side * side < length)
    ++side;
  std::vector<std::size_t> walk;  // cell index of each byte in walk order
  walk.reserve(length);
  for (std::size_t d = 0; walk.size() < length && d + 1 < 2 * side; ++d) {
    // Each diagonal starts at the left edge, or on the bottom row once d passes it, and climbs up
    // and to the right. With 5 bytes the walk visits cells 0, 3, 1, 6 and 4.
    std::size_t row = std::min(d, side - 1);
    for (;;) {
      walk.push_back(row * side + (d - row));
      // Stops when all bytes are placed, or at the top row or last column; going on would make row
      // wrap or leave the square.
      if (walk.size() == length || row == 0 || d - row == side - 1) break;
      --row;
    }
  }
  // Unfilled cells keep -1 and are skipped in the numbering, which closes the gaps. Cells 0, 1, 3,
  // 4 and 6 get ranks 0 to 4, so the places for 5 bytes are 0, 2, 1, 4, 3 and "ABCDE" is laid out
  // as "ACBED".
  std::vector<std::int32_t> rank(side * side, -1);
  for (std::size_t cell : walk)
    rank[cell] = 0;
  std::int32_t next = 0;
  for (auto& r : rank)
    if (r == 0) r = next++;
  std::vector<std::size_t> places(length);
  for (std::size_t k = 0; k < length; ++k)
    places[k] = static_cast<std::size_t>(rank[walk[k]]);
  return places;
}

void XorPositions(std::uint8_t* data, std::size_t length, std::uint8_t offset) {
  // The mask depends only on the position and the offset, modulo 256, so applying it twice gives
  // the data back.
  for (std::size_t i = 0; i < length; ++i)
    data[i] ^= static_cast<std::uint8_t>((i & 0xFF) + offset);
}

// A MD5 digest of the bytes; empty on failure.
bool Md5(const std::uint8_t* data, std::size_t length, std::uint8_t* digest) {
  // The digest buffer must have room for 16 bytes.
  unsigned int size = 0;
  return EVP_Digest(data, length, digest, &size, EVP_md5(), nullptr) == 1 && size == 16;
}

// These numbers include private key parts, so they are wiped as they are freed.
struct BnFree {
  void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

Bn FromField(const std::uint8_t* field, int size) {
  return Bn(BN_bin2bn(field, size, nullptr));
}

// Writes big-endian and fills the front with zeros up to the field's size. It fails when the
// number is too large for the field.
bool ToField(const BIGNUM* bn, std::uint8_t* field, int size) {
  return BN_bn2binpad(bn, field, size) == size;
}

// Unlike the big-endian key numbers, the bit count is stored low byte first: 1024 becomes 00 04 00
// 00. PxRsaKeyBits reads it back.
void WriteBits(std::uint8_t* record, std::uint32_t bits) {
  for (int i = 0; i < 4; ++i)
    record[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

Bn GetParam(const EVP_PKEY* key, const char* name) {
  // Starting from null makes OpenSSL allocate the number, which the returned Bn then owns.
  BIGNUM* bn = nullptr;
  if (!EVP_PKEY_get_bn_param(key, name, &bn)) return nullptr;
  return Bn(bn);
}

// The modulus size in bytes of a record that holds a sound key, else 0: the
// bits field within the sizes the records hold and matching the modulus, an
// odd exponent above 1 and below the modulus.
int CheckedModulusBytes(const std::uint8_t* bitsField, const BIGNUM* n, const BIGNUM* e) {
  const std::uint32_t bits = PxRsaKeyBits(bitsField);
  if (bits < static_cast<std::uint32_t>(kPxRsaMinBits) ||
      bits > static_cast<std::uint32_t>(kPxRsaMaxBits))
    return 0;
  if (!n || !e || BN_num_bits(n) != static_cast<int>(bits) || !BN_is_odd(e) || BN_is_one(e) ||
      BN_cmp(e, n) >= 0)
    return 0;
  // Rounds up to whole bytes: 1000 bits take 125 bytes and 1001 take 126.
  return static_cast<int>((bits + 7) / 8);
}

// Builds an OpenSSL key from named numbers; selection says whether it is a public key or a full
// pair. The builder may refer to the caller's numbers until the list is made, so they must stay
// alive through the call. A null result means that some step failed.
Pkey MakeKey(const std::vector<std::pair<const char*, const BIGNUM*>>& params, int selection) {
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  if (!build) return nullptr;
  for (const auto& [name, value] : params)
    if (!OSSL_PARAM_BLD_push_BN(build, name, value)) {
      OSSL_PARAM_BLD_free(build);
      return nullptr;
    }
  OSSL_PARAM* list = OSSL_PARAM_BLD_to_param(build);
  OSSL_PARAM_BLD_free(build);
  if (!list) return nullptr;
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &key, selection, list) <= 0)
    key = nullptr;
  OSSL_PARAM_free(list);
  return Pkey(key);
}

Pkey PublicKeyOf(const PxRsaPublicKey& record, int& modulusBytes) {
  Bn n = FromField(record.modulus, kPxRsaModulusField);
  Bn e = FromField(record.exponent, kPxRsaModulusField);
  // The size is handed out along with the key, because the callers measure their buffers by it. It
  // is 0 for a record that fails the check.
  modulusBytes = CheckedModulusBytes(record.bits, n.get(), e.get());
  if (modulusBytes == 0) return nullptr;
  return MakeKey({{OSSL_PKEY_PARAM_RSA_N, n.get()}, {OSSL_PKEY_PARAM_RSA_E, e.get()}},
                 EVP_PKEY_PUBLIC_KEY);
}

Pkey PrivateKeyOf(const PxRsaPrivateKey& record, int& modulusBytes) {
  Bn n = FromField(record.modulus, kPxRsaModulusField);
  Bn e = FromField(record.publicExponent, kPxRsaModulusField);
  modulusBytes = CheckedModulusBytes(record.bits, n.get(), e.get());
  if (modulusBytes == 0) return nullptr;
  Bn d = FromField(record.exponent, kPxRsaModulusField);
  // The primes and what derives from them must be in the order GenerateKeys writes: prime[0] pairs
  // with primeExponent[0], and the coefficient is the inverse of prime[1] modulo prime[0].
  Bn p = FromField(record.prime[0], kPxRsaPrimeField);
  Bn q = FromField(record.prime[1], kPxRsaPrimeField);
  Bn dp = FromField(record.primeExponent[0], kPxRsaPrimeField);
  Bn dq = FromField(record.primeExponent[1], kPxRsaPrimeField);
  Bn qinv = FromField(record.coefficient, kPxRsaPrimeField);
  if (!d || !p || !q || !dp || !dq || !qinv) return nullptr;
  return MakeKey({{OSSL_PKEY_PARAM_RSA_N, n.get()},
                  {OSSL_PKEY_PARAM_RSA_E, e.get()},
                  {OSSL_PKEY_PARAM_RSA_D, d.get()},
                  {OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()},
                  {OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()},
                  {OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get()},
                  {OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get()},
                  {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get()}},
                 EVP_PKEY_KEYPAIR);
}

// kEncrypt and kRecover use the public key, kSign and kDecrypt the private one. kSign's blocks are
// undone by kRecover, and kEncrypt's by kDecrypt.
enum class BlockOp { kEncrypt, kDecrypt, kSign, kRecover };

// One PKCS #1 v1.5 block operation; out holds modulusBytes bytes.
bool RunBlock(EVP_PKEY* key, BlockOp op, const std::uint8_t* in, int length, std::uint8_t* out,
              int modulusBytes, int& outLength) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  if (!ctx) return false;
  int ok = 0;
  switch (op) {
    case BlockOp::kEncrypt:
      ok = EVP_PKEY_encrypt_init(ctx.get());
      break;
    case BlockOp::kDecrypt:
      ok = EVP_PKEY_decrypt_init(ctx.get());
      break;
    case BlockOp::kSign:
      ok = EVP_PKEY_sign_init(ctx.get());
      break;
    case BlockOp::kRecover:
      ok = EVP_PKEY_verify_recover_init(ctx.get());
      break;
  }
  // The padding can be set only after the operation has been initialised, hence the two switches.
  // No digest is set, so kSign pads the caller's bytes as they are.
  if (ok <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) return false;
  // OpenSSL writes into a buffer of full modulus size, and out and outLength change only on
  // success. A deciphered text is at least 11 bytes shorter than the modulus.
  std::vector<std::uint8_t> result(static_cast<std::size_t>(modulusBytes));
  std::size_t size = result.size();
  const auto n = static_cast<std::size_t>(length);
  switch (op) {
    case BlockOp::kEncrypt:
      ok = EVP_PKEY_encrypt(ctx.get(), result.data(), &size, in, n);
      break;
    case BlockOp::kDecrypt:
      ok = EVP_PKEY_decrypt(ctx.get(), result.data(), &size, in, n);
      break;
    case BlockOp::kSign:
      ok = EVP_PKEY_sign(ctx.get(), result.data(), &size, in, n);
      break;
    case BlockOp::kRecover:
      ok = EVP_PKEY_verify_recover(ctx.get(), result.data(), &size, in, n);
      break;
  }
  if (ok <= 0 || size > result.size()) {
    OPENSSL_cleanse(result.data(), result.size());
    return false;
  }
  if (size > 0) std::memcpy(out, result.data(), size);
  outLength = static_cast<int>(size);
  OPENSSL_cleanse(result.data(), result.size());
  return true;
}

// The output convention of the four block operations.
bool OutputFits(const std::uint8_t* out, int& outLength, int modulusBytes) {
  // The caller must pass the modulus size exactly. A null buffer or any other size, even a larger
  // one, gets that size back and a false return, so a first call can ask for it.
  if (!out || outLength != modulusBytes) {
    outLength = modulusBytes;
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- hashes

std::unique_ptr<PxHash> PxHash::Create(int kind) {
  if (kind != kPxMd5 && kind != kPxSha1) return nullptr;
  std::unique_ptr<PxHash> hash(new PxHash(kind));
  // The constructor only allocates the context, so a failed allocation must be caught before Reset
  // uses it.
  if (!hash->context_) return nullptr;
  hash->Reset();
  return hash;
}

PxHash::PxHash(int kind) : kind_(kind), context_(EVP_MD_CTX_new()) {}

PxHash::~PxHash() {
  EVP_MD_CTX_free(context_);
}

// Starts a new digest with the same algorithm. This also makes a finished hash usable again.
void PxHash::Reset() {
  EVP_DigestInit_ex(context_, kind_ == kPxMd5 ? EVP_md5() : EVP_sha1(), nullptr);
  finished_ = false;
  std::memset(digest_, 0, sizeof digest_);
}

// Hashes from the stream's current position, without rewinding, and leaves the stream open for the
// caller.
bool PxHash::UpdateFromFile(std::FILE* file) {
  std::uint8_t piece[1024];
  for (;;) {
    const std::size_t n = std::fread(piece, 1, sizeof piece, file);
    if (n == 0) break;
    Update(piece, n);
  }
  return true;
}

bool PxHash::Update(const void* data, std::size_t length) {
  // A finished hash takes no more data until Reset.
  if (finished_) return false;
  return EVP_DigestUpdate(context_, data, length) == 1;
}

// Closes the digest and keeps it in digest_, where GetDigest and GetHexDigest can read it
// repeatedly. A second call fails but leaves the digest in place.
bool PxHash::Finish() {
  if (finished_) return false;
  unsigned int size = 0;
  if (!EVP_DigestFinal_ex(context_, digest_, &size)) return false;
  finished_ = true;
  return true;
}

bool PxHash::GetDigest(std::uint8_t* out) const {
  if (!finished_) return false;
  std::memcpy(out, digest_, static_cast<std::size_t>(DigestSize()));
  return true;
}

bool PxHash::GetHexDigest(char* out) const {
  static const char kHex[] = "0123456789abcdef";
  if (!finished_) return false;
  for (int i = 0; i < DigestSize(); ++i) {
    // The high half of a byte comes first: 0xA7 gives "a7".
    out[2 * i] = kHex[digest_[i] >> 4];
    out[2 * i + 1] = kHex[digest_[i] & 15];
  }
  // The buffer needs HexDigestSize() + 1 characters because of this closing zero.
  out[HexDigestSize()] = 0;
  return true;
}

// ---------------------------------------------------------------- ciphers

std::unique_ptr<PxCipher> PxCipher::Create(int kind, const std::uint8_t* key,
                                           std::size_t keyLength) {
  if (kind == kPxScrambler) return std::make_unique<ScramblerCipher>();
  if (kind != kPxBlowfish) return nullptr;
  auto cipher = std::make_unique<BlowfishCipher>();
  // A cipher whose key is refused is not handed out, so the caller gets null.
  if (!cipher->SetKey(key, keyLength)) return nullptr;
  return cipher;
}

void PxScramble(std::uint8_t* data, std::size_t length, std::uint8_t offset) {
  // The mask goes on while each byte is still at its original position. PxUnscramble therefore
  // moves the bytes back first and takes the mask off afterwards.
  XorPositions(data, length, offset);
  const std::vector<std::size_t> places = ScramblePlaces(length);
  std::vector<std::uint8_t> out(length);
  for (std::size_t k = 0; k < length; ++k)
    out[places[k]] = data[k];
  // With no bytes the vector's pointer may be null, so the copy is skipped.
  if (length > 0) std::memcpy(data, out.data(), length);
}

void PxUnscramble(std::uint8_t* data, std::size_t length, std::uint8_t offset) {
  const std::vector<std::size_t> places = ScramblePlaces(length);
  std::vector<std::uint8_t> out(length);
  for (std::size_t k = 0; k < length; ++k)
    out[k] = data[places[k]];
  if (length > 0) std::memcpy(data, out.data(), length);
  XorPositions(data, length, offset);
}

// ---------------------------------------------------------------- random

std::unique_ptr<PxRandomStream> PxRandomStream::Create(int reserved, int hashKind,
                                                       const std::uint8_t*, std::size_t) {
  // The seed bytes are ignored, so equal seeds do not give equal streams. The hash kind is checked
  // but does not change the output.
  if (reserved != 0 || (hashKind != kPxMd5 && hashKind != kPxSha1)) return nullptr;
  return std::unique_ptr<PxRandomStream>(new PxRandomStream());
}

std::uint8_t PxRandomStream::NextByte() {
  std::uint8_t byte = 0;
  // A generator that cannot give bytes must not give predictable ones.
  if (RAND_bytes(&byte, 1) != 1) std::abort();
  return byte;
}

bool PxRandomStream::NextBit() {
  std::uint8_t b = NextByte();
  // Folds the byte onto itself until its lowest bit is the parity of all eight. 0xB1 has four
  // ones: the folds give 0xBA, 0x94 and 0xDE, whose lowest bit is 0.
  b ^= static_cast<std::uint8_t>(b >> 4);
  b ^= static_cast<std::uint8_t>(b >> 2);
  b ^= static_cast<std::uint8_t>(b >> 1);
  return (b & 1) != 0;
}

bool PxRandomStream::Fill(std::uint8_t* buffer, std::size_t length) {
  // Returns before buffer is touched, so it may be null when the length is 0.
  if (length == 0) return true;
  std::memset(buffer, 0, length);
  if (RAND_bytes(buffer, static_cast<int>(length)) != 1) {
    // On failure the buffer holds zeros, so the caller must check the result. NextByte has no way
    // to report failure and ends the process instead.
    std::memset(buffer, 0, length);
    return false;
  }
  return true;
}

// Returns a number between the two bounds, both included, whichever is given first. For 20 and 10
// the span is 10, which needs 4 bits, so the mask is 15. A byte of 0xBC gives 12, which is above
// 10; if the next byte is 0x37 the value becomes 7 and the result 17.
std::uint64_t PxRandomStream::NextInRange(std::uint64_t upper, std::uint64_t lower) {
  if (upper == lower) return upper;
  if (upper < lower) std::swap(upper, lower);
  const std::uint64_t span = upper - lower;
  int bits = 0;
  // The test for 64 comes first because shifting a 64-bit number by 64 is undefined. The mask
  // below treats 64 bits apart for the same reason.
  while (bits < 64 && (span >> bits) != 0)
    ++bits;
  const int bytes = (bits + 7) / 8;
  const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= std::uint64_t{NextByte()} << (8 * i);
  value &= mask;
  // A value beyond the span is not reduced by a remainder; another byte is shifted in and the mask
  // applied until it fits.
  while (value > span)
    value = ((value << 8) + NextByte()) & mask;
  return lower + value;
}

// ---------------------------------------------------------------- RSA

std::uint32_t PxRsaKeyBits(const std::uint8_t* record) {
  // Each byte is widened before the shift, so a top byte of 0x80 or more does not overflow a
  // signed int.
  return std::uint32_t{record[0]} | (std::uint32_t{record[1]} << 8) |
         (std::uint32_t{record[2]} << 16) | (std::uint32_t{record[3]} << 24);
}

std::unique_ptr<PxRsa> PxRsa::Create(int reserved) {
  if (reserved != 0) return nullptr;
  return std::unique_ptr<PxRsa>(new PxRsa());
}

void PxRsa::PoolInit(PxRandomPool& pool) {
  OPENSSL_cleanse(&pool, sizeof pool);
  // The pool asks for 256 bytes of seed before the calls that check it will run.
  pool.bytesNeeded = 256;
}

void PxRsa::PoolUpdate(PxRandomPool& pool, const std::uint8_t* data, std::size_t length) {
  std::uint8_t digest[16];
  if (!Md5(data, length, digest)) return;
  // Adds the digest to the state as one 128-bit number with its lowest byte at index 15, and drops
  // the carry out of the top. A state ending in FF plus a digest ending in 02 leaves 01 there and
  // carries 1 into the byte before.
  unsigned carry = 0;
  for (int i = 15; i >= 0; --i) {
    const unsigned sum = pool.state[i] + digest[i] + carry;
    pool.state[i] = static_cast<std::uint8_t>(sum);
    carry = sum >> 8;
  }
  // The count stops at 0 and does not wrap: from 256, feeding 100 bytes leaves 156, and 200 more
  // leave 0.
  pool.bytesNeeded =
      length >= pool.bytesNeeded ? 0 : pool.bytesNeeded - static_cast<std::uint32_t>(length);
  OPENSSL_cleanse(digest, sizeof digest);
}

bool PxRsa::PoolFinal(PxRandomPool& pool) {
  OPENSSL_cleanse(&pool, sizeof pool);
  return true;
}

bool PxRsa::PoolOutput(PxRandomPool& pool, std::uint8_t* out, std::size_t length) {
  // The pool only decides whether the call may go on; its state does not enter the output.
  if (pool.bytesNeeded > 0) return false;
  return length == 0 || RAND_bytes(out, static_cast<int>(length)) == 1;
}

bool PxRsa::GenerateKeys(PxRsaPublicKey& publicKey, PxRsaPrivateKey& privateKey,
                         const PxRsaKeySpec& keySpec, PxRandomPool& pool) {
  if (keySpec.bits < static_cast<std::uint32_t>(kPxRsaMinBits) ||
      keySpec.bits > static_cast<std::uint32_t>(kPxRsaMaxBits))
    return false;
  if (pool.bytesNeeded > 0) return false;
  Bn e(BN_new());
  // The public exponent is 65537 or 3, as the key spec asks.
  if (!e || !BN_set_word(e.get(), keySpec.useF4 ? 65537 : 3)) return false;
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* generated = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(keySpec.bits)) <= 0 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) <= 0 ||
      EVP_PKEY_generate(ctx.get(), &generated) <= 0)
    return false;
  // From here the key is freed on each return path.
  Pkey key(generated);
  Bn n = GetParam(key.get(), OSSL_PKEY_PARAM_RSA_N);
  Bn d = GetParam(key.get(), OSSL_PKEY_PARAM_RSA_D);
  Bn p = GetParam(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR1);
  Bn q = GetParam(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR2);
  Bn dp = GetParam(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1);
  Bn dq = GetParam(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2);
  Bn qinv = GetParam(key.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
  if (!n || !d || !p || !q || !dp || !dq || !qinv) return false;
  if (BN_cmp(p.get(), q.get()) < 0) {
    // The records keep the larger prime first, with the coefficient taken
    // modulo it.
    std::swap(p, q);
    std::swap(dp, dq);
    // The coefficient was the inverse of the old second prime, so after the swap it must be
    // computed anew. With primes 5 and 11 swapped to 11 and 5, it becomes 9, since 5 times 9 is
    // 45, or 1 modulo 11.
    BN_CTX* bnctx = BN_CTX_new();
    BIGNUM* inverse = bnctx ? BN_mod_inverse(nullptr, q.get(), p.get(), bnctx) : nullptr;
    BN_CTX_free(bnctx);
    if (!inverse) return false;
    qinv.reset(inverse);
  }
  // The records are filled locally and copied out at the end, so a failure leaves the caller's
  // keys as they were.
  PxRsaPublicKey pub;
  PxRsaPrivateKey priv;
  WriteBits(pub.bits, keySpec.bits);
  WriteBits(priv.bits, keySpec.bits);
  const bool written = ToField(n.get(), pub.modulus, kPxRsaModulusField) &&
                       ToField(e.get(), pub.exponent, kPxRsaModulusField) &&
                       ToField(n.get(), priv.modulus, kPxRsaModulusField) &&
                       ToField(e.get(), priv.publicExponent, kPxRsaModulusField) &&
                       ToField(d.get(), priv.exponent, kPxRsaModulusField) &&
                       ToField(p.get(), priv.prime[0], kPxRsaPrimeField) &&
                       ToField(q.get(), priv.prime[1], kPxRsaPrimeField) &&
                       ToField(dp.get(), priv.primeExponent[0], kPxRsaPrimeField) &&
                       ToField(dq.get(), priv.primeExponent[1], kPxRsaPrimeField) &&
                       ToField(qinv.get(), priv.coefficient, kPxRsaPrimeField);
  if (!written) {
    // The local private record is wiped here, and again after the copy on success, so no second
    // copy of the key stays on the stack.
    OPENSSL_cleanse(&priv, sizeof priv);
    return false;
  }
  publicKey = pub;
  privateKey = priv;
  OPENSSL_cleanse(&priv, sizeof priv);
  return true;
}

bool PxRsa::PublicEncrypt(const std::uint8_t* in, int length, std::uint8_t* out, int& outLength,
                          const PxRsaPublicKey& key, PxRandomPool& pool) {
  int m = 0;
  Pkey pkey = PublicKeyOf(key, m);
  if (!pkey) {
    // A length of 0 tells a key that could not be used from a wrong buffer size, which gives the
    // modulus size.
    outLength = 0;
    return false;
  }
  if (!OutputFits(out, outLength, m)) return false;
  // The padding needs random bytes: an unseeded pool refuses the operation.
  if (length < 0 || length + 11 > m || pool.bytesNeeded > 0) return false;
  int written = 0;
  // A finished block is as long as the modulus; any other length counts as failure.
  if (!RunBlock(pkey.get(), BlockOp::kEncrypt, in, length, out, m, written) || written != m)
    return false;
  outLength = written;
  return true;
}

bool PxRsa::PrivateEncrypt(const std::uint8_t* in, int length, std::uint8_t* out, int& outLength,
                           const PxRsaPrivateKey& key) {
  int m = 0;
  Pkey pkey = PrivateKeyOf(key, m);
  if (!pkey) {
    outLength = 0;
    return false;
  }
  if (!OutputFits(out, outLength, m)) return false;
  // The same limit of 11 bytes applies, but no pool is asked for, because the padding of a
  // private-key block is constant and not random.
  if (length < 0 || length + 11 > m) return false;
  int written = 0;
  if (!RunBlock(pkey.get(), BlockOp::kSign, in, length, out, m, written) || written != m)
    return false;
  outLength = written;
  return true;
}

bool PxRsa::PublicDecrypt(const std::uint8_t* in, int length, std::uint8_t* out, int& outLength,
                          const PxRsaPublicKey& key) {
  int m = 0;
  Pkey pkey = PublicKeyOf(key, m);
  if (!pkey) {
    outLength = 0;
    return false;
  }
  if (!OutputFits(out, outLength, m)) return false;
  if (length <= 0 || length > m) return false;
  // Recovers what PrivateEncrypt wrapped. RunBlock sets outLength to the text's length on success;
  // on failure it stays at the modulus size.
  return RunBlock(pkey.get(), BlockOp::kRecover, in, length, out, m, outLength);
}

bool PxRsa::PrivateDecrypt(const std::uint8_t* in, int length, std::uint8_t* out, int& outLength,
                           const PxRsaPrivateKey& key) {
  int m = 0;
  Pkey pkey = PrivateKeyOf(key, m);
  if (!pkey) {
    outLength = 0;
    return false;
  }
  // The buffer must be as large as the modulus although the text is shorter, because its length is
  // known only after deciphering.
  if (!OutputFits(out, outLength, m)) return false;
  if (length <= 0 || length > m) return false;
  int written = 0;
  // Undoes PublicEncrypt. A block whose padding does not check out may fail here, and outLength
  // then keeps the modulus size.
  if (!RunBlock(pkey.get(), BlockOp::kDecrypt, in, length, out, m, written)) return false;
  outLength = written;
  return true;
}

}  // namespace qv
