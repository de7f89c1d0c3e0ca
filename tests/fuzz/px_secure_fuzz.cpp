// The secure-session exchange as a router drives it: the first byte picks
// whether the router key is pinned; the rest is the body of a key-exchange
// message (a typed body), handed to a fresh connection's handler. Whatever
// the body, the connection must end either secure with a 16-byte session
// key or not secure, and a pinned one never takes a key the router chose.
// The same bytes then go to the session cipher's and the scrambler's
// decoders, which must refuse or give what fits.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_entry.h"
#include "online/service/px_body.h"
#include "online/service/px_message_connection.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 70000) return 0;
  // Keeps the process's key pair alive between inputs.
  static qv::PxBodyCrypto* keeper = new qv::PxBodyCrypto(1);
  (void)keeper;
  const bool pinned = (data[0] & 1) != 0;
  qv::PxList body;
  qv::DecodeFromBuffer(body, data + 1, size - 1);
  qv::PxMessageConnection connection(0, 0, 8, 2, 0, 0, 0);
  if (pinned) connection.PinRouterKey(std::string(40, 'a'));
  const std::vector<std::uint8_t> before = connection.Crypto().SessionKey();
  connection.HandleKeyExchange(body);
  if (connection.IsSecure()) {
    FuzzCheck(!connection.ExchangeFailed());
    if (pinned) FuzzCheck(connection.Crypto().SessionKey() == before);
  }
  qv::PxCipher* session = connection.Crypto().SelectTransform(qv::kPxSelectSession);
  FuzzCheck(session != nullptr);
  const int n = static_cast<int>(size - 1);
  int needed = 0;
  session->Decrypt(data + 1, n, nullptr, needed);
  FuzzCheck(needed >= 0 && needed <= n);
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(needed) + 1);
  int got = needed;
  if (session->Decrypt(data + 1, n, plain.data(), got)) FuzzCheck(got == needed);
  qv::PxCipher* scrambler = connection.Crypto().SelectTransform(qv::kPxSelectDefault);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n) + 1);
  int length = n;
  FuzzCheck(scrambler->Decrypt(data + 1, n, out.data(), length) && length == n);
  return 0;
}
