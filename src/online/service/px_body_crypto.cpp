/*
 * Gives each connection its body encryption on top of one shared set of objects, and offers the
 * crypto classes a second time through plain handles. A PxBodyCrypto owns its session key and
 * session cipher, while the random stream, RSA object, key pair and keyless transform sit in one
 * SharedCrypto that lives as long as any context does. Context methods take the shared lock before
 * they reach that state. The handle functions do not use it: creators file an object in a per-type
 * table, and calls that work on a handle look it up there first.
 */
#include "online/service/px_body_crypto.h"

#include <openssl/crypto.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace qv {
namespace {

// The objects every context of the process shares, made by the first
// context and dropped with the last. The library runs on one thread, but a
// service host in the same process (the tests, a bench) runs its sessions
// on another, so every use holds the lock.
struct SharedCrypto {
  // Contexts alive, including those that ended construction with Ready() false, since their
  // destructor counts down too.
  int count = 0;
  int mode = 0;
  std::unique_ptr<PxRandomStream> random;
  std::unique_ptr<PxRsa> rsa;
  std::unique_ptr<PxCipher> defaultTransform;
  PxRandomPool pool;
  PxRsaPublicKey publicKey;
  PxRsaPrivateKey privateKey;
  // Set only after GenerateKeys has succeeded; until then neither key record is handed out or
  // used.
  bool keysReady = false;

  // The body runs before the members are destroyed, so the key is wiped while its storage is still
  // valid. A plain memset on dying storage could be optimised away.
  ~SharedCrypto() { OPENSSL_cleanse(&privateKey, sizeof privateKey); }
};

// Returns the owning pointer by reference so that the constructor can fill it and the destructor
// can empty it. It is null while no context lives, and callers must already hold SharedLock().
std::unique_ptr<SharedCrypto>& Shared() {
  static std::unique_ptr<SharedCrypto> shared;
  return shared;
}

std::mutex& SharedLock() {
  static std::mutex lock;
  return lock;
}

// Feeds the pool from the random stream until it needs no more seed.
bool SeedPool(SharedCrypto& s) {
  s.rsa->PoolInit(s.pool);
  std::uint32_t needed = 0;
  s.rsa->PoolBytesNeeded(needed, s.pool);
  // The demand is read again after each update, so the loop ends when the pool itself reports
  // zero, however much one update contributed.
  while (needed > 0) {
    std::vector<std::uint8_t> seed(needed);
    if (!s.random->Fill(seed.data(), seed.size())) return false;
    s.rsa->PoolUpdate(s.pool, seed.data(), seed.size());
    OPENSSL_cleanse(seed.data(), seed.size());
    s.rsa->PoolBytesNeeded(needed, s.pool);
  }
  return true;
}

// Reads the big-endian exponent from the last four bytes of its field. The bytes 00 01 00 01 give
// 65536 + 1 = 65537; a nonzero byte further left gives 0, which EncryptForPeer then refuses.
std::uint32_t ExponentOf(const PxRsaPublicKey& key) {
  for (int i = 0; i < kPxRsaModulusField - 4; ++i)
    if (key.exponent[i] != 0) return 0;  // wider than any exponent this library takes
  const std::uint8_t* tail = key.exponent + kPxRsaModulusField - 4;
  return (std::uint32_t{tail[0]} << 24) | (std::uint32_t{tail[1]} << 16) |
         (std::uint32_t{tail[2]} << 8) | tail[3];
}

// The handle API's live objects, one table per kind.
template <typename T>
std::map<T*, std::unique_ptr<T>>& Live() {
  // The raw pointer is both handle and map key, and the map owns the object. Each T has its own
  // static map, so a handle is found only among objects of its type.
  static std::map<T*, std::unique_ptr<T>> live;
  return live;
}

template <typename T>
T* Keep(std::unique_ptr<T> object) {
  if (!object) return nullptr;
  T* handle = object.get();
  Live<T>()[handle] = std::move(object);
  return handle;
}

// Erasing an entry destroys its object, and a pointer that is not in the table erases nothing.
// Null destroys every object of this type, so all handles of that type end with it.
template <typename T>
void Drop(T* handle) {
  if (handle)
    Live<T>().erase(handle);
  else
    Live<T>().clear();
}

// Compares addresses without dereferencing the handle, so it can be asked about an object that has
// already been dropped.
template <typename T>
bool Known(T* handle) {
  return handle && Live<T>().count(handle) != 0;
}

}  // namespace

PxBodyCrypto::PxBodyCrypto(int mode) {
  std::lock_guard<std::mutex> hold(SharedLock());
  auto& shared = Shared();
  if (!shared) {
    shared = std::make_unique<SharedCrypto>();
    shared->random = PxRandomStream::Create(0, kPxSha1, nullptr, 0);
    shared->rsa = PxRsa::Create(0);
    shared->defaultTransform = PxCipher::Create(kPxScrambler, nullptr, 0);
  }
  SharedCrypto& s = *shared;
  s.mode = mode;
  // Counted before any step can fail, because the destructor also runs for a context that is not
  // ready and takes one off.
  ++s.count;
  if (!s.random || !s.rsa || !s.defaultTransform) return;
  if (mode == 1) {
    sessionKey_.assign(kPxSessionKeyLength, 0);
    if (!s.random->Fill(sessionKey_.data(), sessionKey_.size())) return;
    sessionCipher_ = PxCipher::Create(kPxBlowfish, sessionKey_.data(), sessionKey_.size());
    if (!sessionCipher_) return;
    // Later mode 1 contexts reuse the pair. If generation fails, keysReady stays false and the
    // next mode 1 context tries again.
    if (!s.keysReady) {
      PxRsaKeySpec keySpec;
      keySpec.bits = kPxSessionRsaBits;
      keySpec.useF4 = 1;
      if (!SeedPool(s) || !s.rsa->GenerateKeys(s.publicKey, s.privateKey, keySpec, s.pool)) return;
      s.rsa->PoolFinal(s.pool);
      s.keysReady = true;
    }
  }
  ready_ = true;
}

PxBodyCrypto::~PxBodyCrypto() {
  std::lock_guard<std::mutex> hold(SharedLock());
  OPENSSL_cleanse(sessionKey_.data(), sessionKey_.size());
  sessionCipher_.reset();
  auto& shared = Shared();
  // With two contexts the first destructor goes from 2 to 1 and keeps the set; the second reaches
  // 0 and drops it, which also wipes the private key.
  if (shared && --shared->count == 0) shared.reset();
}

int PxBodyCrypto::ContextCount() {
  std::lock_guard<std::mutex> hold(SharedLock());
  return Shared() ? Shared()->count : 0;
}

// A named transform wins if it exists; otherwise the shared mode decides. In mode 0,
// kPxSelectSession finds no session cipher and yields the default transform. The result stays
// owned here: a session cipher pointer ends with the next SetSessionKey in mode 1 or with this
// context.
PxCipher* PxBodyCrypto::SelectTransform(int selector) {
  std::lock_guard<std::mutex> hold(SharedLock());
  SharedCrypto* s = Shared().get();
  if (!s) return nullptr;
  if (selector == kPxSelectDefault && s->defaultTransform) return s->defaultTransform.get();
  if (selector == kPxSelectSession && sessionCipher_) return sessionCipher_.get();
  return s->mode == 1 ? sessionCipher_.get() : s->defaultTransform.get();
}

void PxBodyCrypto::CopyPublicKey(PxRsaPublicKey& dst) const {
  std::lock_guard<std::mutex> hold(SharedLock());
  SharedCrypto* s = Shared().get();
  // Without a pair the caller gets a default record, so dst does not keep its old contents.
  if (s && s->keysReady)
    dst = s->publicKey;
  else
    dst = PxRsaPublicKey();
}

// The old key is wiped before the new one is stored, so bytes must not point into SessionKey().
// Outside mode 1 the key is only stored and no cipher is built.
bool PxBodyCrypto::SetSessionKey(const std::uint8_t* bytes, std::size_t length) {
  OPENSSL_cleanse(sessionKey_.data(), sessionKey_.size());
  sessionKey_.assign(bytes, bytes + length);
  std::lock_guard<std::mutex> hold(SharedLock());
  SharedCrypto* s = Shared().get();
  if (s && s->mode == 1) {
    sessionCipher_ = PxCipher::Create(kPxBlowfish, bytes, length);
    return sessionCipher_ != nullptr;
  }
  return true;
}

bool PxBodyCrypto::EncryptForPeer(const PxRsaPublicKey& peer, const std::uint8_t* src, int length,
                                  std::uint8_t* dst, int& dstLength) {
  std::lock_guard<std::mutex> hold(SharedLock());
  SharedCrypto* s = Shared().get();
  if (!s || !s->rsa || PxRsaKeyBits(peer.bits) != kPxSessionRsaBits ||
      ExponentOf(peer) != kPxSessionRsaExponent) {
    dstLength = 0;
    return false;
  }
  // The pool is seeded anew for each call, size queries included, and PoolFinal closes it whether
  // or not the encryption succeeded.
  if (!SeedPool(*s)) return false;
  const bool ok = s->rsa->PublicEncrypt(src, length, dst, dstLength, peer, s->pool);
  s->rsa->PoolFinal(s->pool);
  return ok;
}

// Works only for data encrypted to the current pair: once the last context is gone, a later set
// makes another pair and older ciphertext no longer decrypts.
bool PxBodyCrypto::DecryptFromPeer(const std::uint8_t* src, int length, std::uint8_t* dst,
                                   int& dstLength) {
  std::lock_guard<std::mutex> hold(SharedLock());
  SharedCrypto* s = Shared().get();
  if (!s || !s->rsa || !s->keysReady) {
    dstLength = 0;
    return false;
  }
  return s->rsa->PrivateDecrypt(src, length, dst, dstLength, s->privateKey);
}

std::string PxKeyFingerprint(const PxRsaPublicKey& key) {
  auto hash = PxHash::Create(kPxSha1);
  // SHA-1 gives 20 bytes, so 40 hex digits and the terminator fill the 41 characters.
  char hex[41] = {};
  if (!hash || !hash->Update(&key, sizeof key) || !hash->Finish() || !hash->GetHexDigest(hex))
    return std::string();
  return hex;
}

PxHashHandle CreateHash(int kind) {
  return Keep(PxHash::Create(kind));
}
void DestroyHash(PxHashHandle handle) {
  Drop(handle);
}

// Feeds the same data repeat times: "ab" with 3 hashes "ababab". A repeat of zero or less adds
// nothing and still returns true.
bool HashUpdate(PxHashHandle handle, const void* data, std::size_t length, int repeat) {
  if (!Known(handle) || handle->Finished()) return false;
  for (int i = 0; i < repeat; ++i)
    handle->Update(data, length);
  return true;
}

int HashFinish(PxHashHandle handle, std::uint8_t* digest) {
  if (!Known(handle) || !handle->Finish()) return 0;
  handle->GetDigest(digest);
  return 1;
}

void HashReset(PxHashHandle handle) {
  if (Known(handle)) handle->Reset();
}

PxRandomHandle CreateRandom(int reserved, int hashKind, const std::uint8_t* seed,
                            std::size_t seedLength) {
  return Keep(PxRandomStream::Create(reserved, hashKind, seed, seedLength));
}
void DestroyRandom(PxRandomHandle handle) {
  Drop(handle);
}
bool RandomFill(PxRandomHandle handle, std::uint8_t* dst, std::size_t length) {
  return Known(handle) && handle->Fill(dst, length);
}

PxCipherHandle CreateCipher(int kind, const std::uint8_t* key, std::size_t keyLength) {
  return Keep(PxCipher::Create(kind, key, keyLength));
}
void DestroyCipher(PxCipherHandle handle) {
  Drop(handle);
}
// For an unknown handle the && stops before the object is touched, so dst and dstLength keep their
// values.
bool Encrypt(PxCipherHandle handle, const std::uint8_t* src, int length, std::uint8_t* dst,
             int& dstLength) {
  return Known(handle) && handle->Encrypt(src, length, dst, dstLength);
}
bool Decrypt(PxCipherHandle handle, const std::uint8_t* src, int length, std::uint8_t* dst,
             int& dstLength) {
  return Known(handle) && handle->Decrypt(src, length, dst, dstLength);
}

PxRsaHandle CreateRsa(int reserved) {
  return Keep(PxRsa::Create(reserved));
}
void DestroyRsa(PxRsaHandle handle) {
  Drop(handle);
}
bool GenerateKeys(PxRsaHandle handle, PxRsaPublicKey& publicKey, PxRsaPrivateKey& privateKey,
                  const PxRsaKeySpec& keySpec, PxRandomPool& pool) {
  return Known(handle) && handle->GenerateKeys(publicKey, privateKey, keySpec, pool);
}
bool PublicEncrypt(PxRsaHandle handle, const std::uint8_t* src, int length, std::uint8_t* dst,
                   int& dstLength, const PxRsaPublicKey& key, PxRandomPool& pool) {
  return Known(handle) && handle->PublicEncrypt(src, length, dst, dstLength, key, pool);
}
bool PrivateDecrypt(PxRsaHandle handle, const std::uint8_t* src, int length, std::uint8_t* dst,
                    int& dstLength, const PxRsaPrivateKey& key) {
  return Known(handle) && handle->PrivateDecrypt(src, length, dst, dstLength, key);
}
bool PoolInit(PxRsaHandle handle, PxRandomPool& pool) {
  if (!Known(handle)) return false;
  handle->PoolInit(pool);
  return true;
}
bool PoolUpdate(PxRsaHandle handle, PxRandomPool& pool, const std::uint8_t* data,
                std::size_t length) {
  if (!Known(handle)) return false;
  handle->PoolUpdate(pool, data, length);
  return true;
}
bool PoolFinal(PxRsaHandle handle, PxRandomPool& pool) {
  return Known(handle) && handle->PoolFinal(pool);
}
bool PoolBytesNeeded(PxRsaHandle handle, std::uint32_t& count, const PxRandomPool& pool) {
  if (!Known(handle)) return false;
  handle->PoolBytesNeeded(count, pool);
  return true;
}

// Counts only what the creators above filed; the objects held by PxBodyCrypto contexts are not in
// these tables.
int LiveHandleCount(int kind) {
  switch (kind) {
    case 0:
      return static_cast<int>(Live<PxHash>().size());
    case 1:
      return static_cast<int>(Live<PxRandomStream>().size());
    case 2:
      return static_cast<int>(Live<PxCipher>().size());
    case 3:
      return static_cast<int>(Live<PxRsa>().size());
    default:
      return 0;
  }
}

}  // namespace qv
