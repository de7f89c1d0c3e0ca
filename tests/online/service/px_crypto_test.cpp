// The crypto objects: hash and Blowfish standard vectors (halves swapped for
// the wire's little-endian order), the length trailer, the scrambler, the
// random pool's gate, RSA records and the body encryption contexts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "online/service/px_body_crypto.h"
#include "online/service/px_crypto.h"

namespace qv {
namespace {

// Turns each pair of digits into one byte, in the order written: "4EF9" gives 0x4E, 0xF9. Base 16
// parsing takes digits of either case.
std::vector<std::uint8_t> FromHexText(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Hashes the text repeat times over, one Update for each round, so long messages reach the hash in
// small pieces. The buffer holds SHA-1's 40 digits and a terminator; MD5 fills 32 of them, and the
// zeroed rest ends the string.
std::string HexDigestOf(int kind, const std::string& text, int repeat = 1) {
  auto hash = PxHash::Create(kind);
  for (int i = 0; i < repeat; ++i)
    hash->Update(text.data(), text.size());
  EXPECT_TRUE(hash->Finish());
  char hex[41] = {};
  EXPECT_TRUE(hash->GetHexDigest(hex));
  return hex;
}

TEST(PxCrypto, HashesMatchTheRfcVectors) {
  struct Case {
    int kind;
    std::string text;
    int repeat;
    const char* digest;
  };
  // The lengths matter as much as the texts. The 56-byte and 62-byte messages leave no room in a
  // 64-byte block for the padding byte and the 8-byte length, so they force a second block. Ten
  // digits fed 8 times make 80 bytes and cross a block boundary in the middle of an update.
  const std::vector<Case> cases = {
      {kPxMd5, "", 1, "d41d8cd98f00b204e9800998ecf8427e"},
      {kPxMd5, "a", 1, "0cc175b9c0f1b6a831c399e269772661"},
      {kPxMd5, "abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
      {kPxMd5, "message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
      {kPxMd5, "abcdefghijklmnopqrstuvwxyz", 1, "c3fcd3d76192e4007dfb496cca67e13b"},
      {kPxMd5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 1,
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {kPxMd5, "1234567890", 8, "57edf4a22be3c955ac49da2e2107b67a"},
      {kPxSha1, "", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {kPxSha1, "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {kPxSha1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {kPxSha1, "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HexDigestOf(c.kind, c.text, c.repeat), c.digest) << c.text.substr(0, 10);
}

// A hash moves from taking data to finished, and only Reset takes it back. The digest can't be
// read before Finish, and after Finish both another Finish and an Update return false. Kind 2
// names no hash, so Create gives null.
TEST(PxCrypto, HashOperationsOutOfOrderAreRefused) {
  EXPECT_EQ(PxHash::Create(2), nullptr);
  auto hash = PxHash::Create(kPxSha1);
  std::uint8_t digest[20] = {};
  EXPECT_FALSE(hash->GetDigest(digest));
  EXPECT_TRUE(hash->Finish());
  EXPECT_FALSE(hash->Finish());
  EXPECT_FALSE(hash->Update("x", 1));
  hash->Reset();
  EXPECT_TRUE(hash->Update("abc", 3));
  EXPECT_EQ(hash->DigestSize(), 20);
  EXPECT_EQ(hash->HexDigestSize(), 40);
}

// Eric Young's Blowfish ECB vectors: key, clear, cipher, all big-endian halves.
const char* const kBlowfishVectors[34][3] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The wire reads each half least significant byte first.
std::vector<std::uint8_t> SwapHalvesOf(std::vector<std::uint8_t> block) {
  // Each half is reversed on its own and the halves keep their places: 4EF99745 6198DD78 becomes
  // 4597F94E 78DD9861. Applying it twice restores the block. The block must hold 8 bytes, since
  // the second half runs to the end.
  std::reverse(block.begin(), block.begin() + 4);
  std::reverse(block.begin() + 4, block.end());
  return block;
}

TEST(PxCrypto, BlowfishMatchesThePublishedVectorsWithLittleEndianHalves) {
  for (const auto& v : kBlowfishVectors) {
    // Only the clear and cipher blocks are swapped. The key bytes go in as the vector lists them.
    const auto key = FromHexText(v[0]);
    const auto clear = SwapHalvesOf(FromHexText(v[1]));
    const auto expected = SwapHalvesOf(FromHexText(v[2]));
    auto cipher = PxCipher::Create(kPxBlowfish, key.data(), key.size());
    ASSERT_NE(cipher, nullptr);
    // 8 bytes of cipher text and the 2-byte length trailer.
    std::vector<std::uint8_t> out(10);
    int n = 10;
    ASSERT_TRUE(cipher->Encrypt(clear.data(), 8, out.data(), n)) << v[0];
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 8), expected)
        << v[0] << " " << v[1];
    // The trailer states the source length, 8, low byte first.
    EXPECT_EQ(out[8], 8);
    EXPECT_EQ(out[9], 0);
    std::vector<std::uint8_t> back(8);
    int m = 8;
    ASSERT_TRUE(cipher->Decrypt(out.data(), 10, back.data(), m));
    EXPECT_EQ(back, clear);
  }
}

TEST(PxCrypto, BlowfishPadsWithZerosAndKeepsTheLengthInATrailer) {
  const std::uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  auto cipher = PxCipher::Create(kPxBlowfish, key, sizeof key);
  struct Size {
    int source;
    int output;
  };
  // The output is the source rounded up to whole 8-byte blocks, plus 2 for the trailer. 9 bytes
  // take two blocks, so 16 + 2 = 18, and 65535 bytes take 65536 + 2 = 65538. An empty source is
  // the trailer alone.
  for (const Size s : {Size{0, 2}, Size{8, 10}, Size{9, 18}, Size{65535, 65538}}) {
    std::vector<std::uint8_t> src(static_cast<std::size_t>(s.source), 0x5A);
    int needed = 0;
    // With no buffer and no room the call fails but leaves the size it needs, so callers can ask
    // first and allocate after.
    EXPECT_FALSE(cipher->Encrypt(src.data(), s.source, nullptr, needed));
    EXPECT_EQ(needed, s.output);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(needed));
    ASSERT_TRUE(cipher->Encrypt(src.data(), s.source, out.data(), needed));
    EXPECT_EQ(out[out.size() - 2] | (out[out.size() - 1] << 8), s.source);
    // One byte too little room. Decrypt must refuse it and put the true length in its place. A
    // source of 0 has no smaller room to offer, so that case skips the check.
    int length = s.source - 1;
    std::vector<std::uint8_t> back(static_cast<std::size_t>(s.source) + 1);
    if (s.source > 0) {
      EXPECT_FALSE(cipher->Decrypt(out.data(), needed, back.data(), length));
      EXPECT_EQ(length, s.source);
    }
    // For an empty source length is still -1 here, because the block above was skipped.
    length = s.source;
    ASSERT_TRUE(cipher->Decrypt(out.data(), needed, back.data(), length));
    EXPECT_TRUE(std::equal(src.begin(), src.end(), back.begin()));
  }
  std::vector<std::uint8_t> tooLong(65536);
  int n = 100000;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
  // 65536 doesn't fit the 16-bit trailer. The buffer is more than big enough, so the refusal can
  // only come from the source length, and n becomes 0 to say that no size would do.
  EXPECT_FALSE(cipher->Encrypt(tooLong.data(), 65536, out.data(), n));
  EXPECT_EQ(n, 0);
}

TEST(PxCrypto, BlowfishRefusesATrailerTheDataDoesNotCover) {
  const std::uint8_t key[4] = {9, 9, 9, 9};
  auto cipher = PxCipher::Create(kPxBlowfish, key, sizeof key);
  std::vector<std::uint8_t> out(64);
  struct Bad {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // The trailer has to agree with the bytes before it. A claim of 9 needs 16 bytes of blocks, not
  // 8. The all-zero case has 14 bytes in front of its trailer, which is neither whole blocks nor
  // the nothing that a length of 0 calls for. A single byte is too short to hold a trailer.
  const std::vector<Bad> cases = {
      {"claims 9 over 8 bytes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
      {"claims 65535 over nothing", {0xFF, 0xFF}},
      {"claims 0 over 14 bytes", std::vector<std::uint8_t>(16, 0)},
      {"no trailer", {7}},
  };
  for (const auto& c : cases) {
    int n = 64;
    EXPECT_FALSE(cipher->Decrypt(c.bytes.data(), static_cast<int>(c.bytes.size()), out.data(), n))
        << c.name;
    // n drops to 0, unlike the case of too little room, where it reports the length needed.
    EXPECT_EQ(n, 0) << c.name;
  }
  std::vector<std::uint8_t> padded(16, 0);
  padded.push_back(1);  // 16 bytes of blocks for a 1-byte source: too many
  padded.push_back(0);
  int n = 64;
  // Spare blocks are refused as well as missing ones: a 1-byte source fills one block, so its
  // cipher text is 10 bytes long and not 18.
  EXPECT_FALSE(cipher->Decrypt(padded.data(), 18, out.data(), n));
}

TEST(PxCrypto, TheScramblerIsItsOwnInverseAndTransposesAlongDiagonals) {
  // Zero bytes become their places by the XOR; the 3 x 3 diagonal fill
  // read row by row then shows the order.
  std::vector<std::uint8_t> nine(9, 0);
  // With key 0 the zeros turn into 0 to 8. Filling the grid diagonal by diagonal, each from its
  // lower left end upwards, gives the rows 0 2 5, 1 4 7 and 3 6 8, which is the expected order.
  PxScramble(nine.data(), 9, 0);
  EXPECT_EQ(nine, (std::vector<std::uint8_t>{0, 2, 5, 1, 4, 7, 3, 6, 8}));
  std::vector<std::uint8_t> one = {0x55};
  PxScramble(one.data(), 1, 0x0F);
  // A single byte sits at place 0 and can't move, so only the key is left to act: 0x55 ^ 0x0F =
  // 0x5A.
  EXPECT_EQ(one[0], 0x55 ^ 0x0F);
  // Steps of 7 cover the empty input, the full squares 49 and 196, and many lengths that leave the
  // grid partly filled.
  for (std::size_t n = 0; n < 300; n += 7) {
    std::vector<std::uint8_t> data(n);
    // 31 is odd, so any 256 neighbouring bytes all differ and a byte put back in the wrong place
    // shows up.
    for (std::size_t i = 0; i < n; ++i)
      data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    auto copy = data;
    PxScramble(copy.data(), n, 0x9C);
    PxUnscramble(copy.data(), n, 0x9C);
    EXPECT_EQ(copy, data) << n;
  }
  auto cipher = PxCipher::Create(kPxScrambler, nullptr, 0);
  std::uint8_t src[4] = {1, 2, 3, 4};
  std::uint8_t dst[5];
  int n = 5;
  // The scrambler keeps the length, and the room must match it exactly: 5 bytes for a 4-byte
  // source are refused, with 4 reported back.
  EXPECT_FALSE(cipher->Encrypt(src, 4, dst, n));
  EXPECT_EQ(n, 4);
}

TEST(PxCrypto, ThePoolGivesNothingUntilSeededAndPublicEncryptRefusesAnUnseededPool) {
  auto rsa = PxRsa::Create(0);
  EXPECT_EQ(PxRsa::Create(1), nullptr);
  PxRandomPool pool;
  rsa->PoolInit(pool);
  std::uint32_t needed = 0;
  rsa->PoolBytesNeeded(needed, pool);
  // A new pool asks for 256 seed bytes, and until it has them it gives no output and no keys.
  EXPECT_EQ(needed, 256u);
  std::uint8_t out[8];
  EXPECT_FALSE(rsa->PoolOutput(pool, out, 8));
  PxRsaPublicKey pub;
  PxRsaPrivateKey priv;
  PxRsaKeySpec keySpec{1024, 1};
  EXPECT_FALSE(rsa->GenerateKeys(pub, priv, keySpec, pool));
  std::vector<std::uint8_t> seed(200, 1);
  rsa->PoolUpdate(pool, seed.data(), seed.size());
  rsa->PoolBytesNeeded(needed, pool);
  // Updates add up: 256 - 200 = 56 bytes are still missing. The second 200 bytes go past the mark,
  // and the surplus does no harm.
  EXPECT_EQ(needed, 56u);
  rsa->PoolUpdate(pool, seed.data(), seed.size());
  EXPECT_TRUE(rsa->PoolOutput(pool, out, 8));
  ASSERT_TRUE(rsa->GenerateKeys(pub, priv, keySpec, pool));
  PxRandomPool unseeded;
  rsa->PoolInit(unseeded);
  std::vector<std::uint8_t> block(128);
  int n = 128;
  const std::uint8_t message[16] = {};
  // Public encryption pads with random bytes, so it needs a seeded pool. The next call reuses n,
  // which means this refusal must leave it fit for a 128-byte block.
  EXPECT_FALSE(rsa->PublicEncrypt(message, 16, block.data(), n, pub, unseeded));
  EXPECT_TRUE(rsa->PublicEncrypt(message, 16, block.data(), n, pub, pool));
}

TEST(PxCrypto, KeyRecordsHoldTheSizeAndExponentAsked) {
  auto rsa = PxRsa::Create(0);
  PxRandomPool pool;
  rsa->PoolInit(pool);
  std::vector<std::uint8_t> seed(256, 3);
  rsa->PoolUpdate(pool, seed.data(), seed.size());
  PxRsaPublicKey pub;
  PxRsaPrivateKey priv;
  // Both sizes fall just outside the accepted range, while the 512 and 1024 bits used in these
  // tests lie within it.
  for (std::uint32_t bits : {507u, 1025u})
    EXPECT_FALSE(rsa->GenerateKeys(pub, priv, PxRsaKeySpec{bits, 0}, pool)) << bits;
  ASSERT_TRUE(rsa->GenerateKeys(pub, priv, PxRsaKeySpec{512, 0}, pool));
  EXPECT_EQ(PxRsaKeyBits(pub.bits), 512u);
  // Numbers are stored most significant byte first and right-aligned in fixed 128-byte fields, so
  // the exponent 3 sits in the last byte. The 0 in the key spec asks for 3 in place of F4.
  EXPECT_EQ(pub.exponent[127], 3);
  EXPECT_TRUE(std::all_of(pub.exponent, pub.exponent + 127, [](std::uint8_t b) { return b == 0; }));
  // A 512-bit modulus fills 64 bytes, which leaves the first 64 of its field zero.
  EXPECT_TRUE(std::all_of(pub.modulus, pub.modulus + 64, [](std::uint8_t b) { return b == 0; }));
  // The larger prime comes first. memcmp orders the two correctly because the fields have equal
  // width and start with the most significant byte.
  EXPECT_GE(std::memcmp(priv.prime[0], priv.prime[1], kPxRsaPrimeField), 0);
  // The four block operations round trip.
  const std::uint8_t message[5] = {'h', 'e', 'l', 'l', 'o'};
  // 64 bytes is the modulus size of the 512-bit key. In the calls below n and m go in as the room
  // and come back as the length, so they are set to 64 again before reuse.
  std::vector<std::uint8_t> block(64), plain(64);
  int n = 64;
  ASSERT_TRUE(rsa->PublicEncrypt(message, 5, block.data(), n, pub, pool));
  int m = 64;
  ASSERT_TRUE(rsa->PrivateDecrypt(block.data(), n, plain.data(), m, priv));
  EXPECT_EQ(m, 5);
  EXPECT_EQ(std::memcmp(plain.data(), message, 5), 0);
  n = 64;
  // No pool is passed here: unlike PublicEncrypt, the private key operation uses no random
  // padding.
  ASSERT_TRUE(rsa->PrivateEncrypt(message, 5, block.data(), n, priv));
  m = 64;
  ASSERT_TRUE(rsa->PublicDecrypt(block.data(), n, plain.data(), m, pub));
  EXPECT_EQ(m, 5);
  // The output must be exactly the modulus size.
  int wrong = 63;
  EXPECT_FALSE(rsa->PublicEncrypt(message, 5, block.data(), wrong, pub, pool));
  EXPECT_EQ(wrong, 64);
  // A message too long for the padding is refused.
  const std::vector<std::uint8_t> longMessage(54, 1);
  n = 64;
  // PKCS #1 padding takes at least 11 bytes of the block, so 64 - 11 = 53 is the longest message
  // and 54 is the first one refused.
  EXPECT_FALSE(rsa->PublicEncrypt(longMessage.data(), 54, block.data(), n, pub, pool));
}

TEST(PxCrypto, ContextsShareOneKeyPairEachWithItsOwnSessionKey) {
  // The key pair lives as long as some context does. A context left over from elsewhere would keep
  // an old pair alive and spoil the last comparison, so the test insists on starting from none.
  ASSERT_EQ(PxBodyCrypto::ContextCount(), 0);
  // The records are declared outside the inner scope so that first survives its contexts and can
  // be compared with third.
  PxRsaPublicKey first, second, third;
  {
    PxBodyCrypto a(1);
    PxBodyCrypto b(1);
    ASSERT_TRUE(a.Ready());
    ASSERT_TRUE(b.Ready());
    a.CopyPublicKey(first);
    b.CopyPublicKey(second);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    EXPECT_EQ(PxRsaKeyBits(first.bits), 1024u);
    EXPECT_EQ(a.SessionKey().size(), 16u);
    EXPECT_NE(a.SessionKey(), b.SessionKey());
    // b enciphers its key for a; a takes it as its own.
    int size = 0;
    // A size query: it fails for want of a buffer but sets size to 128, the block length of the
    // 1024-bit key.
    EXPECT_FALSE(b.EncryptForPeer(first, b.SessionKey().data(), 16, nullptr, size));
    ASSERT_EQ(size, 128);
    std::vector<std::uint8_t> sealed(128);
    ASSERT_TRUE(b.EncryptForPeer(first, b.SessionKey().data(), 16, sealed.data(), size));
    std::vector<std::uint8_t> opened(128);
    int length = 128;
    // The pair is shared, so a holds the private half that matches first. length drops from 128 to
    // the 16 bytes of the session key, and opened is cut to that before the comparison.
    ASSERT_TRUE(a.DecryptFromPeer(sealed.data(), size, opened.data(), length));
    opened.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(opened, b.SessionKey());
  }
  EXPECT_EQ(PxBodyCrypto::ContextCount(), 0);
  // The inner scope has ended and the count is back at 0, so this context has to generate a new
  // pair.
  PxBodyCrypto c(1);
  c.CopyPublicKey(third);
  EXPECT_NE(std::memcmp(&first, &third, sizeof first), 0);
}

TEST(PxCrypto, PeersKeysOfAnotherSizeOrExponentAreRefused) {
  PxBodyCrypto self(1);
  PxRsaPublicKey key;
  self.CopyPublicKey(key);
  PxRsaPublicKey wide = key;
  // The bit count is stored low byte first, unlike the modulus and exponent: 0x01, 0x04 reads as
  // 0x0401 = 1025.
  wide.bits[0] = 0x01;  // 1025 bits
  wide.bits[1] = 0x04;
  std::vector<std::uint8_t> out(128);
  int n = 128;
  EXPECT_FALSE(self.EncryptForPeer(wide, out.data(), 16, out.data(), n));
  PxRsaPublicKey three = key;
  std::memset(three.exponent, 0, sizeof three.exponent);
  three.exponent[127] = 3;
  // The refused call may have changed n, so the room is set again. Otherwise this refusal could be
  // due to the size and not to the exponent.
  n = 128;
  EXPECT_FALSE(self.EncryptForPeer(three, out.data(), 16, out.data(), n));
  EXPECT_EQ(PxKeyFingerprint(key).size(), 40u);
}

TEST(PxCrypto, SelectsTheTransformOfEachFrameKind) {
  // Mode 0 sets up no session cipher, so both selections below come out as the scrambler.
  PxBodyCrypto plain(0);
  EXPECT_EQ(plain.SelectTransform(kPxSelectDefault)->Kind(), kPxScrambler);
  // Without a session cipher outside mode 1, the default transform serves.
  EXPECT_EQ(plain.SelectTransform(kPxSelectSession)->Kind(), kPxScrambler);
  PxBodyCrypto secure(1);
  EXPECT_EQ(secure.SelectTransform(kPxSelectSession)->Kind(), kPxBlowfish);
  // Selecting by mode follows the constructor's argument, and mode 1 leads to the session's
  // Blowfish cipher.
  EXPECT_EQ(secure.SelectTransform(kPxSelectByMode)->Kind(), kPxBlowfish);
}

TEST(PxCrypto, TheHandleApiKeepsLiveObjectsAndIgnoresUnknownHandles) {
  PxHashHandle hash = CreateHash(kPxMd5);
  ASSERT_NE(hash, nullptr);
  EXPECT_EQ(CreateHash(7), nullptr);
  // The last argument repeats the data, so this hashes the same 80 bytes as the last MD5 vector
  // above, whose digest begins with 57.
  EXPECT_TRUE(HashUpdate(hash, "1234567890", 10, 8));
  std::uint8_t digest[16];
  EXPECT_EQ(HashFinish(hash, digest), 1);
  EXPECT_EQ(digest[0], 0x57);
  // The second finish returns 0 and the update after it is refused, as on the hash object itself.
  // The handle stays live all the same until DestroyHash.
  EXPECT_EQ(HashFinish(hash, digest), 0);
  EXPECT_FALSE(HashUpdate(hash, "x", 1, 1));
  EXPECT_EQ(LiveHandleCount(0), 1);
  DestroyHash(hash);
  EXPECT_EQ(LiveHandleCount(0), 0);
  // The handle is no longer known after DestroyHash, so the call must answer false and not reach
  // the old object.
  EXPECT_FALSE(HashUpdate(hash, "x", 1, 1));
  EXPECT_EQ(CreateRandom(1, kPxSha1, nullptr, 0), nullptr);
  PxRandomHandle random = CreateRandom(0, kPxSha1, nullptr, 0);
  std::uint8_t bytes[32] = {};
  EXPECT_TRUE(RandomFill(random, bytes, sizeof bytes));
  EXPECT_FALSE(std::all_of(bytes, bytes + 32, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(random->NextInRange(5, 5), 5u);
  std::uint64_t high = 0;
  for (int i = 0; i < 64; ++i) {
    // The bounds may come in either order, here the larger one first, and the upper one can itself
    // be drawn. The equal bounds above leave 5 as the single possible value.
    const std::uint64_t v = random->NextInRange(std::uint64_t{1} << 40, 0);
    EXPECT_LE(v, std::uint64_t{1} << 40);
    // Collects the bits from 33 upwards. A draw lies below 2^33 about once in 128 times, so 64
    // such draws in a row are practically impossible unless the generator yields only 32 bits.
    high |= v >> 33;
  }
  EXPECT_NE(high, 0u);
  DestroyRandom(nullptr);
  EXPECT_EQ(LiveHandleCount(1), 0);
}

}  // namespace
}  // namespace qv
