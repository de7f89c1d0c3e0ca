// The body encryption of one message connection and the flat handle API
// over the crypto objects of px_crypto.h.
//
// Every connection owns a PxBodyCrypto. It picks the transform of each frame
// kind (kind 0: the shared keyless scrambler; kind 2: the connection's own
// Blowfish session cipher), holds the connection's 16-byte session key, and
// reaches the RSA key pair all connections of the process share. The pair is
// 1024 bits with public exponent 65537, made when the first context in mode 1
// is constructed and dropped with the last context. Session keys and the
// pair come from the system generator (RAND_bytes), never from the clock.
//
// The key exchange built on this (px_message_connection.h) does not
// authenticate the peer: see there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "online/service/px_crypto.h"

namespace qv {

enum PxTransformSelector { kPxSelectByMode = 0, kPxSelectDefault = 1, kPxSelectSession = 2 };

// The key size and exponent this library makes and accepts from peers.
inline constexpr std::uint32_t kPxSessionRsaBits = 1024;
inline constexpr std::uint32_t kPxSessionRsaExponent = 65537;
inline constexpr int kPxSessionKeyLength = 16;

class PxBodyCrypto {
 public:
  explicit PxBodyCrypto(int mode);
  ~PxBodyCrypto();
  PxBodyCrypto(const PxBodyCrypto&) = delete;
  PxBodyCrypto& operator=(const PxBodyCrypto&) = delete;

  // False when the shared objects or, in mode 1, the keys could not be made.
  bool Ready() const { return ready_; }
  PxCipher* SelectTransform(int selector);
  void CopyPublicKey(PxRsaPublicKey& dst) const;
  bool SetSessionKey(const std::uint8_t* bytes, std::size_t length);
  // RSA with the peer's key; with dst missing only the size is reported. The
  // peer's key must be 1024 bits with exponent 65537.
  bool EncryptForPeer(const PxRsaPublicKey& peer, const std::uint8_t* src, int length,
                      std::uint8_t* dst, int& dstLength);
  bool DecryptFromPeer(const std::uint8_t* src, int length, std::uint8_t* dst, int& dstLength);
  const std::vector<std::uint8_t>& SessionKey() const { return sessionKey_; }

  // The live contexts of the process (for tests of the shared pair's life).
  static int ContextCount();

 private:
  bool ready_ = false;
  std::unique_ptr<PxCipher> sessionCipher_;
  std::vector<std::uint8_t> sessionKey_;
};

// A key record's fingerprint: the SHA-1 of its 260 bytes in lower-case hex,
// as a user pins a router's key.
std::string PxKeyFingerprint(const PxRsaPublicKey& key);

// ---- the flat handle API: every function answers 0/false/none for a missing handle.
using PxHashHandle = PxHash*;
using PxRandomHandle = PxRandomStream*;
using PxCipherHandle = PxCipher*;
using PxRsaHandle = PxRsa*;

PxHashHandle CreateHash(int kind);
void DestroyHash(PxHashHandle handle);
bool HashUpdate(PxHashHandle handle, const void* data, std::size_t length, int repeat);
int HashFinish(PxHashHandle handle, std::uint8_t* digest);
void HashReset(PxHashHandle handle);

PxRandomHandle CreateRandom(int reserved, int hashKind, const std::uint8_t* seed,
                            std::size_t seedLength);
void DestroyRandom(PxRandomHandle handle);
bool RandomFill(PxRandomHandle handle, std::uint8_t* dst, std::size_t length);

PxCipherHandle CreateCipher(int kind, const std::uint8_t* key, std::size_t keyLength);
void DestroyCipher(PxCipherHandle handle);
bool Encrypt(PxCipherHandle handle, const std::uint8_t* src, int length, std::uint8_t* dst,
             int& dstLength);
bool Decrypt(PxCipherHandle handle, const std::uint8_t* src, int length, std::uint8_t* dst,
             int& dstLength);

PxRsaHandle CreateRsa(int reserved);
void DestroyRsa(PxRsaHandle handle);
bool GenerateKeys(PxRsaHandle handle, PxRsaPublicKey& publicKey, PxRsaPrivateKey& privateKey,
                  const PxRsaKeySpec& keySpec, PxRandomPool& pool);
bool PublicEncrypt(PxRsaHandle handle, const std::uint8_t* src, int length, std::uint8_t* dst,
                   int& dstLength, const PxRsaPublicKey& key, PxRandomPool& pool);
bool PrivateDecrypt(PxRsaHandle handle, const std::uint8_t* src, int length, std::uint8_t* dst,
                    int& dstLength, const PxRsaPrivateKey& key);
bool PoolInit(PxRsaHandle handle, PxRandomPool& pool);
bool PoolUpdate(PxRsaHandle handle, PxRandomPool& pool, const std::uint8_t* data,
                std::size_t length);
bool PoolFinal(PxRsaHandle handle, PxRandomPool& pool);
bool PoolBytesNeeded(PxRsaHandle handle, std::uint32_t& count, const PxRandomPool& pool);

// How many live objects of each kind the handle API holds (for tests).
int LiveHandleCount(int kind);  // 0 hashes, 1 random streams, 2 ciphers, 3 RSA objects

}  // namespace qv
