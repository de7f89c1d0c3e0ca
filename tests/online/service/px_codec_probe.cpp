// Drives the online-service codecs one request a line, for the Python
// peers of px_codec_test.py and px_rsa_test.py. Byte strings travel in hex
// ("-" for none); a body is a list of tokens: s<hex> (text), L<number>,
// b<hex> (bytes), "[" and "]" around a nested list.
//
//   body-encode <tokens>                       -> ok <hex> | fail
//   body-decode <hex>                          -> ok|fail <tokens>
//   key <hex>                                  -> ok (the session key of kind 2)
//   frame-encode 0|2 <id> <flags> <a> <b> <tokens> -> ok <hex> | fail
//   frame-encode 1 <target> <flags> <player> <payload hex>
//   frame-decode <hex>   -> ok 0|2 <id> <flags> <a> <b> <tokens>
//                         | ok 1 <target> <flags> <player> <payload> | refused
//   rsa-generate                               -> ok <public hex> <private hex>
//   rsa-encrypt <public hex> <data hex>        -> ok <hex> | refused
//   rsa-decrypt <private hex> <data hex>       -> ok <hex> | refused
//   rudp-make <dest> <flags> <seq> <ack> <check> <payload hex> -> ok <hex>
//   rudp-read <check> <packet hex>  -> ok <dest> <flags> <seq> <ack> <payload hex> | refused
//   rudp-handshake <hex>            -> ok <window> <id> <check> <payload> | refused
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "online/service/px_body.h"
#include "online/service/px_body_crypto.h"
#include "online/service/px_crypto.h"
#include "online/service/px_frame.h"
#include "online/service/px_rudp.h"

namespace {

using qv::PxList;

// The bytes go out high nibble first, so 0x4F gives "4f". An empty range gives "-" because a blank
// field would vanish when the peer splits the line at spaces.
std::string Hex(const std::uint8_t* data, std::size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  if (n == 0) return "-";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

std::string Hex(const std::vector<std::uint8_t>& v) {
  return Hex(v.data(), v.size());
}

// Undoes Hex: "0aff" gives the bytes 10 and 255, and "-" gives none. Testing i + 1 against the
// size keeps the loop within whole pairs and also stops it at once for empty text, where size() -
// 1 would wrap round.
std::vector<std::uint8_t> Unhex(const std::string& text) {
  std::vector<std::uint8_t> out;
  if (text == "-") return out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// Reads tokens up to the end or a "]" into the list.
bool ReadTokens(std::istringstream& in, PxList& list) {
  std::string token;
  while (in >> token) {
    if (token == "]") return true;
    if (token == "[") {
      // The nested call reads from the same stream, so it uses up the tokens to its own "]" and
      // this loop goes on right after it. A bad token at any depth makes all the outer calls
      // return false too.
      PxList nested;
      if (!ReadTokens(in, nested)) return false;
      list.AddList(nested);
    } else if (token[0] == 's') {
      const auto bytes = Unhex(token.substr(1));
      list.AddStdString(std::string(bytes.begin(), bytes.end()));
    } else if (token[0] == 'L') {
      // The number is parsed as 64 bits and then narrowed, so a peer may write a 32-bit value
      // signed or unsigned: L4294967295 and L-1 both give -1.
      list.AddLong(static_cast<std::int32_t>(std::stoll(token.substr(1))));
    } else if (token[0] == 'b') {
      const auto bytes = Unhex(token.substr(1));
      list.AddBinary(bytes.data(), bytes.size());
    } else {
      return false;
    }
  }
  return true;
}

// The reverse of ReadTokens. Each token brings its own leading space, so the text can be appended
// straight after "ok" or after a frame's fields. An empty nested list comes out as " [ ]".
void WriteTokens(const PxList& list, std::string& out) {
  for (int i = 0; i < list.Count(); ++i) {
    const qv::PxValue* v = list.Item(i);
    if (!v) continue;
    // The type tag decides which class the value is cast to. The casts are unchecked, so a new
    // case must pair the tag with its own class.
    switch (v->Type()) {
      case qv::kPxTypeString: {
        const std::string& t = static_cast<const qv::PxString*>(v)->Text();
        out += " s" + Hex(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
        break;
      }
      case qv::kPxTypeLong:
        out += " L" + std::to_string(static_cast<const qv::PxLong*>(v)->Value());
        break;
      case qv::kPxTypeBinary:
        out += " b" + Hex(static_cast<const qv::PxBinary*>(v)->Bytes());
        break;
      case qv::kPxTypeList:
        out += " [";
        WriteTokens(*static_cast<const PxList*>(v), out);
        out += " ]";
        break;
      default:
        // ReadTokens refuses "?", so a value of another type shows up in the answer and can't be
        // fed back unnoticed.
        out += " ?";
    }
  }
}

// Fills a key record from its raw memory image, the form in which rsa-generate prints it. The byte
// count must equal the record's size exactly, and on a mismatch the record is left untouched. T
// has to be trivially copyable for the memcpy to be valid.
template <typename T>
bool FromHex(const std::string& text, T& record) {
  const auto bytes = Unhex(text);
  if (bytes.size() != sizeof record) return false;
  std::memcpy(&record, bytes.data(), sizeof record);
  return true;
}

// Leaves the pool ready for key generation and public encryption, both of which refuse an unseeded
// one. PoolInit has to come first, since it starts the pool's count of missing seed bytes, and 256
// bytes satisfy that count in one update.
void SeedPool(qv::PxRsa& rsa, qv::PxRandomPool& pool) {
  rsa.PoolInit(pool);
  std::vector<std::uint8_t> seed(256);
  auto random = qv::PxRandomStream::Create(0, qv::kPxSha1, nullptr, 0);
  random->Fill(seed.data(), seed.size());
  rsa.PoolUpdate(pool, seed.data(), seed.size());
}

}  // namespace

int main() {
  // The crypto context and the RSA object outlive the single request. A session key set by "key"
  // therefore serves the frame requests that follow it, while each request still parses its own
  // line from the start.
  qv::PxBodyCrypto crypto(1);
  auto rsa = qv::PxRsa::Create(0);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::string answer;
    if (verb == "body-encode") {
      PxList list;
      std::vector<std::uint8_t> bytes;
      // A bad token stops the && before EncodeBody runs, so a half-read list is never encoded.
      answer = ReadTokens(in, list) && qv::EncodeBody(list, bytes) ? "ok " + Hex(bytes) : "fail";
    } else if (verb == "body-decode") {
      std::string hex;
      in >> hex;
      PxList list;
      answer = qv::DecodeBody(Unhex(hex), list) ? "ok" : "fail";
      // The list is written after "fail" as well, so the peer can compare what had been decoded by
      // then.
      WriteTokens(list, answer);
    } else if (verb == "key") {
      std::string hex;
      in >> hex;
      const auto key = Unhex(hex);
      // Replaces the context's own session key with the peer's, so that both sides can encipher
      // and decipher the same frames.
      answer = crypto.SetSessionKey(key.data(), key.size()) ? "ok" : "fail";
    } else if (verb == "frame-encode") {
      // The kinds share these four positions. For kind 1 the second number is the target and the
      // fourth the player, so id and a carry those. They are read as int because extracting into a
      // uint8_t would take a single character, '1' out of "12", and not the number.
      int kind = 0, id = 0, flags = 0, a = 0;
      in >> kind >> id >> flags >> a;
      std::vector<std::uint8_t> frame;
      bool ok = false;
      if (kind == 1) {
        std::string payload;
        in >> payload;
        const auto bytes = Unhex(payload);
        qv::PxRelayMessage m(&crypto, static_cast<std::int16_t>(a), static_cast<std::uint8_t>(id),
                             static_cast<std::uint8_t>(flags), bytes.data(), bytes.size());
        ok = m.Serialize(frame);
      } else {
        int b = 0;
        in >> b;
        PxList body;
        // With no tokens left on the line the body stays an empty list, and the frame is built
        // around that.
        ReadTokens(in, body);
        const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
        // The kind picks the message class: 0 builds a plain list message, and a kind other than 0
        // or 1 ends up in the secure one.
        if (kind == 0) {
          qv::PxListMessage m(&crypto, u8(id), u8(flags), u8(a), u8(b), &body);
          ok = m.Serialize(frame);
        } else {
          qv::PxSecureListMessage m(&crypto, u8(id), u8(flags), u8(a), u8(b), &body);
          ok = m.Serialize(frame);
        }
      }
      answer = ok ? "ok " + Hex(frame) : "fail";
    } else if (verb == "frame-decode") {
      std::string hex;
      in >> hex;
      const auto bytes = Unhex(hex);
      auto message = qv::PxReadFrame(&crypto, bytes.data(), static_cast<int>(bytes.size()));
      if (!message) {
        answer = "refused";
      } else if (message->Kind() == qv::kPxRelayKind) {
        // Kind() has to be tested before this cast, since PxReadFrame returns a common message
        // type. Kinds 0 and 2 share the branch below, where list.Kind() tells the peer which of
        // them arrived.
        const auto& relay = static_cast<const qv::PxRelayMessage&>(*message);
        answer = "ok 1 " + std::to_string(relay.Target()) + " " + std::to_string(relay.Flags()) +
                 " " + std::to_string(relay.PlayerId()) + " " + Hex(relay.Payload());
      } else {
        const auto& list = static_cast<const qv::PxListMessage&>(*message);
        answer = "ok " + std::to_string(list.Kind()) + " " + std::to_string(list.Id()) + " " +
                 std::to_string(list.Flags()) + " " + std::to_string(list.FirstCode()) + " " +
                 std::to_string(list.SecondCode());
        WriteTokens(list.Body(), answer);
      }
    } else if (verb == "rudp-make") {
      // The fields are read as unsigned and cut to 16 bits below, so 65537 would arrive as 1.
      unsigned dest = 0, flags = 0, seq = 0, ack = 0, check = 0;
      std::string payload;
      in >> dest >> flags >> seq >> ack >> check >> payload;
      const auto bytes = Unhex(payload);
      qv::PxRudpHeader header;
      header.destination = static_cast<std::uint16_t>(dest);
      header.flags = static_cast<std::uint16_t>(flags);
      header.sequence = static_cast<std::uint16_t>(seq);
      header.acknowledged = static_cast<std::uint16_t>(ack);
      answer = "ok " + Hex(qv::PxRudpMakePacket(header, bytes.data(), bytes.size(),
                                                static_cast<std::uint16_t>(check)));
    } else if (verb == "rudp-read") {
      unsigned check = 0;
      std::string hex;
      in >> check >> hex;
      const auto bytes = Unhex(hex);
      qv::PxRudpHeader header;
      // The header is filled by the read itself, so its fields are used only once the packet is
      // accepted. The payload is then taken from the packet, header.length bytes starting right
      // behind the header.
      if (qv::PxRudpReadPacket(bytes.data(), bytes.size(), static_cast<std::uint16_t>(check),
                               header))
        answer = "ok " + std::to_string(header.destination) + " " + std::to_string(header.flags) +
                 " " + std::to_string(header.sequence) + " " + std::to_string(header.acknowledged) +
                 " " + Hex(bytes.data() + qv::kPxRudpHeaderSize, header.length);
      else
        answer = "refused";
    } else if (verb == "rudp-handshake") {
      std::string hex;
      in >> hex;
      const auto bytes = Unhex(hex);
      qv::PxRudpHandshakeData data;
      answer = qv::PxRudpDecodeHandshake(bytes.data(), bytes.size(), data)
                   ? "ok " + std::to_string(data.window) + " " + std::to_string(data.id) + " " +
                         std::to_string(data.check) + " " + std::to_string(data.payload)
                   : "refused";
    } else if (verb == "rsa-generate") {
      qv::PxRandomPool pool;
      SeedPool(*rsa, pool);
      qv::PxRsaPublicKey pub;
      qv::PxRsaPrivateKey priv;
      qv::PxRsaKeySpec keySpec;
      // 1024 bits make a 128-byte modulus, the size of the buffers in rsa-encrypt and rsa-decrypt.
      // F4 is the public exponent 65537.
      keySpec.bits = 1024;
      keySpec.useF4 = 1;
      if (rsa->GenerateKeys(pub, priv, keySpec, pool))
        answer = "ok " + Hex(reinterpret_cast<std::uint8_t*>(&pub), sizeof pub) + " " +
                 Hex(reinterpret_cast<std::uint8_t*>(&priv), sizeof priv);
      else
        answer = "fail";
    } else if (verb == "rsa-encrypt") {
      std::string keyHex, dataHex;
      in >> keyHex >> dataHex;
      qv::PxRsaPublicKey pub;
      const auto data = Unhex(dataHex);
      qv::PxRandomPool pool;
      SeedPool(*rsa, pool);
      std::vector<std::uint8_t> out(128);
      // n goes in as the room in the buffer, which must be exactly the modulus size, and comes
      // back as the length to print. FromHex stands first in the && below, so no key is used
      // before its record is filled.
      int n = 128;
      answer =
          FromHex(keyHex, pub) && rsa->PublicEncrypt(data.data(), static_cast<int>(data.size()),
                                                     out.data(), n, pub, pool)
              ? "ok " + Hex(out.data(), static_cast<std::size_t>(n))
              : "refused";
    } else if (verb == "rsa-decrypt") {
      std::string keyHex, dataHex;
      in >> keyHex >> dataHex;
      qv::PxRsaPrivateKey priv;
      const auto data = Unhex(dataHex);
      std::vector<std::uint8_t> out(128);
      // Here n comes back as the length of the recovered message, usually well below 128, so the
      // answer prints n bytes and not the whole buffer.
      int n = 128;
      answer =
          FromHex(keyHex, priv) && rsa->PrivateDecrypt(data.data(), static_cast<int>(data.size()),
                                                       out.data(), n, priv)
              ? "ok " + Hex(out.data(), static_cast<std::size_t>(n))
              : "refused";
    } else {
      // Even an empty line or an unknown verb gets an answer, which keeps requests and answers
      // paired one to one.
      answer = "unknown";
    }
    // std::endl flushes. Output to a pipe is buffered, so a peer waiting for this answer before
    // its next request would otherwise hang.
    std::cout << answer << std::endl;
  }
  return 0;
}
