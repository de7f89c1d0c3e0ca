// The LAN library's frames and payloads on standard input and output, for
// the Python test peer (raw_peer_test.py) to compare with its own encoder.
// One request a line, one answer a line; texts and byte fields travel in hex
// ("-" for none), numbers in decimal.
//   own <id>                                  the codec's player id
//   make <payload name> <fields...>           -> ok <sender> <op> <kind> <target> <stream> <hex>
//   parse <payload name> <kind> <hex>         -> ok <fields...> | fail
//   write <scrambler> <stream> <sender> <op> <kind> <target> <hex>   -> ok <hex frame> | fail
//   <code> read <scrambler> <stream> <hex frame>     -> <answer> <sender> <op> <kind> <target>
//   reset <scrambler>
//   session_body <now> <hex body>  -> <read answer> <hex of the body written back>
//   player_body <hex body>         -> <read answer> <hex of the body written back>
// Scramblers are named; each keeps its state between requests.
#include <cstdint>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "net/game_message_codec.h"
#include "net/lobby_records.h"
#include "net/server_message.h"
#include "net/simple_crypt.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(const std::string& text) {
  Bytes out;
  if (text == "-") return out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string ToHex(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return "-";
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

std::string TextHex(const char* text) {
  std::string s(text);
  return ToHex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Fields of a request, taken in order.
class Fields {
 public:
  explicit Fields(std::istringstream& in) : in_(in) {}
  std::uint32_t Number() {
    std::uint32_t value = 0;
    in_ >> value;
    return value;
  }
  std::string Text() {
    Bytes bytes = Raw();
    return std::string(bytes.begin(), bytes.end());
  }
  Bytes Raw() {
    std::string word;
    in_ >> word;
    return FromHex(word);
  }

 private:
  std::istringstream& in_;
};

std::string Make(qv::CGameMessageCodec& codec, const std::string& name, Fields f) {
  qv::CStaticMessage m;
  bool ok = false;
  auto u16 = [&] { return static_cast<std::uint16_t>(f.Number()); };
  if (name == "register") {
    std::string player = f.Text();
    bool spectator = f.Number() != 0;
    std::string password = f.Text(), version = f.Text(), a = f.Text(), b = f.Text();
    Bytes user = f.Raw();
    user.resize(20);
    ok = codec.MakeRegister(m, player.c_str(), password.c_str(), spectator, version.c_str(),
                            a.c_str(), b.c_str(), user.data(), f.Number());
  } else if (name == "register_reply") {
    std::uint16_t id = u16();
    std::uint32_t maxPlayers = f.Number(), maxSpectators = f.Number();
    std::string player = f.Text(), session = f.Text();
    bool master = f.Number() != 0, direct = f.Number() != 0;
    std::string a = f.Text(), b = f.Text();
    ok = codec.MakeRegisterReply(m, id, player.c_str(), session.c_str(), maxPlayers, maxSpectators,
                                 master, direct, a.c_str(), b.c_str());
  } else if (name == "new_player") {
    std::uint16_t id = u16();
    std::string player = f.Text();
    bool spectator = f.Number() != 0;
    std::string a = f.Text(), b = f.Text();
    ok = codec.MakeNewPlayer(m, id, player.c_str(), spectator, a.c_str(), b.c_str());
  } else if (name == "player_left") {
    ok = codec.MakePlayerLeft(m, u16());
  } else if (name == "new_master") {
    ok = codec.MakeNewMaster(m, u16());
  } else if (name == "kick") {
    ok = codec.MakeKick(m, u16());
  } else if (name == "server_time_request") {
    std::uint16_t number = u16();
    ok = codec.MakeServerTimeRequest(m, f.Number(), number);
  } else if (name == "server_time_reply") {
    std::uint16_t number = u16();
    std::uint32_t stamp = f.Number();
    ok = codec.MakeServerTimeReply(m, f.Number(), stamp, number);
  } else if (name == "udp_connect") {
    ok = codec.MakeUdpConnect(m);
  } else if (name == "server_ping") {
    std::uint32_t number = f.Number();
    ok = codec.MakeServerPing(m, number, f.Number());
  } else if (name == "disconnect") {
    ok = codec.MakeDisconnect(m, static_cast<std::uint8_t>(f.Number()));
  } else if (name == "lock_session") {
    ok = codec.MakeLockSession(m, f.Number() != 0);
  } else if (name == "session_info") {
    std::uint16_t event = u16();
    std::uint32_t value = f.Number();
    ok = codec.MakeSessionInfo(m, event, value, f.Text().c_str());
  } else if (name == "player_data" || name == "player_data_server") {
    bool fromServer = name == "player_data_server";
    std::uint16_t id = fromServer ? u16() : 0;
    Bytes data = f.Raw(), extra = f.Raw();
    data.resize(256);
    extra.resize(64);
    ok = fromServer ? codec.MakePlayerData(m, id, data.data(), extra.data())
                    : codec.MakePlayerData(m, data.data(), extra.data());
  } else if (name == "start_game") {
    ok = codec.MakeStartGame(m, f.Number() != 0);
  } else if (name == "enable_master") {
    bool first = f.Number() != 0;
    ok = codec.MakeEnableMaster(m, first, f.Number() != 0);
  } else if (name == "udp_address") {
    std::uint16_t id = u16();
    std::uint32_t eip = f.Number();
    std::uint16_t eport = u16();
    std::uint32_t iip = f.Number();
    ok = codec.MakeUdpAddress(m, id, eip, eport, iip, u16());
  } else if (name == "udp_check" || name == "udp_reply") {
    std::uint16_t id = u16();
    std::uint32_t value = f.Number();
    bool external = f.Number() != 0;
    ok = name == "udp_check" ? codec.MakeUdpCheck(m, id, value, external)
                             : codec.MakeUdpReply(m, id, value, external);
  } else if (name == "game_result") {
    qv::GameResultRecord record;
    for (auto& value : record.globals)
      value = f.Number();
    std::uint32_t count = f.Number();
    for (std::uint32_t i = 0; i < count; ++i) {
      qv::GameResultEntry entry;
      entry.SetName(f.Text());
      for (auto& value : entry.values)
        value = f.Number();
      if (i < qv::kMaxResultEntries) record.entries[i] = entry;
    }
    record.count = static_cast<std::uint16_t>(count);
    ok = codec.MakeGameResult(m, record);
  }
  if (!ok) return "fail";
  std::ostringstream out;
  out << "ok " << m.senderId << ' ' << int{m.op} << ' ' << int{m.targetKind} << ' ' << m.targetId
      << ' ' << int{m.stream} << ' '
      << ToHex(m.payload.data(), static_cast<std::size_t>(m.payloadLength));
  return out.str();
}

std::string Parse(qv::CGameMessageCodec& codec, const std::string& name, int kind,
                  const Bytes& payload) {
  static const std::map<std::string, int> kOps = {{"register", 250},
                                                  {"register_reply", 250},
                                                  {"new_player", 243},
                                                  {"player_left", 242},
                                                  {"new_master", 241},
                                                  {"kick", 217},
                                                  {"server_time_request", 240},
                                                  {"server_time_reply", 240},
                                                  {"udp_connect", 237},
                                                  {"server_ping", 221},
                                                  {"disconnect", 220},
                                                  {"lock_session", 219},
                                                  {"session_info", 218},
                                                  {"player_data", 216},
                                                  {"player_data_server", 216},
                                                  {"start_game", 215},
                                                  {"enable_master", 213},
                                                  {"udp_address", 212},
                                                  {"udp_check", 211},
                                                  {"udp_reply", 210},
                                                  {"game_result", 207},
                                                  {"server_text", 214},
                                                  {"server_flag", 206}};
  auto op = kOps.find(name);
  if (op == kOps.end()) return "fail";
  qv::CStaticMessage m;
  if (!m.Init(0, static_cast<std::uint8_t>(op->second), static_cast<std::uint8_t>(kind), 0,
              payload.data(), static_cast<int>(payload.size()), true)) {
    return "fail";
  }
  std::ostringstream out;
  out << "ok";
  auto b = [](bool v) { return v ? 1 : 0; };
  bool ok = false;
  if (name == "register") {
    qv::RegisterRequest r;
    if ((ok = codec.ParseRegister(m, r))) {
      out << ' ' << TextHex(r.name) << ' ' << b(r.spectator) << ' ' << TextHex(r.password) << ' '
          << TextHex(r.version) << ' ' << TextHex(r.firstAddress) << ' ' << TextHex(r.secondAddress)
          << ' ' << ToHex(r.userData.data(), r.userData.size()) << ' ' << r.userValue;
    }
  } else if (name == "register_reply") {
    qv::RegisterReply r;
    if ((ok = codec.ParseRegisterReply(m, r))) {
      out << ' ' << r.playerId << ' ' << r.maxPlayers << ' ' << r.maxSpectators << ' '
          << TextHex(r.name) << ' ' << TextHex(r.sessionName) << ' ' << b(r.masterExists) << ' '
          << b(r.directMode) << ' ' << TextHex(r.firstAddress) << ' ' << TextHex(r.secondAddress);
    }
  } else if (name == "new_player") {
    qv::NewPlayerNotice r;
    if ((ok = codec.ParseNewPlayer(m, r))) {
      out << ' ' << r.playerId << ' ' << TextHex(r.name) << ' ' << b(r.spectator) << ' '
          << TextHex(r.firstAddress) << ' ' << TextHex(r.secondAddress);
    }
  } else if (name == "player_left" || name == "new_master" || name == "kick") {
    std::uint16_t id = 0;
    ok = name == "player_left"  ? codec.ParsePlayerLeft(m, id)
         : name == "new_master" ? codec.ParseNewMaster(m, id)
                                : codec.ParseKick(m, id);
    out << ' ' << id;
  } else if (name == "server_time_request") {
    std::uint16_t number = 0;
    std::uint32_t stamp = 0;
    ok = codec.ParseServerTimeRequest(m, number, stamp);
    out << ' ' << number << ' ' << stamp;
  } else if (name == "server_time_reply") {
    qv::ServerTimeReply r;
    ok = codec.ParseServerTimeReply(m, r);
    out << ' ' << r.number << ' ' << r.stamp << ' ' << r.serverTime;
  } else if (name == "udp_connect") {
    ok = codec.ParseUdpConnect(m);
  } else if (name == "server_ping") {
    std::uint32_t number = 0, time = 0;
    ok = codec.ParseServerPing(m, number, time);
    out << ' ' << number << ' ' << time;
  } else if (name == "disconnect") {
    std::uint8_t reason = 0;
    ok = codec.ParseDisconnect(m, reason);
    out << ' ' << int{reason};
  } else if (name == "lock_session" || name == "start_game" || name == "server_flag") {
    bool flag = false;
    ok = name == "lock_session" ? codec.ParseLockSession(m, flag)
         : name == "start_game" ? codec.ParseStartGame(m, flag)
                                : codec.ParseServerFlag(m, flag);
    out << ' ' << b(flag);
  } else if (name == "session_info") {
    qv::SessionInfoNotice r;
    if ((ok = codec.ParseSessionInfo(m, r))) {
      out << ' ' << r.event << ' ' << r.value << ' ' << TextHex(r.text);
    }
  } else if (name == "player_data" || name == "player_data_server") {
    qv::PlayerDataBlock r;
    bool fromServer = name == "player_data_server";
    if ((ok = fromServer ? codec.ParsePlayerDataFromServer(m, r) : codec.ParsePlayerData(m, r))) {
      if (fromServer) out << ' ' << r.playerId;
      out << ' ' << ToHex(r.data.data(), r.data.size()) << ' '
          << ToHex(r.extra.data(), r.extra.size());
    }
  } else if (name == "enable_master") {
    bool first = false, second = false;
    ok = codec.ParseEnableMaster(m, first, second);
    out << ' ' << b(first) << ' ' << b(second);
  } else if (name == "udp_address") {
    qv::UdpAddressNotice r;
    ok = codec.ParseUdpAddress(m, r);
    out << ' ' << r.playerId << ' ' << r.externalIp << ' ' << r.externalPort << ' ' << r.internalIp
        << ' ' << r.internalPort;
  } else if (name == "udp_check" || name == "udp_reply") {
    qv::UdpCheckNotice r;
    ok = name == "udp_check" ? codec.ParseUdpCheck(m, r) : codec.ParseUdpReply(m, r);
    out << ' ' << r.playerId << ' ' << r.value << ' ' << b(r.external);
  } else if (name == "game_result") {
    qv::GameResultRecord r;
    if ((ok = codec.ParseGameResult(m, r))) {
      for (auto value : r.globals)
        out << ' ' << value;
      out << ' ' << r.count;
      for (int i = 0; i < r.count; ++i) {
        const qv::GameResultEntry& e = *r.Get(i);
        std::string held(e.Name());
        out << ' ' << TextHex(held.c_str());
        for (auto value : e.values)
          out << ' ' << value;
      }
    }
  } else if (name == "server_text") {
    char text[qv::kServerTextMax + 1] = {};
    ok = codec.ParseServerText(m, text);
    out << ' ' << TextHex(text);
  }
  return ok ? out.str() : "fail";
}

}  // namespace

int main() {
  qv::CGameMessageCodec codec;
  std::map<std::string, qv::CSimpleCrypt> scramblers;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::string answer = "fail";
    if (command == "own") {
      int id = 0;
      in >> id;
      codec.SetOwnId(static_cast<std::uint16_t>(id));
      answer = "ok";
    } else if (command == "make") {
      std::string name;
      in >> name;
      answer = Make(codec, name, Fields(in));
    } else if (command == "parse") {
      std::string name, hex;
      int kind = 0;
      in >> name >> kind >> hex;
      answer = Parse(codec, name, kind, FromHex(hex));
    } else if (command == "write") {
      std::string crypt, hex;
      int stream = 0, sender = 0, op = 0, kind = 0, target = 0;
      in >> crypt >> stream >> sender >> op >> kind >> target >> hex;
      Bytes payload = FromHex(hex);
      qv::CStaticMessage m;
      if (m.Init(static_cast<std::uint16_t>(sender), static_cast<std::uint8_t>(op),
                 static_cast<std::uint8_t>(kind), static_cast<std::uint16_t>(target),
                 payload.data(), static_cast<int>(payload.size()), stream != 0)) {
        Bytes frame(qv::kFrameMaxSize);
        int length =
            m.Write(frame.data(), static_cast<int>(frame.size()), stream != 0, scramblers[crypt]);
        answer = length > 0 ? "ok " + ToHex(frame.data(), static_cast<std::size_t>(length))
                            : "fail " + std::to_string(length);
      }
    } else if (command == "read") {
      std::string crypt, hex;
      int stream = 0;
      in >> crypt >> stream >> hex;
      Bytes frame = FromHex(hex);
      qv::CStaticMessage m;
      int code =
          m.Read(frame.data(), static_cast<int>(frame.size()), stream != 0, scramblers[crypt]);
      std::ostringstream out;
      out << code << ' ' << m.senderId << ' ' << int{m.op} << ' ' << int{m.targetKind} << ' '
          << m.targetId << ' ' << int{m.stream} << ' '
          << ToHex(m.payload.data(), static_cast<std::size_t>(m.payloadLength));
      answer = out.str();
    } else if (command == "session_body") {
      std::uint32_t now = 0;
      std::string hex;
      in >> now >> hex;
      Bytes body = FromHex(hex);
      static qv::CLobbySession session;
      session.Reset();
      const int read = session.ReadBody(body.data(), static_cast<int>(body.size()), now);
      Bytes again(qv::kSessionBodySize);
      if (read >= 0) session.WriteBody(again.data(), qv::kSessionBodySize, now);
      answer = std::to_string(read) + ' ' + ToHex(again.data(), again.size());
    } else if (command == "player_body") {
      std::string hex;
      in >> hex;
      Bytes body = FromHex(hex);
      qv::CLobbyPlayer player;
      const int read = player.ReadBody(body.data(), static_cast<int>(body.size()));
      Bytes again(qv::kPlayerBodySize);
      if (read >= 0) player.WriteBody(again.data(), qv::kPlayerBodySize);
      answer = std::to_string(read) + ' ' + ToHex(again.data(), again.size());
    } else if (command == "reset") {
      std::string crypt;
      in >> crypt;
      scramblers[crypt].Reset();
      answer = "ok";
    }
    std::cout << answer << std::endl;
  }
  return 0;
}
