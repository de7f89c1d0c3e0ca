// qvservice as a separate process on loopback (port 0, a fresh folder),
// driven through the client library: accounts, log-ins, friends with their
// notices, stored data across kill -9, and the password kept out of the log
// and the database.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "community/offline_messages.h"
#include "community/online_list_cache.h"
#include "community/player_profile.h"
#include "competition/cc_game_pgn.h"
#include "competition/cc_outbox.h"
#include "competition/competition_lists.h"
#include "competition/competition_replies.h"
#include "competition/match_watch.h"
#include "competition/tournament_rows.h"
#include "online/front/network_interface.h"
#include "online/front/px_connection.h"
#include "online/front/service_engines.h"
#include "online/front/web_client.h"
#include "online/front/web_reply.h"
#include "online/service/px_facade.h"
#include "online/service/px_frame.h"
#include "online/service/px_message_connection.h"
#include "online/service/px_proxy_login.h"
#include "qvservice/chat_lines.h"
#include "qvservice/service_host.h"
#include "qvservice/service_store.h"
#include "qvservice/tournament_store.h"
// After the front's own headers, which it builds on.
#include "../online/front/fake_front.h"
#include "../online/front/service_account_print.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(20);
const char kGameKey[] = "0123456789abcdef0123456789abcdef";

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// One qvservice process over a folder that outlives it.
class HostProcess {
 public:
  explicit HostProcess(fs::path folder) : folder_(std::move(folder)) {}
  ~HostProcess() { Kill(SIGKILL); }

  // extra: further arguments (the web host's).
  bool Start(const std::vector<std::string>& extra = {}) {
    fs::remove(folder_ / "ports");
    const std::string data = folder_.string();
    const std::string ports = (folder_ / "ports").string();
    std::vector<const char*> args = {QV_QVSERVICE,  "--data",       data.c_str(), "--listen",
                                     "127.0.0.1:0", "--ports-file", ports.c_str()};
    for (const std::string& arg : extra)
      args.push_back(arg.c_str());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int log = open((folder_ / "host.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(log, 2);
      execv(QV_QVSERVICE, const_cast<char* const*>(args.data()));
      _exit(127);
    }
    const auto until = Clock::now() + kPatience;
    while (Clock::now() < until) {
      std::ifstream file(folder_ / "ports");
      std::string word;
      int router = 0;
      int module = 0;
      int chat = 0;
      if (file >> word >> router >> word >> module >> word >> chat && router > 0 && module > 0 &&
          chat > 0) {
        router_ = static_cast<std::uint16_t>(router);
        module_ = static_cast<std::uint16_t>(module);
        chat_ = static_cast<std::uint16_t>(chat);
        return true;
      }
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::uint16_t Router() const { return router_; }
  std::uint16_t Module() const { return module_; }
  std::uint16_t Chat() const { return chat_; }
  const fs::path& Folder() const { return folder_; }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  std::uint16_t router_ = 0;
  std::uint16_t module_ = 0;
  std::uint16_t chat_ = 0;
};

void AddWordTo(PxList& list, std::uint32_t value) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  list.AddBinary(bytes, 4);
}

std::uint32_t WordAt(const PxList& list, int index) {
  std::uint8_t b[4] = {};
  if (!list.GetBinaryExact(index, b, 4)) return 0xFFFFFFFF;
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// A router client: a message connection that has run the key exchange.
class RouterClient {
 public:
  explicit RouterClient(int flags = kPxWithStream) : connection_(flags, 0, 8, 2, 120, 0, 0) {}

  bool Open(std::uint16_t port) {
    return connection_.Connect("127.0.0.1", port, 0) && connection_.StartSecureSession();
  }

  void Send(std::uint8_t id, const PxList& body, bool secure = true) {
    if (secure) {
      PxSecureListMessage message(&connection_.Crypto(), id, 0, 8, 2, &body);
      connection_.Queue(message);
    } else {
      PxListMessage message(&connection_.Crypto(), id, 0, 8, 2, &body);
      connection_.Queue(message);
    }
    connection_.Poll();
  }

  // The next message the test wants, skipping others; none after the patience
  // runs out or when the host closes the connection.
  std::unique_ptr<PxListMessage> Wait(const std::function<bool(const PxListMessage&)>& wanted) {
    const auto until = Clock::now() + kPatience;
    while (Clock::now() < until) {
      if (!connection_.Poll()) return nullptr;
      while (auto message = connection_.NextMessage()) {
        if (message->Kind() == kPxRelayKind) continue;
        std::unique_ptr<PxListMessage> list(static_cast<PxListMessage*>(message.release()));
        if (wanted(*list)) return list;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return nullptr;
  }

  // The answer to request id: 38 or 39 (0 when none came), the error of a 39.
  int Answer(std::uint8_t id, std::uint32_t* error = nullptr, PxList* payload = nullptr) {
    auto message = Wait([id](const PxListMessage& m) {
      std::uint8_t answered = 0;
      return (m.Id() == kPxSuccess || m.Id() == kPxFail) &&
             m.Body().GetBinaryExact(0, &answered, 1) && answered == id;
    });
    if (!message) return 0;
    if (message->Id() == kPxFail && error) {
      const PxList* detail = message->Body().GetList(1);
      *error = detail ? WordAt(*detail, 0) : 0xFFFFFFFF;
    }
    if (payload) {
      // A list answer is handed as it is; a single value inside a list.
      payload->Clear();
      if (!message->Body().GetListCopy(1, *payload))
        if (const PxValue* value = message->Body().Item(1)) payload->AddValue(value->Clone());
    }
    return message->Id();
  }

  int Request(std::uint8_t id, const PxList& body, std::uint32_t* error = nullptr,
              PxList* payload = nullptr) {
    Send(id, body);
    return Answer(id, error, payload);
  }

  bool Closed() {
    const auto until = Clock::now() + kPatience;
    while (Clock::now() < until) {
      if (!connection_.Poll()) return true;
      while (connection_.NextMessage()) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  PxMessageConnection& Connection() { return connection_; }

 private:
  PxMessageConnection connection_;
};

PxList NewUser(const std::string& name, const std::string& password, const std::string& town) {
  PxList body;
  body.AddStdString(kGameKey);
  body.AddStdString(name);
  body.AddStdString(password);
  body.AddStdString(town);
  body.AddStdString("en");
  body.AddStdString(name + "@example.org");
  body.AddStdString("");
  return body;
}

PxList Login(const std::string& name, const std::string& password) {
  PxList body;
  body.AddStdString(name);
  body.AddStdString(password);
  body.AddStdString(kGameKey);
  const std::uint8_t flag = 1;
  body.AddBinary(&flag, 1);
  return body;
}

class QvserviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvservice-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    host_ = std::make_unique<HostProcess>(folder_);
    ASSERT_TRUE(host_->Start());
  }
  void TearDown() override {
    host_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // A client logged in as a fresh account.
  std::unique_ptr<RouterClient> Account(const std::string& name, const std::string& password,
                                        int flags = kPxWithStream) {
    auto client = std::make_unique<RouterClient>(flags);
    if (!client->Open(host_->Router())) return nullptr;
    if (client->Request(kPxNewUserRequest, NewUser(name, password, "Leeds")) != kPxSuccess)
      return nullptr;
    if (client->Request(kPxLogin, Login(name, password)) != kPxSuccess) return nullptr;
    return client;
  }

  fs::path folder_;
  std::unique_ptr<HostProcess> host_;
};

TEST_F(QvserviceTest, AccountsAreMadeLoggedInAndChanged) {
  RouterClient client;
  ASSERT_TRUE(client.Open(host_->Router()));
  std::uint32_t error = 0;
  ASSERT_EQ(client.Request(kPxNewUserRequest, NewUser("ada", "s3cret-pw", "Leeds")), kPxSuccess);
  EXPECT_EQ(client.Request(kPxNewUserRequest, NewUser("ada", "other", "York"), &error), kPxFail);
  EXPECT_EQ(error, 2u);

  // Wrong password and unknown name fail alike; nothing before log-in is served.
  const struct {
    const char* name;
    const char* password;
  } bad[] = {{"ada", "s3cret-px"}, {"ada", ""}, {"nobody", "s3cret-pw"}};
  for (const auto& c : bad) {
    error = 0;
    EXPECT_EQ(client.Request(kPxLogin, Login(c.name, c.password), &error), kPxFail) << c.name;
    EXPECT_EQ(error, 1u) << c.name << " " << c.password;
  }
  PxList who;
  who.AddStdString("ada");
  EXPECT_EQ(client.Request(19, who, &error), kPxFail);
  EXPECT_EQ(error, 4u);

  // A log-in in the clear is refused even with the right password.
  client.Send(kPxLogin, Login("ada", "s3cret-pw"), false);
  EXPECT_EQ(client.Answer(kPxLogin, &error), kPxFail);
  EXPECT_EQ(error, 7u);

  ASSERT_EQ(client.Request(kPxLogin, Login("ada", "s3cret-pw")), kPxSuccess);
  PxList info;
  ASSERT_EQ(client.Request(19, who, nullptr, &info), kPxSuccess);
  ASSERT_EQ(info.Count(), 7);
  std::string text;
  ASSERT_TRUE(info.GetStdString(1, text));
  EXPECT_EQ(text, "ada");
  ASSERT_TRUE(info.GetStdString(2, text));
  EXPECT_EQ(text, "") << "the password is never given back";
  ASSERT_TRUE(info.GetStdString(3, text));
  EXPECT_EQ(text, "Leeds");

  // MODIFYUSER changes the texts, and a first field changes the password.
  PxList modify;
  modify.AddStdString("");
  modify.AddStdString("n3w-pw");
  modify.AddStdString("Hull");
  modify.AddStdString("fr");
  modify.AddStdString("ada@example.net");
  modify.AddStdString("");
  ASSERT_EQ(client.Request(kPxModifyUser, modify), kPxSuccess);
  ASSERT_EQ(client.Request(19, who, nullptr, &info), kPxSuccess);
  ASSERT_TRUE(info.GetStdString(3, text));
  EXPECT_EQ(text, "Hull");

  RouterClient again;
  ASSERT_TRUE(again.Open(host_->Router()));
  EXPECT_EQ(again.Request(kPxLogin, Login("ada", "s3cret-pw"), &error), kPxFail);
  EXPECT_EQ(again.Request(kPxLogin, Login("ada", "n3w-pw")), kPxSuccess);

  // Over-long texts are refused, not cut.
  error = 0;
  EXPECT_EQ(again.Request(kPxNewUserRequest, NewUser("bob", "pw", std::string(36, 'x')), &error),
            kPxFail);
  EXPECT_EQ(error, 3u);
  EXPECT_EQ(again.Request(kPxNewUserRequest, NewUser("sixteen-letters!", "pw", "Leeds"), &error),
            kPxFail);
}

TEST_F(QvserviceTest, FriendsSeeEachOtherComeAndGo) {
  auto ada = Account("ada", "pw-ada-1");
  auto bob = Account("bob", "pw-bob-1");
  ASSERT_TRUE(ada && bob);
  PxList pair;
  AddWordTo(pair, 1);
  AddWordTo(pair, 2);
  ASSERT_EQ(ada->Request(78, pair), kPxSuccess);

  auto notice = [](const std::string& name, std::uint32_t online) {
    return [name, online](const PxListMessage& m) {
      std::string who;
      return m.Id() == 74 && m.Body().GetStdString(0, who) && who == name &&
             WordAt(m.Body(), 1) == online;
    };
  };
  PxList add;
  add.AddStdString("bob");
  add.AddStdString("club mate");
  AddWordTo(add, 7);
  PxList answer;
  ASSERT_EQ(ada->Request(75, add, nullptr, &answer), kPxSuccess);
  std::string text;
  EXPECT_TRUE(answer.GetStdString(0, text) && text == "bob");
  // Bob has not joined the friends service yet: he shows as away.
  auto away = ada->Wait(notice("bob", 0));
  ASSERT_NE(away, nullptr);
  EXPECT_TRUE(away->Body().GetStdString(2, text) && text == "club mate");
  EXPECT_EQ(WordAt(away->Body(), 3), 7u);

  ASSERT_EQ(bob->Request(78, pair), kPxSuccess);
  EXPECT_NE(ada->Wait(notice("bob", 1)), nullptr);
  bob->Send(92, PxList());
  EXPECT_NE(ada->Wait(notice("bob", 0)), nullptr);
  ASSERT_EQ(bob->Request(78, pair), kPxSuccess);
  EXPECT_NE(ada->Wait(notice("bob", 1)), nullptr);
  bob.reset();  // a dropped connection counts as leaving
  EXPECT_NE(ada->Wait(notice("bob", 0)), nullptr);

  PxList change;
  change.AddStdString("bob");
  change.AddStdString("rival");
  AddWordTo(change, 9);
  EXPECT_EQ(ada->Request(133, change), kPxSuccess);
  std::uint32_t error = 0;
  PxList stranger;
  stranger.AddStdString("carol");
  stranger.AddStdString("");
  AddWordTo(stranger, 0);
  EXPECT_EQ(ada->Request(75, stranger, &error), kPxFail);
  EXPECT_EQ(error, 13u);
  PxList remove;
  remove.AddStdString("bob");
  EXPECT_EQ(ada->Request(76, remove), kPxSuccess);
  EXPECT_EQ(ada->Request(76, remove, &error), kPxFail);
}

// Collects what the module server's proxy link hands its listener.
struct ModuleListener : PxProxyListener {
  void OnLoginAnswer(std::uint16_t, int id, const PxList&) override { login = id; }
  void OnJoinWaitModuleAnswer(std::uint16_t, int id, const PxList&) override { join = id; }
  void OnLoginWaitModuleAnswer(std::uint16_t, int id, const PxList&) override { wait = id; }
  void OnModuleMessage(std::uint16_t, std::int16_t sub, std::int32_t value,
                       std::unique_ptr<PxList> list) override {
    code = sub;
    tag = value;
    answer = std::move(list);
  }
  int login = 0;
  int join = 0;
  int wait = 0;
  int code = 0;
  int tag = 0;
  std::unique_ptr<PxList> answer;
};

bool PumpUntil(PxProxyLogin& proxy, const std::function<bool()>& done) {
  const auto until = Clock::now() + kPatience;
  while (Clock::now() < until) {
    proxy.Pump(50);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Logs in to the module server the router names and runs one request.
std::unique_ptr<PxList> ModuleRequest(RouterClient& router, const std::string& name,
                                      std::int16_t code, const PxList& request,
                                      const char* moduleName = "persistantdata") {
  PxList lookup;
  lookup.AddInt(1);
  PxList module;
  module.AddStdString(moduleName);
  module.AddInt(0);
  module.AddInt(0);
  lookup.AddList(module);
  router.Send(kPxModuleMessage, lookup);
  auto located = router.Wait([](const PxListMessage& m) { return m.Id() == kPxModuleMessage; });
  if (!located) return nullptr;
  std::int32_t status = 0;
  const PxList* inner = located->Body().GetList(1);
  const PxList* detail = inner ? inner->GetList(1) : nullptr;
  const PxList* servers = detail ? detail->GetList(3) : nullptr;
  const PxList* server = servers ? servers->GetList(0) : nullptr;
  std::string host;
  std::int32_t port = 0;
  if (!located->Body().GetInt(0, status) || status != kPxSuccess || !server ||
      !server->GetStdString(1, host) || !server->GetInt(2, port))
    return nullptr;

  ModuleListener listener;
  PxProxyLogin proxy(host, static_cast<std::uint16_t>(port), &listener, nullptr, 1);
  if (!proxy.Login(name, kGameKey)) return nullptr;
  const int tag = proxy.QueueModuleMessage(code, request);
  if (!PumpUntil(proxy, [&] { return listener.answer || listener.login == kPxFail; }))
    return nullptr;
  EXPECT_EQ(listener.wait, kPxSuccess);
  EXPECT_EQ(listener.code, code);
  EXPECT_EQ(listener.tag, tag);
  return std::move(listener.answer);
}

PxList DataRead(const std::string& player) {
  PxList body;
  body.AddStdString("profile");
  body.AddInt(0);
  body.AddStdString(player);
  body.AddInt(0);
  body.AddStdString("PUBLIC");
  return body;
}

TEST_F(QvserviceTest, StoredDataSurvivesKillAndRestart) {
  const std::string blob("rating 1612\0games 40", 20);
  {
    auto ada = Account("ada", "pw-ada-1");
    ASSERT_NE(ada, nullptr);
    PxList write = DataRead("ada");
    write.AddBinary(reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size());
    write.AddInt(static_cast<std::int32_t>(blob.size()));
    auto answer = ModuleRequest(*ada, "ada", 1026, write);
    ASSERT_NE(answer, nullptr);
    std::int32_t status = 0;
    EXPECT_TRUE(answer->GetInt(0, status) && status == kPxSuccess);

    // A claimed length that is not the data's is refused.
    PxList lying = DataRead("ada");
    lying.AddBinary(reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size());
    lying.AddInt(static_cast<std::int32_t>(blob.size() + 1));
    answer = ModuleRequest(*ada, "ada", 1026, lying);
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->GetInt(0, status) && status == kPxFail);
  }
  host_->Kill(SIGKILL);
  ASSERT_TRUE(host_->Start());

  auto ada = std::make_unique<RouterClient>();
  ASSERT_TRUE(ada->Open(host_->Router()));
  ASSERT_EQ(ada->Request(kPxLogin, Login("ada", "pw-ada-1")), kPxSuccess);
  auto answer = ModuleRequest(*ada, "ada", 1025, DataRead(""));
  ASSERT_NE(answer, nullptr);
  std::int32_t status = 0;
  ASSERT_TRUE(answer->GetInt(0, status) && status == kPxSuccess);
  const PxList* data = answer->GetList(1);
  ASSERT_NE(data, nullptr);
  const PxBinary* bytes = data->GetBinaryValue(0);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes->Bytes().begin(), bytes->Bytes().end()), blob);
  std::int32_t length = 0;
  EXPECT_TRUE(data->GetInt(1, length) && length == static_cast<std::int32_t>(blob.size()));
}

// A statistics block (16 bytes of game, the 164-byte record led by five
// ladder rows of seven 16-bit values, a writer id) keeps the host's ratings:
// a player without ladder rows cannot store one, whatever the block says; the
// counts and the rest are the player's.
TEST_F(QvserviceTest, AStoredStatisticsBlockKeepsTheHostsRatings) {
  auto ada = Account("ada", "pw-ada-1");
  ASSERT_NE(ada, nullptr);
  std::vector<std::uint8_t> block(184, 0);
  for (int row = 0; row < 5; ++row) {
    block[16 + 14 * row] = 0xB7;  // 2999
    block[16 + 14 * row + 1] = 0x0B;
    block[16 + 14 * row + 2] = static_cast<std::uint8_t>(row + 1);  // won as White
  }
  block[180] = 0x2A;
  struct Case {
    std::size_t length;
    std::uint8_t rating;                // the low byte of row 0's rating read back
  } cases[] = {{184, 0}, {183, 0xB7}};  // only the block's own length is a block
  for (const Case& c : cases) {
    PxList write = DataRead("ada");
    write.AddBinary(block.data(), c.length);
    write.AddInt(static_cast<std::int32_t>(c.length));
    auto answer = ModuleRequest(*ada, "ada", 1026, write);
    std::int32_t status = 0;
    ASSERT_TRUE(answer && answer->GetInt(0, status) && status == kPxSuccess);
    answer = ModuleRequest(*ada, "ada", 1025, DataRead(""));
    const PxList* data = answer ? answer->GetList(1) : nullptr;
    const PxBinary* bytes = data ? data->GetBinaryValue(0) : nullptr;
    ASSERT_NE(bytes, nullptr);
    const std::vector<std::uint8_t>& read = bytes->Bytes();
    ASSERT_EQ(read.size(), c.length);
    EXPECT_EQ(read[16], c.rating) << c.length;
    EXPECT_EQ(read[16 + 14 * 4 + 1], c.rating == 0 ? 0 : 0x0B) << c.length;
    EXPECT_EQ(read[16 + 14 * 4 + 2], 5) << c.length;
    if (c.length == 184) {
      EXPECT_EQ(read[180], 0x2A);  // the writer id untouched
    }
  }
}

// qvservice --test-seed-player: the seeded player's statistics block reads
// raised, before anything is stored and after his own write (whose counts
// the host keeps); another player's reads are untouched.
TEST_F(QvserviceTest, ASeededPlayersStatisticsReadRaised) {
  host_->Kill(SIGKILL);
  ASSERT_TRUE(host_->Start({"--test-seed-player", "ada:120:1500"}));
  auto ada = Account("ada", "pw-ada-1");
  auto bob = Account("bob", "pw-bob-1");
  ASSERT_NE(ada, nullptr);
  ASSERT_NE(bob, nullptr);
  // The owner's record read by a player; its games in total and its blitz
  // rating.
  const auto read = [&](RouterClient& client, const std::string& name, const std::string& owner,
                        int& games, int& blitz) {
    auto answer = ModuleRequest(client, name, 1025, DataRead(owner));
    std::int32_t status = 0;
    if (!answer || !answer->GetInt(0, status) || status != kPxSuccess) return false;
    const PxList* data = answer->GetList(1);
    const PxBinary* bytes = data ? data->GetBinaryValue(0) : nullptr;
    ProvisionalGame game;
    PlayerInfoRecord record;
    std::uint32_t writer = 0;
    if (bytes == nullptr ||
        !ReadStoredBlock(bytes->Bytes().data(), static_cast<int>(bytes->Bytes().size()), game,
                         record, writer))
      return false;
    games = 0;
    for (const RatingEntry& e : record.entries)
      games +=
          e.winsWhite + e.winsBlack + e.lossesWhite + e.lossesBlack + e.drawsWhite + e.drawsBlack;
    blitz = record.entries[1].rating;
    return true;
  };
  int games = 0;
  int blitz = 0;
  ASSERT_TRUE(read(*ada, "ada", "", games, blitz));
  EXPECT_EQ(games, 120);
  EXPECT_EQ(blitz, 1500);
  EXPECT_FALSE(read(*bob, "bob", "", games, blitz));  // nothing stored, nothing seeded

  // Ada's own record of 150 games stays 150 (ratings are the host's).
  PlayerInfoRecord own;
  own.entries[0].winsWhite = 150;
  std::uint8_t block[kStoredBlockSize];
  ASSERT_TRUE(WriteStoredBlock(ProvisionalGame{}, own, 1, block));
  PxList write = DataRead("ada");
  write.AddBinary(block, sizeof block);
  write.AddInt(static_cast<std::int32_t>(sizeof block));
  auto answer = ModuleRequest(*ada, "ada", 1026, write);
  std::int32_t status = 0;
  ASSERT_TRUE(answer && answer->GetInt(0, status) && status == kPxSuccess);
  ASSERT_TRUE(read(*ada, "ada", "", games, blitz));
  EXPECT_EQ(games, 150);
  EXPECT_EQ(blitz, 1500);
  // Bob reads Ada's record as she does.
  int seen = 0;
  ASSERT_TRUE(read(*bob, "bob", "ada", seen, blitz));
  EXPECT_EQ(seen, 150);
}

PxList LadderQuery(int id, PxList filter) {
  PxList query;
  query.AddInt(id);
  query.AddStdString("chess-ladder");
  query.AddInt(0);
  query.AddInt(1);
  query.AddList(filter);
  PxList options;
  options.AddList(PxList());
  options.AddList(PxList());
  options.AddList(PxList());
  query.AddList(options);
  PxList body;
  body.AddInt(1);
  body.AddList(query);
  return body;
}

// The aliases of a ladder answer's rows, and the table's shape checked.
std::vector<std::string> LadderAliases(const PxList& answer, int id) {
  std::vector<std::string> aliases;
  std::int32_t status = 0;
  std::int32_t format = 0;
  std::int32_t answered = 0;
  const PxList* result = answer.GetList(1);
  const PxList* table = result ? result->GetList(1) : nullptr;
  EXPECT_TRUE(answer.GetInt(0, status) && status == kPxSuccess);
  if (!table || !result->GetInt(0, format) || format != 1 || !table->GetInt(0, answered)) {
    ADD_FAILURE() << "no table";
    return aliases;
  }
  EXPECT_EQ(answered, id);
  const PxList* columns = table->GetList(2);
  const PxList* rows = table->GetList(3);
  EXPECT_TRUE(columns && columns->Count() == 8);
  std::string name;
  EXPECT_TRUE(columns && columns->GetList(1) && columns->GetList(1)->GetStdString(0, name) &&
              name == "RATING");
  for (int i = 0; rows && i < rows->Count(); ++i) {
    const PxList* row = rows->GetList(i);
    EXPECT_TRUE(row && row->Count() == 8);
    if (row && row->GetStdString(0, name)) aliases.push_back(name);
  }
  return aliases;
}

TEST_F(QvserviceTest, LadderTablesAnswerByRankAndByName) {
  {
    ServiceStore seed;
    std::string error;
    ASSERT_TRUE(seed.Open(folder_.string(), error)) << error;
    const LadderRow rows[] = {{"ada", 1650, {3, 2, 1, 0, 1, 1}},
                              {"bob", 1500, {1, 1, 2, 2, 0, 0}},
                              {"cy", 1720, {5, 4, 0, 1, 0, 0}},
                              {"dee", 1200, {}}};
    for (const auto& row : rows)
      ASSERT_TRUE(seed.SetLadderRow("chess-ladder", 0, 1, row));
    ASSERT_TRUE(seed.SetLadderRow("chess-ladder", 0, 2, {"eve", 2000, {}}));
  }
  auto ada = Account("ada", "pw-ada-1");
  ASSERT_NE(ada, nullptr);

  PxList byRank;
  byRank.AddInt(3);
  PxList window;
  window.AddInt(1);
  window.AddInt(2);
  byRank.AddList(window);
  auto answer = ModuleRequest(*ada, "ada", 1281, LadderQuery(5, byRank), "ladderquery");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(LadderAliases(*answer, 5), (std::vector<std::string>{"ada", "bob"}));

  PxList byName;
  byName.AddInt(2);
  PxList names;
  names.AddStdString("dee");
  names.AddStdString("zed");
  names.AddStdString("cy");
  byName.AddList(names);
  answer = ModuleRequest(*ada, "ada", 1281, LadderQuery(6, byName), "ladderquery");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(LadderAliases(*answer, 6), (std::vector<std::string>{"cy", "dee"}));
  const PxList* rows = answer->GetList(1)->GetList(1)->GetList(3);
  std::string won;
  ASSERT_TRUE(rows->GetList(0)->GetStdString(2, won));
  EXPECT_EQ(won, "5") << "WON_WHITE of cy";
}

// A chat client of the enciphered line stream, as bare as the test needs.
class ChatClient {
 public:
  explicit ChatClient(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  }
  ~ChatClient() { close(fd_); }
  bool Connected() const { return connected_; }

  void Send(const std::string& line) {
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(framer_.Frame(line, frame));
    ASSERT_EQ(send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(frame.size()));
  }

  // The next line holding the text; empty when none came or the server closed.
  std::string WaitFor(const std::string& text) {
    const auto until = Clock::now() + kPatience;
    while (Clock::now() < until) {
      while (!lines_.empty()) {
        std::string line = lines_.front();
        lines_.erase(lines_.begin());
        if (line.find(text) != std::string::npos) return line;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      std::uint8_t buffer[4096];
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) {
        closed_ = true;
        return std::string();
      }
      if (!framer_.Append(buffer, static_cast<std::size_t>(got)) || !framer_.TakeLines(lines_))
        return std::string();
    }
    return std::string();
  }
  bool Closed() {
    WaitFor("\x01never");
    return closed_;
  }

  // NICK and USER, then the challenge answered; the welcome line.
  std::string LogIn(const std::string& nick, const std::string& user, bool honest = true) {
    Send("NICK " + nick);
    Send("USER " + user + " 0 * :" + user);
    return Answer(nick, user, honest);
  }
  std::string Answer(const std::string& nick, const std::string& user, bool honest = true) {
    const std::string auth = WaitFor("AUTH ");
    HostChatLine line;
    if (!ParseHostChatLine(auth, line) || line.params.empty()) return std::string();
    const auto challenge = static_cast<std::uint32_t>(std::stoul(line.params[0]));
    Send("IAM " + HostChatAnswer(nick, user, honest ? challenge : challenge + 1));
    return WaitFor(" 001 ");
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  HostChatFramer framer_;
  std::vector<std::string> lines_;
};

TEST_F(QvserviceTest, ChatLogsInWithTheChallengeAndRelaysChannelLines) {
  ChatClient alice(host_->Chat());
  ChatClient bob(host_->Chat());
  ChatClient mallory(host_->Chat());
  ASSERT_TRUE(alice.Connected() && bob.Connected() && mallory.Connected());
  EXPECT_NE(alice.LogIn("alice", "alice"), "");

  // A taken nick gets 433; the client logs in again under another.
  bob.Send("NICK alice");
  EXPECT_NE(bob.WaitFor(" 433 "), "");
  EXPECT_NE(bob.LogIn("bob", "bob"), "");

  EXPECT_EQ(mallory.LogIn("mallory", "mallory", false), "");
  EXPECT_TRUE(mallory.Closed());

  const std::string channel = "#LobbyGrp1.2";
  alice.Send("JOIN " + channel);
  EXPECT_NE(alice.WaitFor(" 366 alice " + channel), "");
  bob.Send("JOIN " + channel);
  const std::string names = bob.WaitFor(" 353 bob = " + channel);
  EXPECT_NE(names.find("alice"), std::string::npos) << names;
  EXPECT_NE(names.find("bob"), std::string::npos) << names;
  EXPECT_NE(alice.WaitFor(":bob JOIN " + channel), "");

  bob.Send("PRIVMSG " + channel + " :bob%0%10%0%0%Arial%good luck");
  EXPECT_NE(alice.WaitFor(":bob PRIVMSG " + channel + " :bob%0%10%0%0%Arial%good luck"), "");
  alice.Send(
      "PRIVMSG bob :\x01"
      "ACTION alice%0%10%0%0%Arial%challenge\x01");
  EXPECT_NE(bob.WaitFor(":alice PRIVMSG bob :\x01"
                        "ACTION"),
            "");
  bob.Send("PING :42");
  EXPECT_NE(bob.WaitFor("PONG :42"), "");
  bob.Send("PART " + channel);
  EXPECT_NE(alice.WaitFor(":bob PART " + channel), "");
}

TEST_F(QvserviceTest, ModuleServerWantsALiveRouterSession) {
  ModuleListener listener;
  PxProxyLogin proxy("127.0.0.1", host_->Module(), &listener, nullptr, 1);
  ASSERT_TRUE(proxy.Login("ada", kGameKey));
  ASSERT_TRUE(PumpUntil(proxy, [&] { return listener.login != 0; }));
  EXPECT_EQ(listener.login, kPxFail);
  EXPECT_EQ(listener.join, 0);
}

TEST_F(QvserviceTest, PasswordIsInNoLogNorDatabase) {
  const std::string password = "Zq7-unusual-pw";
  {
    auto ada = Account("ada", password);
    ASSERT_NE(ada, nullptr);
    RouterClient wrong;
    ASSERT_TRUE(wrong.Open(host_->Router()));
    EXPECT_EQ(wrong.Request(kPxLogin, Login("ada", password + "x")), kPxFail);
    EXPECT_EQ(wrong.Request(kPxLogin, Login("ada", password)), kPxSuccess);
  }
  host_->Kill(SIGTERM);
  std::string everything;
  for (const auto& entry : fs::directory_iterator(folder_))
    everything += ReadAll(entry.path());
  EXPECT_NE(everything.find("log-in of ada"), std::string::npos) << "the log is where we look";
  EXPECT_EQ(everything.find(password.substr(0, 10)), std::string::npos);
}

// The account window's two requests: details read and changed by the
// logged-in owner alone; another's name reads as unknown, a change never
// reaches another account, and a new password is in neither log nor
// database.
TEST_F(QvserviceTest, AccountDetailsAreReadAndChangedByTheirOwnerAlone) {
  auto ada = Account("ada", "ada-pw-1");
  auto bob = Account("bob", "bob-pw-1");
  ASSERT_TRUE(ada && bob);
  const auto details = [](RouterClient& client, const std::string& name, std::uint32_t* error,
                          PxList* info) {
    PxList who;
    who.AddStdString(name);
    return client.Request(19, who, error, info);
  };
  const auto field = [](const PxList& info, int index) {
    std::string text;
    info.GetStdString(index, text);
    return text;
  };
  PxList info;
  ASSERT_EQ(details(*bob, "bob", nullptr, &info), kPxSuccess);
  EXPECT_EQ(field(info, 5), "bob@example.org");
  std::uint32_t error = 0;
  EXPECT_EQ(details(*bob, "ada", &error, &info), kPxFail) << "ada's e-mail is hers";
  EXPECT_EQ(error, 13u);
  EXPECT_EQ(details(*bob, "nobody", &error, &info), kPxFail);
  EXPECT_EQ(error, 13u) << "unknown and another's answer alike";

  const std::string newPassword = "Kx9-bobs-new-pw";
  PxList modify;
  modify.AddStdString("");
  modify.AddStdString(newPassword);
  modify.AddStdString("York");
  modify.AddStdString("en");
  modify.AddStdString("bob@example.net");
  modify.AddStdString("");
  ASSERT_EQ(bob->Request(kPxModifyUser, modify), kPxSuccess);
  ASSERT_EQ(details(*bob, "bob", nullptr, &info), kPxSuccess);
  EXPECT_EQ(field(info, 3), "York");
  EXPECT_EQ(field(info, 5), "bob@example.net");
  ASSERT_EQ(details(*ada, "ada", nullptr, &info), kPxSuccess);
  EXPECT_EQ(field(info, 3), "Leeds");
  EXPECT_EQ(field(info, 5), "ada@example.org");
  RouterClient again;
  ASSERT_TRUE(again.Open(host_->Router()));
  EXPECT_EQ(again.Request(kPxLogin, Login("ada", "ada-pw-1")), kPxSuccess);
  EXPECT_EQ(again.Request(kPxLogin, Login("bob", newPassword)), kPxSuccess);

  ada.reset();
  bob.reset();
  host_->Kill(SIGTERM);
  std::string everything;
  for (const auto& entry : fs::directory_iterator(folder_))
    everything += ReadAll(entry.path());
  EXPECT_NE(everything.find("account bob changed"), std::string::npos) << "the log is read";
  EXPECT_EQ(everything.find(newPassword.substr(0, 10)), std::string::npos);
}

TEST_F(QvserviceTest, DatagramRegistrationGetsASessionNumber) {
  auto ada = Account("ada", "pw-ada-1");
  ASSERT_NE(ada, nullptr);
  PxList registration;
  registration.AddInt(4242);
  ada->Send(kPxDatagramSession, registration, false);
  // The connection takes the answer itself and keeps its number.
  const auto until = Clock::now() + kPatience;
  while (ada->Connection().SessionNumber() == 0 && Clock::now() < until) {
    ASSERT_TRUE(ada->Connection().Poll());
    while (ada->Connection().NextMessage()) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_NE(ada->Connection().SessionNumber(), 0u);
}

TEST_F(QvserviceTest, MalformedPeersAreCutOff) {
  // A frame header claiming more than the cap.
  {
    RouterClient client;
    ASSERT_TRUE(client.Open(host_->Router()));
    std::vector<std::uint8_t> frame(200, 'a');
    const int length = 70 * 1024;
    frame[0] = static_cast<std::uint8_t>(length >> 16);
    frame[1] = static_cast<std::uint8_t>(length >> 8);
    frame[2] = static_cast<std::uint8_t>(length);
    frame[3] = 0;
    frame[4] = kPxStillAlive;
    ASSERT_TRUE(client.Connection().Stream()->Send(frame.data(), static_cast<int>(frame.size())));
    EXPECT_TRUE(client.Closed());
  }
  // A key exchange whose key record is a byte too long.
  {
    RouterClient client;
    ASSERT_TRUE(client.Connection().Connect("127.0.0.1", host_->Router(), 0));
    PxList inner;
    inner.AddInt(1);
    inner.AddInt(261);
    const std::vector<std::uint8_t> record(261, 1);
    inner.AddBinary(record.data(), record.size());
    PxList body;
    body.AddInt(1);
    body.AddList(inner);
    client.Send(kPxKeyExchange, body, false);
    EXPECT_TRUE(client.Closed());
  }
  // The host still serves.
  EXPECT_NE(Account("ada", "pw"), nullptr);
}

// A lobby member made of raw connections: a router session that logged in
// to the lobby and a lobby link that logged in to the lobby server.
class RawLobbyMember {
 public:
  bool Enter(RouterClient& session, const std::string& name, std::uint16_t port) {
    PxList names;
    names.AddString("chess");
    session.Send(kPxLobbyMessage, PxLobbyBody(21, names));
    if (!session.Wait([](const PxListMessage& m) { return m.Id() == kPxLobbyMessage; }))
      return false;
    return link_.Open(port) && LinkLogin(name) == kPxSuccess;
  }
  int LinkLogin(const std::string& name) {
    PxList login;
    login.AddStdString(name);
    login.AddInt(0);
    login.AddStdString("");
    login.AddStdString("");
    login.AddInt(0);
    link_.Send(kPxLobbyServerLogin, login);
    auto answer = link_.Wait([](const PxListMessage& m) {
      std::int32_t kind = 0;
      return (m.Id() == kPxSuccess || m.Id() == kPxFail) && m.Body().GetInt(0, kind) &&
             kind == kPxLobbyServerLogin;
    });
    return answer ? answer->Id() : 0;
  }
  void Request(std::int32_t kind, const PxList& fields) {
    link_.Send(kPxLobbyMessage, PxLobbyBody(kind, fields));
  }
  // The next lobby message whose element 0 is the code (38/39 answers by
  // their answered kind) and whose fields pass the check.
  std::unique_ptr<PxListMessage> Next(std::int32_t kind,
                                      const std::function<bool(const PxList&)>& check) {
    return link_.Wait([&](const PxListMessage& m) {
      std::int32_t code = 0;
      if (m.Id() != kPxLobbyMessage || !PxWrappedKind(m.Body(), code) || code != kind) return false;
      std::int32_t first = 0;
      m.Body().GetInt(0, first);
      const PxList* fields =
          first == kind ? m.Body().GetList(1)
                        : (m.Body().GetList(1) ? m.Body().GetList(1)->GetList(1) : nullptr);
      return fields && check(*fields);
    });
  }
  RouterClient& Link() { return link_; }

 private:
  RouterClient link_;
};

std::function<bool(const PxList&)> Names(std::int32_t id, const std::string& name) {
  return [id, name](const PxList& f) {
    std::string text;
    std::int32_t value = 0;
    if (f.GetStdString(0, text) && text == name)
      return f.GetInt(f.Count() > 2 ? 2 : 1, value) && value == id;
    return false;
  };
}

// What the facade's lobby sink heard.
std::vector<std::string> lobbyHeard;
std::int32_t createdRoom = 0;

void LobbyLogin(int code, int error) {
  lobbyHeard.push_back("login " + std::to_string(code) + " " + std::to_string(error));
}
void LobbyJoined(int code, int, const char* name, std::int32_t id, std::int32_t server) {
  lobbyHeard.push_back("joined " + std::to_string(code) + " " + name + " " + std::to_string(id) +
                       " " + std::to_string(server));
}
void LobbyCreated(int code, int, const char* name, std::int32_t id, std::int32_t) {
  createdRoom = id;
  lobbyHeard.push_back("created " + std::to_string(code) + " " + name);
}
void LobbyRoom(const PxLobbyRecord& record) {
  lobbyHeard.push_back("room " + record.name + " " + record.gameName);
}
void LobbyMember(const PxLobbyMember& member) {
  std::string ids;
  for (std::int32_t id : member.ids)
    ids += " " + std::to_string(id);
  lobbyHeard.push_back("member " + member.name + ids);
}
void AccountLogin(int status, int) {
  lobbyHeard.push_back("router " + std::to_string(status));
}

bool Heard(const std::string& what) {
  const auto until = Clock::now() + kPatience;
  while (Clock::now() < until) {
    pxRouterPump(20, 20);
    pxLobbyPump(20, 20);
    for (const std::string& entry : lobbyHeard)
      if (entry == what) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST_F(QvserviceTest, LobbyFoldersAndRoomsAreSeenByASecondPlayer) {
  auto bobSession = Account("bob", "pw-bob-1");
  ASSERT_TRUE(Account("ada", "pw-ada-1"));  // made, then let go
  ASSERT_TRUE(bobSession);
  RawLobbyMember bob;
  ASSERT_TRUE(bob.Enter(*bobSession, "bob", host_->Router()));
  PxList joinFolder;
  joinFolder.AddInt(kHostFolderOpen);
  joinFolder.AddString("");
  joinFolder.AddInt(0);
  bob.Request(23, joinFolder);
  ASSERT_TRUE(bob.Next(23, [](const PxList&) { return true; }));

  // Ada plays through the library's facade.
  lobbyHeard.clear();
  ASSERT_TRUE(pxCreate());
  pxRouterSetCallback2(AccountLogin);
  pxLobbySetCallback1(LobbyLogin);
  pxLobbySetCallback7(LobbyJoined);
  pxLobbySetCallback8(LobbyCreated);
  pxLobbySetCallback9(LobbyRoom);
  pxLobbySetCallback10(LobbyJoined);
  pxLobbySetCallback13(LobbyMember);
  ASSERT_TRUE(pxRouterConnect("127.0.0.1", host_->Router()));
  ASSERT_TRUE(pxRouterLogin("ada", "pw-ada-1", kGameKey, 1));
  ASSERT_TRUE(Heard("router 38"));
  ASSERT_TRUE(pxLobbyConnect("chess|chess-tournament", 1, 0));
  ASSERT_TRUE(Heard("login 38 0"));
  ASSERT_TRUE(pxLobbyJoinGroup(kHostFolderOpen, kHostLobbyServerId, "", 0));
  ASSERT_TRUE(Heard("joined 38 Open play 1 1"));
  EXPECT_TRUE(bob.Next(50, Names(kHostFolderOpen, "ada")));

  ASSERT_TRUE(pxLobbyCreateRoom(kHostFolderOpen, kHostLobbyServerId, "Ada's room", "blitz", 5, 0, 0,
                                nullptr, 0, nullptr, 0, "", "1.0", ""));
  ASSERT_TRUE(Heard("created 38 Ada's room"));
  // The room carries the game name Ada's lobby log-in gave, so her filter keeps it.
  EXPECT_TRUE(Heard("room Ada's room chess"));
  EXPECT_TRUE(bob.Next(54, [](const PxList& record) {
    std::string name;
    return record.GetStdString(1, name) && name == "Ada's room";
  }));
  ASSERT_TRUE(pxLobbyJoinRoom(createdRoom, kHostLobbyServerId, "", false, "1.0", 0));
  ASSERT_TRUE(Heard("joined 38 Ada's room " + std::to_string(createdRoom) + " 1"));
  EXPECT_TRUE(bob.Next(50, Names(createdRoom, "ada")));

  // Bob's listing of the folder shows the room and both players, Ada in her room.
  PxList refresh;
  refresh.AddInt(kHostFolderOpen);
  refresh.AddInt(kPxListOwnRecord | kPxListContents | kPxListMembers);
  bob.Request(9, refresh);
  auto listing = bob.Next(53, [](const PxList&) { return true; });
  ASSERT_TRUE(listing);
  const PxList* s = listing->Body().GetList(1);
  ASSERT_TRUE(s && s->GetList(3) && s->GetList(4));
  EXPECT_EQ(s->GetList(3)->Count(), 1);
  EXPECT_EQ(s->GetList(4)->Count(), 2);
  // Ada's own listing reaches her member slot with the folder and room ids.
  ASSERT_TRUE(pxLobbyRefreshGroup(kHostFolderOpen, kHostLobbyServerId, kPxListMembers));
  EXPECT_TRUE(Heard("member ada 1 " + std::to_string(createdRoom)));
  EXPECT_TRUE(Heard("member bob 1"));

  // Ada leaves: Bob hears her go and the empty room end.
  ASSERT_TRUE(pxLobbyLeaveGroup(createdRoom, kHostLobbyServerId));
  EXPECT_TRUE(bob.Next(51, Names(createdRoom, "ada")));
  EXPECT_TRUE(bob.Next(55, [&](const PxList& f) {
    std::int32_t id = 0;
    return f.GetInt(0, id) && id == createdRoom;
  }));
  pxDestroy();
  // Her links went with the client: Bob hears her leave the folder too.
  EXPECT_TRUE(bob.Next(51, Names(kHostFolderOpen, "ada")));
}

TEST_F(QvserviceTest, LobbyLinksServeOnlyLiveSessionsThatAskedForTheLobby) {
  auto carol = Account("carol", "pw-carol-1");
  ASSERT_TRUE(carol);
  RawLobbyMember intruder;
  ASSERT_TRUE(intruder.Link().Open(host_->Router()));
  // Carol is logged in but never asked for the lobby; dan has no session.
  EXPECT_EQ(intruder.LinkLogin("carol"), kPxFail);
  EXPECT_EQ(intruder.LinkLogin("dan"), kPxFail);
  // Requests without a lobby log-in are not served.
  PxList refresh;
  refresh.AddInt(kHostFolderOpen);
  refresh.AddInt(kPxListMembers);
  intruder.Request(9, refresh);
  std::uint32_t error = 0;
  EXPECT_EQ(intruder.Link().Answer(kPxLobbyMessage, &error), kPxFail);
  EXPECT_EQ(error, static_cast<std::uint32_t>(kHostNotLoggedIn));
}

// What the facade's stored-data and ladder slots heard.
std::vector<std::string> dataHeard;
int ladderDone = 0;

void DataJoined(int status, int error) {
  dataHeard.push_back("joined " + std::to_string(status) + " " + std::to_string(error));
}
void DataWritten(int status, int error, int tag) {
  dataHeard.push_back("written " + std::to_string(status) + " " + std::to_string(error) + " " +
                      std::to_string(tag));
}
void DataRead(int status, int error, int tag, const std::uint8_t* data, int length) {
  std::string text =
      "read " + std::to_string(status) + " " + std::to_string(error) + " " + std::to_string(tag);
  if (data) {
    // The library ends the bytes with a zero past the length.
    EXPECT_EQ(data[length], 0);
    text += " " + std::string(reinterpret_cast<const char*>(data), std::size_t(length));
  }
  dataHeard.push_back(text);
}
void LadderDone(int status, int, int query) {
  ladderDone = status == kPxSuccess ? query : -query;
}

bool DataHeard(const std::string& what) {
  const auto until = Clock::now() + kPatience;
  while (Clock::now() < until) {
    pxRouterPump(20, 20);
    pxDataPump(20, 20);
    pxLadderPump(20, 20);
    for (const std::string& entry : dataHeard)
      if (entry == what) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (const std::string& entry : dataHeard)
    ADD_FAILURE() << "heard: " << entry;
  return false;
}

std::vector<std::string> LadderRows(int query) {
  const auto until = Clock::now() + kPatience;
  while (ladderDone != query && ladderDone != -query && Clock::now() < until) {
    pxRouterPump(20, 20);
    pxLadderPump(20, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::vector<std::string> rows;
  int count = 0;
  if (ladderDone != query || !pxLadderGetRowCount(query, &count)) return rows;
  // Walked by the cursor: it runs one past the last row, where fields fail.
  for (bool more = count > 0 && pxLadderFirstRow(query, 0); more; more = pxLadderNextRow(query)) {
    if (static_cast<int>(rows.size()) == count) {
      std::int32_t rating = 0;
      EXPECT_FALSE(pxLadderGetLong(query, "RATING", &rating));
      EXPECT_FALSE(pxLadderNextRow(query));
      break;
    }
    char alias[kPxLadderValueLength + 1];
    std::int32_t rating = 0;
    EXPECT_TRUE(pxLadderGetText(query, "ALIAS", alias));
    EXPECT_TRUE(pxLadderGetLong(query, "RATING", &rating));
    rows.push_back(std::string(alias) + " " + std::to_string(rating));
  }
  pxLadderReleaseResult(query);
  EXPECT_FALSE(pxLadderGetRowCount(query, &count));
  return rows;
}

TEST_F(QvserviceTest, StoredDataAndLaddersThroughTheFacade) {
  {
    ServiceStore seed;
    std::string error;
    ASSERT_TRUE(seed.Open(folder_.string(), error)) << error;
    ASSERT_TRUE(seed.SetLadderRow("chess-ladder", 0, 1, {"ada", 1650, {3, 2, 1, 0, 1, 1}}));
    ASSERT_TRUE(seed.SetLadderRow("chess-ladder", 0, 1, {"cy", 1720, {}}));
    ASSERT_TRUE(seed.SetLadderRow("chess-ladder", 0, 1, {"dee", 1200, {}}));
    ASSERT_TRUE(seed.SetLadderRow("chess-ladder", 0, 2, {"eve", 2000, {}}));
  }
  ASSERT_TRUE(Account("ada", "pw-ada-1"));
  dataHeard.clear();
  lobbyHeard.clear();
  ladderDone = 0;
  ASSERT_TRUE(pxCreate());
  pxRouterSetCallback2(AccountLogin);
  pxDataSetCallback1(DataJoined);
  pxDataSetCallback3(DataWritten);
  pxDataSetCallback4(DataRead);
  pxLadderSetCallback(LadderDone);
  // Nothing goes out before the router link and the module are there.
  EXPECT_FALSE(pxDataOpen("chess-ladder", 0, 1));
  EXPECT_EQ(pxDataRead("profile", 0, 0, nullptr), 0);
  ASSERT_TRUE(pxRouterConnect("127.0.0.1", host_->Router()));
  ASSERT_TRUE(pxRouterLogin("ada", "pw-ada-1", kGameKey, 1));
  ASSERT_TRUE(Heard("router 38"));

  ASSERT_TRUE(pxDataOpen("chess-ladder", 0, 1));
  ASSERT_TRUE(DataHeard("joined 38 0"));
  const std::string blob("rating 1650\0games 8", 19);
  const int written =
      pxDataWrite("profile", 0, 0, reinterpret_cast<const std::uint8_t*>(blob.data()),
                  static_cast<int>(blob.size()));
  ASSERT_NE(written, 0);
  const int read = pxDataRead("profile", 0, 0, nullptr);
  const int missing = pxDataRead("notes", 0, 0, "ada");
  ASSERT_TRUE(read != 0 && missing != 0);
  EXPECT_TRUE(DataHeard("written 38 0 " + std::to_string(written)));
  EXPECT_TRUE(DataHeard("read 38 0 " + std::to_string(read) + " " + blob));
  EXPECT_TRUE(
      DataHeard("read 39 " + std::to_string(kHostNoSuchData) + " " + std::to_string(missing)));

  // The whole table by rank, then two players by name.
  const int top = pxLadderSendQuery();
  ASSERT_NE(top, 0);
  EXPECT_EQ(LadderRows(top), (std::vector<std::string>{"cy 1720", "ada 1650", "dee 1200"}));
  const char* const wanted[] = {"dee", "ada"};
  ASSERT_TRUE(pxLadderSetNames(wanted, 2, 1, 0));
  const int named = pxLadderSendQuery();
  ASSERT_NE(named, 0);
  EXPECT_EQ(LadderRows(named), (std::vector<std::string>{"ada 1650", "dee 1200"}));

  EXPECT_TRUE(pxDataClose());
  pxDestroy();
}

// What the facade's match slots heard.
void LadderNamed(int code, int, std::int32_t value, std::int32_t) {
  lobbyHeard.push_back("ladder " + std::to_string(code) + " " + std::to_string(value));
}
std::int32_t heardMatch = 0;
void MatchNumbered(std::int32_t, std::int32_t, std::int32_t number) {
  heardMatch = number;
  lobbyHeard.push_back("match");
}
void ReportSent(int code, int, std::int32_t value) {
  lobbyHeard.push_back("report " + std::to_string(code) + " " + std::to_string(value));
}
void ReportSeen(const char* name, std::int16_t count) {
  lobbyHeard.push_back("seen " + std::string(name) + " " + std::to_string(count));
}
void MatchResults(std::int32_t match, int code, std::int32_t status, const PxLobbyResult* records,
                  int count) {
  std::string text = "results " + std::to_string(match) + " " + std::to_string(code) + " " +
                     std::to_string(status);
  for (int i = 0; i < count; ++i) {
    text += " " + std::string(records[i].name);
    for (std::int32_t value : records[i].values)
      text += " " + std::to_string(value);
  }
  lobbyHeard.push_back(text);
}
void MatchClosed(int code, int, std::int32_t value, std::int32_t) {
  lobbyHeard.push_back("closed " + std::to_string(code) + " " + std::to_string(value));
}

TEST_F(QvserviceTest, ARatedMatchReportedByBothPlayersMovesTheirLadderRows) {
  {
    ServiceStore seed;
    std::string error;
    ASSERT_TRUE(seed.Open(folder_.string(), error)) << error;
    ASSERT_TRUE(seed.SetLadderRow("chess", 0, 2, {"bob", 1300, {4, 0, 1, 2, 0, 0}}));
  }
  // Bob through raw lobby requests, Ada through the facade; both in the
  // rated folder.
  auto bobSession = Account("bob", "pw-bob-1");
  ASSERT_TRUE(Account("ada", "pw-ada-1"));
  ASSERT_TRUE(bobSession);
  RawLobbyMember bob;
  ASSERT_TRUE(bob.Enter(*bobSession, "bob", host_->Router()));
  PxList joinFolder;
  joinFolder.AddInt(kHostFolderRated);
  joinFolder.AddString("");
  joinFolder.AddInt(0);
  bob.Request(23, joinFolder);
  ASSERT_TRUE(bob.Next(23, [](const PxList&) { return true; }));

  lobbyHeard.clear();
  ladderDone = 0;
  heardMatch = 0;
  ASSERT_TRUE(pxCreate());
  pxRouterSetCallback2(AccountLogin);
  pxLobbySetCallback1(LobbyLogin);
  pxLobbySetCallback8(LobbyCreated);
  pxLobbySetCallback10(LobbyJoined);
  pxLobbySetCallback14(LadderNamed);
  pxLobbySetCallback18(MatchClosed);
  pxLobbySetCallback25(MatchNumbered);
  pxLobbySetCallback26(ReportSent);
  pxLobbySetCallback42(ReportSeen);
  pxLobbySetCallback43(MatchResults);
  pxLadderSetCallback(LadderDone);
  ASSERT_TRUE(pxRouterConnect("127.0.0.1", host_->Router()));
  ASSERT_TRUE(pxRouterLogin("ada", "pw-ada-1", kGameKey, 1));
  ASSERT_TRUE(Heard("router 38"));
  ASSERT_TRUE(pxLobbyConnect("chess|chess-tournament", 1, 0));
  ASSERT_TRUE(Heard("login 38 0"));
  ASSERT_TRUE(pxLobbyJoinGroup(kHostFolderRated, kHostLobbyServerId, "", 0));
  ASSERT_TRUE(pxLobbyCreateRoom(kHostFolderRated, kHostLobbyServerId, "Ada's game", "blitz", 5, 0,
                                0, nullptr, 0, nullptr, 0, "", "1.0", ""));
  ASSERT_TRUE(Heard("created 38 Ada's game"));
  ASSERT_TRUE(pxLobbyJoinRoom(createdRoom, kHostLobbyServerId, "", false, "1.0", 0));
  ASSERT_TRUE(Heard("joined 38 Ada's game " + std::to_string(createdRoom) + " 1"));
  PxList joinRoom;
  joinRoom.AddInt(createdRoom);
  joinRoom.AddString("");
  joinRoom.AddInt(0);
  joinRoom.AddInt(0);
  joinRoom.AddString("1.0");
  bob.Request(24, joinRoom);
  ASSERT_TRUE(bob.Next(24, [](const PxList&) { return true; }));

  // Ada names the blitz ladder and starts; both hear the match number.
  ASSERT_TRUE(pxLobbyRequest17(createdRoom, kHostLobbyServerId, 2, 0));
  ASSERT_TRUE(Heard("ladder 38 2"));
  ASSERT_TRUE(pxLobbyRequest15(createdRoom, kHostLobbyServerId));
  ASSERT_TRUE(Heard("match"));
  const std::int32_t match = heardMatch;
  EXPECT_TRUE(bob.Next(62, [&](const PxList& f) {
    std::int32_t number = 0;
    return f.GetInt(1, number) && number == match;
  }));

  // Bob (Black) won. Each sends the report the library writes, the colour
  // flag set for White.
  ASSERT_TRUE(pxReportCreate(match));
  ASSERT_TRUE(pxReportSetValue("ada", 0, 0));
  ASSERT_TRUE(pxReportSetValue("ada", 1, 1));
  ASSERT_TRUE(pxReportSetValue("bob", 0, 2));
  ASSERT_TRUE(pxReportSetValue("bob", 1, 0));
  ASSERT_TRUE(pxClient()->ReportSend(createdRoom, kHostLobbyServerId));
  ASSERT_TRUE(Heard("report 38 " + std::to_string(match)));
  ASSERT_TRUE(Heard("seen ada 1"));
  PxMatchReport bobReport(match);
  bobReport.SetValue("bob", 0, 2);
  bobReport.SetValue("bob", 1, 0);
  bobReport.SetValue("ada", 0, 0);
  bobReport.SetValue("ada", 1, 1);
  PxList bobBody;
  bobReport.Serialize(bobBody);
  bob.Request(30, bobBody);
  ASSERT_TRUE(bob.Next(30, [](const PxList&) { return true; }));
  ASSERT_TRUE(Heard("seen bob 2"));
  // Ada (new, 1200) lost as White to Bob (1300) as Black:
  // 32 / (1 + 10^(100 / 400)) = 11.5, rounded 12.
  ASSERT_TRUE(
      Heard("results " + std::to_string(match) + " 38 0 ada -12 0 0 1 0 0 0 bob 12 0 1 0 0 0 0"));
  EXPECT_TRUE(bob.Next(71, [&](const PxList& f) {
    std::int32_t number = 0;
    return f.GetInt(0, number) && number == match;
  }));
  ASSERT_TRUE(pxLobbyRequest45(createdRoom, kHostLobbyServerId));
  ASSERT_TRUE(Heard("closed 38 " + std::to_string(match)));

  // The ladder the library reads shows the new ratings and counts.
  ASSERT_TRUE(pxDataOpen("chess", 0, 2));
  const int query = pxLadderSendQuery();
  ASSERT_NE(query, 0);
  const auto until = Clock::now() + kPatience;
  while (ladderDone != query && ladderDone != -query && Clock::now() < until) {
    pxRouterPump(20, 20);
    pxLadderPump(20, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(ladderDone, query);
  std::vector<std::string> rows;
  for (bool more = pxLadderFirstRow(query, 0); more; more = pxLadderNextRow(query)) {
    char alias[kPxLadderValueLength + 1];
    std::string row;
    if (!pxLadderGetText(query, "ALIAS", alias)) break;
    row = alias;
    for (const char* column : {"RATING", "WON_WHITE", "WON_BLACK", "LOST_WHITE", "LOST_BLACK",
                               "DRAW_WHITE", "DRAW_BLACK"}) {
      std::int32_t value = 0;
      EXPECT_TRUE(pxLadderGetLong(query, column, &value)) << column;
      row += " " + std::to_string(value);
    }
    rows.push_back(row);
  }
  pxLadderReleaseResult(query);
  EXPECT_EQ(rows, (std::vector<std::string>{"bob 1312 4 1 1 2 0 0", "ada 1188 0 0 1 0 0 0"}));
  EXPECT_TRUE(pxDataClose());
  pxDestroy();
}

// What the facade's friends slots heard.
std::vector<std::string> friendsHeard;

void FriendsLogin(int status, int) {
  friendsHeard.push_back("friends " + std::to_string(status));
}
void IgnoreAdded(std::uint32_t result, const char* name) {
  char word[16];
  std::snprintf(word, sizeof word, "%08x", result);
  friendsHeard.push_back(std::string("ignore ") + word + " " + name);
}
void IgnoreRemoved(std::uint32_t result, const char* name) {
  char word[16];
  std::snprintf(word, sizeof word, "%08x", result);
  friendsHeard.push_back(std::string("unignore ") + word + " " + name);
}
void IgnoreListed(std::uint32_t result) {
  char word[16];
  std::snprintf(word, sizeof word, "%08x", result);
  friendsHeard.push_back(std::string("list ") + word);
}
void IgnoreEntry(const char* name) {
  friendsHeard.push_back(std::string("entry ") + name);
}
void Paged(const char* name, const char* text, const char*) {
  friendsHeard.push_back(std::string("page ") + name + " " + text);
}
void PeerMessage(const char* name, const std::uint8_t* data, int length) {
  friendsHeard.push_back(std::string("peer ") + name + " " +
                         std::string(reinterpret_cast<const char*>(data), std::size_t(length)));
}

bool FriendsHeard(const std::vector<std::string>& what) {
  const auto until = Clock::now() + kPatience;
  while (Clock::now() < until) {
    pxFriendsPump(20, 20);
    if (friendsHeard == what) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (const std::string& entry : friendsHeard)
    ADD_FAILURE() << "heard: " << entry;
  return false;
}

TEST_F(QvserviceTest, IgnoredPlayersCannotPageOrMessage) {
  ASSERT_TRUE(Account("ada", "pw-ada-1"));
  auto bob = Account("bob", "pw-bob-1");
  ASSERT_TRUE(bob);
  PxList pair;
  AddWordTo(pair, 1);
  AddWordTo(pair, 2);
  ASSERT_EQ(bob->Request(78, pair), kPxSuccess);

  friendsHeard.clear();
  lobbyHeard.clear();
  ASSERT_TRUE(pxCreate());
  pxRouterSetCallback2(AccountLogin);
  pxFriendsSetCallback1(FriendsLogin);
  pxFriendsSetCallback4(Paged);
  pxFriendsSetCallback6(PeerMessage);
  pxFriendsSetIgnoreCallback1(IgnoreAdded);
  pxFriendsSetIgnoreCallback2(IgnoreRemoved);
  pxFriendsSetIgnoreCallback3(IgnoreListed);
  pxFriendsSetIgnoreCallback4(IgnoreEntry);
  ASSERT_TRUE(pxRouterConnect("127.0.0.1", host_->Router()));
  ASSERT_TRUE(pxRouterLogin("ada", "pw-ada-1", kGameKey, 1));
  ASSERT_TRUE(Heard("router 38"));
  ASSERT_TRUE(pxFriendsConnect(1, 2));
  ASSERT_TRUE(FriendsHeard({"friends 38"}));

  // Added once; not twice, not herself, not a stranger.
  ASSERT_TRUE(pxFriendsAddIgnore("bob"));
  ASSERT_TRUE(pxFriendsAddIgnore("bob"));
  ASSERT_TRUE(pxFriendsAddIgnore("ada"));
  ASSERT_TRUE(pxFriendsAddIgnore("zed"));
  ASSERT_TRUE(pxFriendsRequestIgnoreList());
  ASSERT_TRUE(
      FriendsHeard({"friends 38", "ignore 02250000 bob", "ignore 8225621a bob",
                    "ignore 8225621a ada", "ignore 82256221 zed", "entry bob", "list 02250000"}));
  friendsHeard.clear();

  PxList page;
  page.AddStdString("ada");
  page.AddStdString("fancy a game?");
  PxList packet;
  AddWordTo(packet, 3);
  packet.AddBinary(reinterpret_cast<const std::uint8_t*>("xyz"), 3);
  PxList peer;
  peer.AddStdString("ada");
  peer.AddList(packet);
  std::uint32_t error = 0;
  EXPECT_EQ(bob->Request(88, page, &error), kPxFail);
  EXPECT_EQ(error, 13u);
  EXPECT_EQ(bob->Request(91, peer, &error), kPxFail);
  EXPECT_EQ(error, 13u);

  ASSERT_TRUE(pxFriendsRemoveIgnore("bob"));
  ASSERT_TRUE(pxFriendsRemoveIgnore("bob"));
  ASSERT_TRUE(FriendsHeard({"unignore 02250000 bob", "unignore 82256221 bob"}));
  friendsHeard.clear();
  PxList answer;
  ASSERT_EQ(bob->Request(88, page, nullptr, &answer), kPxSuccess);
  std::string name;
  EXPECT_TRUE(answer.GetStdString(0, name) && name == "ada");
  ASSERT_EQ(bob->Request(91, peer), kPxSuccess);
  EXPECT_TRUE(FriendsHeard({"page bob fancy a game?", "peer bob xyz"}));

  // A packet whose stated length is not its data's is refused.
  PxList lying;
  AddWordTo(lying, 4);
  lying.AddBinary(reinterpret_cast<const std::uint8_t*>("xyz"), 3);
  PxList bad;
  bad.AddStdString("ada");
  bad.AddList(lying);
  EXPECT_EQ(bob->Request(91, bad, &error), kPxFail);
  EXPECT_EQ(error, static_cast<std::uint32_t>(kHostBadRequest));
  pxDestroy();
}

TEST_F(QvserviceTest, ClansKeepTheirManagerAndApprovalRules) {
  ServiceStore store;
  std::string error;
  ASSERT_TRUE(store.Open(folder_.string(), error)) << error;
  using R = ClanRefusal;
  std::int64_t knights = 0;
  std::int64_t rooks = 0;
  ASSERT_EQ(store.CreateClan("ada", "Knights", "KN", 1700000000, knights), R::kNone);
  EXPECT_EQ(store.CreateClan("bob", "Knights", "K2", 1, rooks), R::kNameTaken);
  ASSERT_EQ(store.CreateClan("eve", "Rooks", "RK", 1, rooks), R::kNone);
  EXPECT_EQ(store.CreateClan("ada", "Bishops", "BI", 1, rooks), R::kInAClan);

  EXPECT_EQ(store.AskToJoinClan(knights, "bob", 2), R::kNone);
  EXPECT_EQ(store.AskToJoinClan(rooks, "bob", 2), R::kInAClan);
  EXPECT_EQ(store.AskToJoinClan(999, "cy", 2), R::kNoSuchClan);
  ClanMembership bob;
  ASSERT_TRUE(store.ClanOf("bob", bob));
  EXPECT_FALSE(bob.approved);
  EXPECT_EQ(bob.members, 1);
  // Only the manager approves, and only someone who asked.
  const struct {
    R (ServiceStore::*change)(std::int64_t, const std::string&, const std::string&);
    const char* by;
    const char* whom;
    R expected;
  } steps[] = {
      {&ServiceStore::ApproveClanMember, "bob", "bob", R::kNotManager},
      {&ServiceStore::ApproveClanMember, "eve", "bob", R::kNotManager},
      {&ServiceStore::ChangeClanManager, "ada", "bob", R::kNotMember},  // not approved yet
      {&ServiceStore::ApproveClanMember, "ada", "cy", R::kNotMember},
      {&ServiceStore::ApproveClanMember, "ada", "bob", R::kNone},
      {&ServiceStore::BanishClanMember, "ada", "ada", R::kNotMember},
      {&ServiceStore::ChangeClanManager, "ada", "eve", R::kNotMember},
      {&ServiceStore::ChangeClanManager, "ada", "bob", R::kNone},
      {&ServiceStore::BanishClanMember, "ada", "bob", R::kNotManager},
      {&ServiceStore::BanishClanMember, "bob", "ada", R::kNone},
  };
  for (const auto& step : steps)
    EXPECT_EQ((store.*step.change)(knights, step.by, step.whom), step.expected)
        << step.by << " on " << step.whom;
  ASSERT_TRUE(store.ClanOf("bob", bob));
  EXPECT_TRUE(bob.approved);
  EXPECT_EQ(bob.manager, "bob");
  EXPECT_EQ(bob.members, 1);
  EXPECT_FALSE(store.ClanOf("ada", bob));
  // A manager with members cannot walk away; the last one takes the clan along.
  EXPECT_EQ(store.AskToJoinClan(knights, "ada", 3), R::kNone);
  EXPECT_EQ(store.LeaveClan(knights, "bob"), R::kNotManager);
  EXPECT_EQ(store.LeaveClan(knights, "ada"), R::kNone);
  EXPECT_EQ(store.LeaveClan(knights, "bob"), R::kNone);
  EXPECT_FALSE(store.ClanOf("bob", bob));
  EXPECT_EQ(store.AskToJoinClan(knights, "cy", 4), R::kNoSuchClan);
}

TEST_F(QvserviceTest, TheClanLoginAnswersWithThePlayersClan) {
  {
    ServiceStore seed;
    std::string error;
    ASSERT_TRUE(seed.Open(folder_.string(), error)) << error;
    std::int64_t clan = 0;
    ASSERT_EQ(seed.CreateClan("ada", "Knights", "KN", 1700000000, clan), ClanRefusal::kNone);
    ASSERT_EQ(seed.AskToJoinClan(clan, "bob", 1700000001), ClanRefusal::kNone);
  }
  auto ada = Account("ada", "pw-ada-1");
  ASSERT_NE(ada, nullptr);
  auto login = [](const std::string& player) {
    PxList body;
    body.AddStdString("");
    body.AddStdString("");
    body.AddStdString(player);
    return body;
  };
  auto answer = ModuleRequest(*ada, "ada", 1896, login("ada"), "clanservice");
  ASSERT_NE(answer, nullptr);
  std::int32_t status = 0;
  ASSERT_TRUE(answer->GetInt(0, status) && status == kPxSuccess);
  const PxList* located = answer->GetList(1);
  const PxList* records = located ? located->GetList(1) : nullptr;
  const PxList* record = records ? records->GetList(0) : nullptr;
  ASSERT_NE(record, nullptr);
  std::int32_t id = 0, manager = 0, members = 0;
  std::string name, tag, founded;
  EXPECT_TRUE(record->GetInt(0, id) && id > 0);
  EXPECT_TRUE(record->GetInt(1, manager) && manager == 1);
  EXPECT_TRUE(record->GetInt(3, members) && members == 1) << "bob is not approved yet";
  EXPECT_TRUE(record->GetStdString(6, name) && name == "Knights");
  EXPECT_TRUE(record->GetStdString(7, tag) && tag == "KN");
  EXPECT_TRUE(record->GetStdString(8, founded) && founded == "1700000000");

  // Nobody logs in to the clan service under another player's name.
  answer = ModuleRequest(*ada, "ada", 1896, login("bob"), "clanservice");
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->GetInt(0, status) && status == kPxFail);

  // Through the library: joining the clan module logs in with 1896 and
  // keeps the clan id of the answer.
  ASSERT_TRUE(Account("bob", "pw-bob-1"));
  lobbyHeard.clear();
  ASSERT_TRUE(pxCreate());
  pxRouterSetCallback2(AccountLogin);
  ASSERT_TRUE(pxRouterConnect("127.0.0.1", host_->Router()));
  ASSERT_TRUE(pxRouterLogin("bob", "pw-bob-1", kGameKey, 1));
  ASSERT_TRUE(Heard("router 38"));
  ASSERT_TRUE(pxDataOpen("", 0, 0));
  ASSERT_TRUE(pxClient()->Modules().Locate(kPxClanModule));
  const auto until = Clock::now() + kPatience;
  while (pxClient()->Clan().ClanId() == 0 && Clock::now() < until) {
    pxDataPump(20, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(pxClient()->Clan().ClanId(), id);
  pxDestroy();
}

std::vector<std::string> remoteHeard;
void RemoteResult(std::uint32_t user, std::int32_t request, std::uint32_t result,
                  const PxRemoteItem*, int count) {
  remoteHeard.push_back(std::to_string(user) + " " + std::to_string(request) + " " +
                        std::to_string(result) + " " + std::to_string(count));
}

TEST_F(QvserviceTest, TheRemoteAlgorithmModuleIsJoinedAndRefusesCalls) {
  ASSERT_TRUE(Account("ada", "pw-ada-1"));
  lobbyHeard.clear();
  remoteHeard.clear();
  ASSERT_TRUE(pxCreate());
  pxRouterSetCallback2(AccountLogin);
  ASSERT_TRUE(pxRouterConnect("127.0.0.1", host_->Router()));
  ASSERT_TRUE(pxRouterLogin("ada", "pw-ada-1", kGameKey, 1));
  ASSERT_TRUE(Heard("router 38"));
  ASSERT_TRUE(pxDataOpen("", 0, 0));
  PxServiceModules& modules = pxClient()->Modules();
  ASSERT_TRUE(modules.Locate(kPxRemoteModule));
  auto until = Clock::now() + kPatience;
  while (modules.RemoteState() != 3 && Clock::now() < until) {
    pxDataPump(20, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(modules.RemoteState(), 3);
  // A call is answered, as a failure the caller hears with the host's error.
  PxList arguments;
  arguments.AddInt(1);
  const int tag =
      modules.Group()->SendModuleRequest(kPxRemoteModule, 0, 0, kPxRemoteCall, arguments);
  ASSERT_NE(tag, 0);
  modules.AddRemoteCall(tag, RemoteResult, 7, 1);
  until = Clock::now() + kPatience;
  while (remoteHeard.empty() && Clock::now() < until) {
    pxDataPump(20, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(remoteHeard,
            std::vector<std::string>{
                "7 1 " + std::to_string(kPxRemoteFailed + kHostNoSuchAlgorithm) + " 0"});
  EXPECT_EQ(modules.PendingRemoteCalls(), 0);
  pxDestroy();
}

// The next relay frame the connection receives (by datagram or stream),
// skipping list messages; none when the patience runs out.
std::unique_ptr<PxRelayMessage> NextRelay(RouterClient& client) {
  const auto until = Clock::now() + kPatience;
  while (Clock::now() < until) {
    if (!client.Connection().Poll()) return nullptr;
    while (auto message = client.Connection().NextMessage())
      if (message->Kind() == kPxRelayKind)
        return std::unique_ptr<PxRelayMessage>(static_cast<PxRelayMessage*>(message.release()));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return nullptr;
}

void SendRelay(RouterClient& client, std::uint8_t target, std::int16_t player,
               const std::vector<std::uint8_t>& payload, bool datagram) {
  PxRelayMessage relay(&client.Connection().Crypto(), player, target,
                       datagram ? kPxDatagramFlag : 0, payload.data(), payload.size());
  ASSERT_TRUE(client.Connection().Queue(relay));
  ASSERT_TRUE(client.Connection().Poll());
}

TEST_F(QvserviceTest, RelayReachesOnlyThePlayersWhoShareARoomWithTheSender) {
  // Ada and Bob share a room of the open folder, Carol is in the folder
  // only (until the end), Dan is logged in but not in the lobby. All have a
  // datagram path.
  const int flags = kPxWithStream | kPxWithDatagram;
  auto ada = Account("ada", "pw-ada-1", flags);
  auto bob = Account("bob", "pw-bob-1", flags);
  auto carol = Account("carol", "pw-carol-1", flags);
  auto dan = Account("dan", "pw-dan-1", flags);
  ASSERT_TRUE(ada && bob && carol && dan);
  RawLobbyMember adaLobby, bobLobby, carolLobby;
  ASSERT_TRUE(adaLobby.Enter(*ada, "ada", host_->Router()));
  ASSERT_TRUE(bobLobby.Enter(*bob, "bob", host_->Router()));
  ASSERT_TRUE(carolLobby.Enter(*carol, "carol", host_->Router()));
  PxList folder;
  folder.AddInt(kHostFolderOpen);
  folder.AddString("");
  folder.AddInt(0);
  for (RawLobbyMember* member : {&adaLobby, &bobLobby, &carolLobby}) {
    member->Request(23, folder);
    ASSERT_TRUE(member->Next(23, [](const PxList&) { return true; }));
  }
  PxList room;
  room.AddInt(kHostFolderOpen);
  room.AddString("Relay room");
  room.AddString("");
  for (int i = 0; i < 3; ++i)
    room.AddInt(0);
  room.AddBinary(nullptr, 0);
  room.AddString("");
  room.AddString("1.0");
  room.AddString("");
  room.AddBinary(nullptr, 0);
  adaLobby.Request(12, room);
  std::int32_t roomId = 0;
  ASSERT_TRUE(adaLobby.Next(12, [&](const PxList& f) { return f.GetInt(0, roomId); }));
  PxList join;
  join.AddInt(roomId);
  join.AddString("");
  join.AddInt(0);
  join.AddInt(0);
  join.AddString("1.0");
  for (RawLobbyMember* member : {&adaLobby, &bobLobby}) {
    member->Request(24, join);
    ASSERT_TRUE(member->Next(24, [](const PxList&) { return true; }));
  }
  // Each connection has its session number and has sent its probe.
  for (RouterClient* client : {ada.get(), bob.get(), carol.get(), dan.get()}) {
    const auto until = Clock::now() + kPatience;
    while ((client->Connection().SessionNumber() == 0 ||
            client->Connection().PendingDatagrams() > 0) &&
           Clock::now() < until) {
      ASSERT_TRUE(client->Connection().Poll());
      while (client->Connection().NextMessage()) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(client->Connection().SessionNumber(), 0u);
    ASSERT_EQ(client->Connection().PendingDatagrams(), 0);
  }

  // Datagrams. Nobody hears Dan (in no room), Carol naming a room she is
  // not in, nor Ada naming her folder (a relay reaches a room at most);
  // Ada's "others in my rooms" reaches Bob, as does her line to the room.
  // Each relay names its sender's id.
  SendRelay(*dan, 5, 0, {0xD0}, true);
  SendRelay(*carol, 2, static_cast<std::int16_t>(roomId), {0xC0}, true);
  SendRelay(*ada, 2, kHostFolderOpen, {0xF0}, true);
  SendRelay(*ada, 1, 0, {1, 1, 2, 3}, true);
  auto heard = NextRelay(*bob);
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->Payload(), (std::vector<std::uint8_t>{1, 1, 2, 3}));
  EXPECT_TRUE(heard->IsDatagram());
  EXPECT_EQ(heard->Target(), 1);
  const std::int16_t adaId = heard->PlayerId();
  EXPECT_NE(adaId, 0);
  SendRelay(*ada, 2, static_cast<std::int16_t>(roomId), {4}, true);
  heard = NextRelay(*bob);
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->Payload(), std::vector<std::uint8_t>{4});
  EXPECT_EQ(heard->PlayerId(), adaId);

  // The router stream. Bob's "all players" reaches Ada and himself; his
  // line to Ada's id reaches her, Dan's and Carol's do not (no shared
  // room). Theirs went in before Bob's first line to Ada, so a wrong
  // delivery would show before his second.
  SendRelay(*bob, 5, 0, {5}, false);
  heard = NextRelay(*bob);
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->Payload(), std::vector<std::uint8_t>{5});
  const std::int16_t bobId = heard->PlayerId();
  EXPECT_FALSE(heard->IsDatagram());
  SendRelay(*dan, 3, adaId, {0xDD}, false);
  SendRelay(*carol, 3, adaId, {0xCC}, false);
  SendRelay(*bob, 3, adaId, {3}, false);
  std::vector<std::unique_ptr<PxRelayMessage>> adaHeard;
  for (int i = 0; i < 2; ++i) {
    adaHeard.push_back(NextRelay(*ada));
    ASSERT_TRUE(adaHeard.back());
  }
  SendRelay(*bob, 3, adaId, {7}, false);
  adaHeard.push_back(NextRelay(*ada));
  ASSERT_TRUE(adaHeard.back());
  const std::uint8_t payloads[] = {5, 3, 7};
  const std::uint8_t targets[] = {5, 3, 3};
  for (std::size_t i = 0; i < adaHeard.size(); ++i) {
    EXPECT_EQ(adaHeard[i]->Payload(), std::vector<std::uint8_t>{payloads[i]}) << i;
    EXPECT_EQ(adaHeard[i]->Target(), targets[i]) << i;
    EXPECT_EQ(adaHeard[i]->PlayerId(), bobId) << i;
  }

  // Carol heard nothing so far: once in the room, her first relay is Ada's
  // next line to the others.
  carolLobby.Request(24, join);
  ASSERT_TRUE(carolLobby.Next(24, [](const PxList&) { return true; }));
  SendRelay(*ada, 1, 0, {8}, true);
  heard = NextRelay(*carol);
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->Payload(), std::vector<std::uint8_t>{8});
  EXPECT_EQ(heard->PlayerId(), adaId);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The network front in service mode against the host: its connection runs
// without the LAN library's network layer (the host is on loopback).
class LoopbackServiceConnection final : public CPXConnection {
 public:
  using CPXConnection::CPXConnection;

 protected:
  bool StartNetwork() override { return true; }
  void StopNetwork() override {}
};

class FrontObserver final : public INetMenuInterface {
 public:
  bool SetStatus(int code, int priority) override {
    log.push_back("status " + std::to_string(code) + " " + std::to_string(priority));
    return true;
  }
  void ServiceErrorText(int code, const char*, int) override {
    log.push_back("error " + std::to_string(code));
  }
  void ResetStatus() override {}
  void RequestRefresh(bool) override {}
  void OnTaskCompleted() override { log.push_back("task completed"); }
  void CloseDialogs(bool) override {}
  int TimeControlCategory(int, int, int) override { return 1; }
  void OnPlayersChanged(int event, std::intptr_t, std::intptr_t, const LobbyListChange&) override {
    log.push_back("event " + std::to_string(event));
  }
  void SendStateToSpectator(bool, std::uint16_t) override {}
  void ToggleLadderColour() override {}
  void BeginGame(int, int) override {}
  void OnConnectionEvent(int code, std::uint16_t, const char*) override {
    log.push_back("connection " + std::to_string(code));
  }
  void CopyProfileToUser() override { log.push_back("profile"); }
  bool StatusWindowOpen() override { return false; }
  void PostStartOnlineGame() override {}
  void SendChallenge(std::uint16_t) override {}
  void ShowInvitation(const CSessionInfo&, std::uint16_t) override {}
  void EnableSimulWindow() override {}
  bool SelectSessionRow(const CSessionInfo&, bool) override { return true; }
  void SetUpSession() override {}
  void UploadPlayerStats() override {}
  bool IsRefreshPending() override { return false; }
  std::uint8_t OnlineFlag() override { return 0; }
  void OnGameFinished() override {}
  void SendResumeGame(std::uint16_t, int) override {}
  void StoredNames(char*, int, char*, int) override {}
  void LoginAndSetUp() override {}
  void SearchUser(const char*) override {}
  const char* LanguageCode() override { return "en-US"; }

  bool Heard(const std::string& entry) const {
    return std::find(log.begin(), log.end(), entry) != log.end();
  }
  std::vector<std::string> log;
};

std::uint16_t FreeTcpPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

class ServiceFrontTest : public QvserviceTest {
 protected:
  bool WebHostListening() const {
    const auto until = Clock::now() + kPatience;
    while (Clock::now() < until) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(web_);
      const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(fd);
      if (up) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void SetUp() override {
    QvserviceTest::SetUp();
    // Again with the web host, which serves the configuration naming this
    // router and chat server.
    host_->Kill(SIGKILL);
    web_ = FreeTcpPort();
    const fs::path ini = folder_ / "served-PX.ini";
    ASSERT_TRUE(
        host_->Start({"--web", "127.0.0.1:" + std::to_string(web_), "--web-px-ini", ini.string()}));
    std::ofstream(ini) << "[Servers]\nRouterIP0=127.0.0.1\nRouterPort0=" << host_->Router()
                       << "\nIRCIP0=127.0.0.1\nIRCPort0=" << host_->Chat() << "\n";
    // The web host starts after the router has written its ports.
    ASSERT_TRUE(WebHostListening());
    fs::create_directories(folder_ / "client");
    front_ = std::make_unique<CNetworkInterface>(
        [this](int mode) -> std::unique_ptr<CNetworkConnection> {
          if (mode != kModeService) return nullptr;
          ServiceIdentity identity;
          identity.gameKey = kGameKey;
          auto connection = std::make_unique<LoopbackServiceConnection>(*front_, identity);
          ServiceConfigInputs inputs;
          inputs.builtInAddress =
              "http://127.0.0.1:" + std::to_string(web_) + "/pxinit.php?user=%s&dp=%s";
          inputs.folder = (folder_ / "client").string();
          connection->SetConfigInputs(inputs);
          return connection;
        },
        CNetworkInterface::GameClientFactory{
            [this]() -> IGameClient* {
              return clients_.emplace_back(new testing_front::FakeGameClient).get();
            },
            [](IGameClient*) {}});
    front_->SetMode(kModeService);
    front_->SetObserver(&observer_);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& entry : observer_.log)
        std::fprintf(stderr, "heard: %s\n", entry.c_str());
    front_.reset();
    pxDestroy();
    QvserviceTest::TearDown();
  }

  CPXConnection* Connection() { return static_cast<CPXConnection*>(front_->Connection()); }

  // Opens the connection as the user.
  void Open(const char* name, const char* password) {
    front_->Command(1);
    ASSERT_NE(Connection(), nullptr);
    ASSERT_EQ(Connection()->LastResult(), kCommandDone);
    front_->SetOwnUserName(name);
    Connection()->SetLoginPassword(password);
  }

  // Runs the online loop until the pending command ends; its status.
  int Run(int command) {
    front_->Command(command);
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (front_->PendingCommand() != 0 && Clock::now() < until) {
      front_->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return front_->PendingCommand() == 0 ? front_->LastCommandStatus() : -1;
  }

  // Runs the online loop until the check holds.
  bool RunUntil(const std::function<bool()>& check) {
    const auto until = Clock::now() + kPatience;
    while (!check() && Clock::now() < until) {
      front_->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return check();
  }

  std::uint16_t web_ = 0;
  FrontObserver observer_;
  std::vector<std::unique_ptr<testing_front::FakeGameClient>> clients_;
  std::unique_ptr<CNetworkInterface> front_;
};

TEST_F(ServiceFrontTest, ANewAccountLogsInLandsInAFolderAndSeesPlayersAndRooms) {
  // Bob waits in the open folder.
  auto bobSession = Account("bob", "pw-bob-1");
  ASSERT_TRUE(bobSession);
  RawLobbyMember bob;
  ASSERT_TRUE(bob.Enter(*bobSession, "bob", host_->Router()));
  PxList joinFolder;
  joinFolder.AddInt(kHostFolderOpen);
  joinFolder.AddString("");
  joinFolder.AddInt(0);
  bob.Request(23, joinFolder);
  ASSERT_TRUE(bob.Next(23, [](const PxList&) { return true; }));

  // Ada makes her account through the front: the router link is dropped after.
  Open("ada", "pw-ada-1");
  Connection()->SetAccount({"Ada", "King", "ada@example.org", "United Kingdom (GB)"}, true);
  ASSERT_EQ(Run(32), kCommandDone);
  EXPECT_TRUE(observer_.Heard("status 78 4"));
  EXPECT_EQ(Connection()->State(), kConnectionOpen);
  ASSERT_NE(Connection()->Account(), nullptr);
  EXPECT_EQ(Connection()->Account()->country, "GB");
  EXPECT_EQ(Connection()->Servers().routerCount, 1);

  // Then she logs in and the automatic choice takes the open folder; the
  // folder's data follows the join, and the front keeps it at hand.
  EXPECT_FALSE(front_->RefreshLobbyInfo());
  Connection()->SetLoginPassword("pw-ada-1");
  ASSERT_EQ(Run(2), kCommandDone);
  EXPECT_EQ(Connection()->State(), kConnectionLobby);
  EXPECT_EQ(Connection()->GroupId(), kHostFolderOpen);
  EXPECT_EQ(Connection()->Folders().size(), 3u);
  EXPECT_TRUE(RunUntil([&] { return front_->RefreshLobbyInfo(); }));
  // Outside service mode there is no lobby data to show.
  front_->SetMode(kModeLan);
  EXPECT_FALSE(front_->RefreshLobbyInfo());
  front_->SetMode(kModeService);
  EXPECT_TRUE(bob.Next(50, Names(kHostFolderOpen, "ada")));
  ASSERT_TRUE(RunUntil([&] {
    return Connection()->players.FindIdByName("bob") != 0xFFFF &&
           Connection()->players.FindIdByName("ada") != 0xFFFF;
  }));
  EXPECT_EQ(front_->GetOwnPlayerId(), Connection()->players.FindIdByName("ada"));
  // Her account and the engines came with the folder.
  EXPECT_TRUE(RunUntil([&] { return Connection()->Account() != nullptr; }));
  EXPECT_TRUE(RunUntil([&] { return Connection()->Friends().State() == 2; }));

  // She opens a room: it is listed for her and announced to Bob.
  front_->CreateGameSession(2, 0, false, 0, 1, 300, 5, 0, -1, 0, 0, 0, 18900);
  ASSERT_EQ(Run(6), kCommandDone);
  EXPECT_EQ(Connection()->State(), 5);
  EXPECT_NE(Connection()->RoomId(), -1);
  EXPECT_TRUE(RunUntil([&] { return Connection()->sessions.Count() == 1; }));
  EXPECT_TRUE(bob.Next(54, [&](const PxList& record) {
    std::int32_t id = 0;
    return record.GetInt(2, id) && id == Connection()->RoomId();
  }));
}

TEST_F(ServiceFrontTest, AJoinerFollowsTheMatchStartToTheHostsGameServer) {
  // Bob hosts a room in the open folder; Ada logs in and sees it.
  auto bobSession = Account("bob", "pw-bob-1");
  ASSERT_TRUE(bobSession);
  RawLobbyMember bob;
  ASSERT_TRUE(bob.Enter(*bobSession, "bob", host_->Router()));
  PxList joinFolder;
  joinFolder.AddInt(kHostFolderOpen);
  joinFolder.AddString("");
  joinFolder.AddInt(0);
  bob.Request(23, joinFolder);
  ASSERT_TRUE(bob.Next(23, [](const PxList&) { return true; }));
  CSessionInfo info;
  info.uid = 77;
  std::uint8_t text[kSessionTextSize] = {};
  ASSERT_TRUE(info.Serialize(text));
  const int listedLength = static_cast<int>(std::strlen(reinterpret_cast<char*>(text))) + 1;
  PxList room;
  room.AddInt(kHostFolderOpen);
  room.AddString("Bob's game");
  room.AddString("chess");
  for (int i = 0; i < 3; ++i)
    room.AddInt(0);
  room.AddBinary(text, static_cast<std::size_t>(listedLength));
  room.AddString("");
  room.AddString(kServiceVersion);
  room.AddString("");
  room.AddBinary(nullptr, 0);
  bob.Request(12, room);
  std::int32_t roomId = 0;
  ASSERT_TRUE(bob.Next(12, [&](const PxList& f) { return f.GetInt(0, roomId); }));
  PxList joinRoom;
  joinRoom.AddInt(roomId);
  joinRoom.AddString("");
  joinRoom.AddInt(0);
  joinRoom.AddInt(0);
  joinRoom.AddString(kServiceVersion);
  bob.Request(24, joinRoom);
  ASSERT_TRUE(bob.Next(24, [](const PxList&) { return true; }));

  ASSERT_TRUE(Account("ada", "pw-ada-1"));
  Open("ada", "pw-ada-1");
  ASSERT_EQ(Run(2), kCommandDone);
  ASSERT_TRUE(RunUntil([&] { return Connection()->sessions.FindSession(roomId) != nullptr; }));

  // She joins: the room takes her, but the join waits for the match.
  front_->SetJoinSessionId(roomId);
  front_->Command(7);
  ASSERT_TRUE(RunUntil([&] { return observer_.Heard("status 65 5"); }));
  EXPECT_EQ(front_->PendingCommand(), 7);
  EXPECT_EQ(Connection()->RoomId(), roomId);

  // Bob starts before his game server is up: the members hear the match
  // number but no start yet, so Ada goes nowhere.
  PxList start;
  start.AddInt(roomId);
  bob.Request(15, start);
  ASSERT_TRUE(bob.Next(62, [](const PxList&) { return true; }));
  const auto settle = Clock::now() + std::chrono::milliseconds(300);
  while (Clock::now() < settle) {
    front_->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(front_->PendingCommand(), 7);
  EXPECT_TRUE(clients_.empty());

  // His server registered, he hands the session's data over: the start
  // reaches Ada, who connects to his game server at the address the service
  // saw him at and the port his session names, presenting its uid.
  info.port = 23456;
  ASSERT_TRUE(info.Serialize(text));
  PxList data;
  data.AddInt(roomId);
  data.AddBinary(text, std::strlen(reinterpret_cast<char*>(text)) + 1);
  data.AddInt(18900);
  data.AddString("192.168.7.9");
  bob.Request(33, data);
  ASSERT_TRUE(RunUntil([&] { return !clients_.empty() && clients_[0]->Called("ConnectEx"); }));
  EXPECT_EQ(clients_[0]->lastServer, "127.0.0.1");
  EXPECT_EQ(clients_[0]->lastServerPort, 23456);
  EXPECT_EQ(clients_[0]->lastUserValue, 77u);
  EXPECT_EQ(front_->PendingCommand(), 11);
  EXPECT_EQ(front_->ActiveSession().info.port, 23456);
  EXPECT_STREQ(front_->ActiveSession().params.address2, "192.168.7.9");
}

// Modify User Info's two network commands: the account's details fetched
// (30), and a change sent (31) only when something changed, a new password
// alone being a change; the service then takes the new password.
TEST_F(ServiceFrontTest, TheAccountIsFetchedAndAChangedPasswordIsSent) {
  ASSERT_TRUE(Account("ada", "pw-ada-1"));
  Open("ada", "pw-ada-1");
  ASSERT_EQ(Run(2), kCommandDone);
  ASSERT_EQ(Run(30), kCommandDone);
  ASSERT_NE(Connection()->Account(), nullptr);
  EXPECT_EQ(Connection()->Account()->email, "ada@example.org");
  EXPECT_EQ(Connection()->Account()->country, "Leeds");

  // The same details and no new password: nothing to send.
  const ServiceAccount same = *Connection()->Account();
  Connection()->SetAccount(same, true);
  front_->Command(31);
  EXPECT_EQ(front_->PendingCommand(), 0);
  EXPECT_EQ(front_->LastCommandStatus(), kCommandDone);

  Connection()->SetAccount(same, true);
  Connection()->SetNewPassword("pw-ada-2");
  front_->Command(31);
  EXPECT_EQ(front_->PendingCommand(), 31) << "a new password alone is a change";
  ASSERT_TRUE(RunUntil([&] { return front_->PendingCommand() == 0; }));
  ASSERT_EQ(front_->LastCommandStatus(), kCommandDone);

  // The password went with that change: the next change without one keeps it.
  ServiceAccount moved = same;
  moved.email = "ada@example.net";
  Connection()->SetAccount(moved, true);
  ASSERT_EQ(Run(31), kCommandDone);
  EXPECT_EQ(Connection()->Account()->email, "ada@example.net");

  // (A log-in of hers elsewhere takes her session over: checked last.)
  RouterClient again;
  ASSERT_TRUE(again.Open(host_->Router()));
  std::uint32_t error = 0;
  EXPECT_EQ(again.Request(kPxLogin, Login("ada", "pw-ada-1"), &error), kPxFail);
  EXPECT_EQ(again.Request(kPxLogin, Login("ada", "pw-ada-2")), kPxSuccess);
}

// The names typed for a new account go to the service with it and come back
// with the account's details on a later log-in, where Modify User Info reads
// them; a changed name alone is a change worth sending, and it lasts.
TEST_F(ServiceFrontTest, ANewAccountsNamesAreStoredAndComeBackWithItsDetails) {
  Open("ada", "pw-ada-1");
  Connection()->SetAccount({"Ada", "King", "ada@example.org", "United Kingdom (GB)"}, true);
  ASSERT_EQ(Run(32), kCommandDone);

  // A fresh connection knows nothing but what the service sends.
  const auto logInAgain = [&] {
    front_->Command(21);
    Open("ada", "pw-ada-1");
    ASSERT_EQ(Connection()->Account(), nullptr);
    ASSERT_EQ(Run(2), kCommandDone);
    ASSERT_EQ(Run(30), kCommandDone);
    ASSERT_NE(Connection()->Account(), nullptr);
  };
  ASSERT_NO_FATAL_FAILURE(logInAgain());
  const ServiceAccount stored = *Connection()->Account();
  EXPECT_EQ(stored, (ServiceAccount{"Ada", "King", "ada@example.org", "GB"}));

  ServiceAccount renamed = stored;
  renamed.lastName = "Lovelace";
  Connection()->SetAccount(renamed, true);
  front_->Command(31);
  EXPECT_EQ(front_->PendingCommand(), 31) << "a new last name alone is a change";
  ASSERT_TRUE(RunUntil([&] { return front_->PendingCommand() == 0; }));
  ASSERT_EQ(front_->LastCommandStatus(), kCommandDone);
  ASSERT_NO_FATAL_FAILURE(logInAgain());
  EXPECT_EQ(*Connection()->Account(), renamed);

  // A name the account dialog would refuse is refused by the service too,
  // and the stored one stays.
  ServiceAccount marked = renamed;
  marked.firstName = "<Ada>";
  Connection()->SetAccount(marked, true);
  EXPECT_EQ(Run(31), kCommandFailed);
  ASSERT_NO_FATAL_FAILURE(logInAgain());
  EXPECT_EQ(Connection()->Account()->firstName, "Ada");
}

TEST_F(ServiceFrontTest, AWrongPasswordStopsTheLoginWithItsStatus) {
  ASSERT_TRUE(Account("ada", "pw-ada-1"));
  Open("ada", "not-her-password");
  EXPECT_EQ(Run(2), kCommandFailed);
  EXPECT_TRUE(observer_.Heard("status 48 10"));
  EXPECT_EQ(Connection()->State(), kConnectionOpen);

  // The service gone: the configuration kept from before names a router
  // that does not answer; without that file there is no configuration.
  host_->Kill(SIGKILL);
  Open("ada", "pw-ada-1");
  EXPECT_EQ(Run(2), kCommandFailed);
  EXPECT_TRUE(observer_.Heard("status 46 10"));
  fs::remove(folder_ / "client" / kPxIniName);
  Open("ada", "pw-ada-1");
  EXPECT_EQ(Run(2), kCommandFailed);
  EXPECT_TRUE(observer_.Heard("status 47 10"));
}

TEST_F(ServiceFrontTest, ChangingLobbyLeavesTheOldFolderAndJoinsTheChosenOne) {
  // Bob waits in the rated folder, Cleo in the open one.
  auto bobSession = Account("bob", "pw-bob-1");
  auto cleoSession = Account("cleo", "pw-cleo-1");
  ASSERT_TRUE(bobSession && cleoSession);
  RawLobbyMember bob, cleo;
  ASSERT_TRUE(bob.Enter(*bobSession, "bob", host_->Router()));
  ASSERT_TRUE(cleo.Enter(*cleoSession, "cleo", host_->Router()));
  const auto join = [](RawLobbyMember& member, std::int32_t folder) {
    PxList request;
    request.AddInt(folder);
    request.AddString("");
    request.AddInt(0);
    member.Request(23, request);
    return member.Next(23, [](const PxList&) { return true; });
  };
  ASSERT_TRUE(join(bob, kHostFolderRated));
  ASSERT_TRUE(join(cleo, kHostFolderOpen));

  ASSERT_TRUE(Account("ada", "pw-ada-1"));
  Open("ada", "pw-ada-1");
  ASSERT_EQ(Run(2), kCommandDone);
  ASSERT_EQ(front_->GetCurrentLobbyGroup(), kHostFolderOpen);
  EXPECT_EQ(front_->InTournamentArea(), 0);
  ASSERT_TRUE(RunUntil([&] { return Connection()->players.FindIdByName("cleo") != 0xFFFF; }));

  // Both folders are listed; a fresh listing brings their counts, the
  // current folder's included.
  const auto members = [&](std::int32_t id) {
    for (const ServiceFolder& folder : front_->Lobbies())
      if (folder.groupId == id) return folder.members;
    return -1;
  };
  front_->RefreshLobbyFolders();
  EXPECT_TRUE(RunUntil([&] { return members(kHostFolderOpen) == 2; }));
  EXPECT_TRUE(RunUntil([&] { return members(kHostFolderRated) == 1; }));
  std::vector<std::string> names;
  for (const ServiceFolder& folder : front_->Lobbies())
    names.push_back(folder.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Open play", "Rated play", "Tournament area"}));

  // The move: the chosen folder is joined once, the old one's players go,
  // the new one's come, and both folders' members hear it.
  observer_.log.clear();
  front_->SetLobbyToJoin(kHostFolderRated);
  ASSERT_EQ(Run(19), kCommandDone);
  EXPECT_TRUE(observer_.Heard("status 59 7"));
  EXPECT_EQ(front_->GetCurrentLobbyGroup(), kHostFolderRated);
  EXPECT_EQ(front_->LobbyToJoin(), -1);
  EXPECT_TRUE(cleo.Next(51, Names(kHostFolderOpen, "ada")));
  EXPECT_TRUE(bob.Next(50, Names(kHostFolderRated, "ada")));
  EXPECT_TRUE(RunUntil([&] {
    return Connection()->players.FindIdByName("bob") != 0xFFFF &&
           Connection()->players.FindIdByName("cleo") == 0xFFFF &&
           front_->GetOwnPlayerId() == Connection()->players.FindIdByName("ada");
  }));
  front_->RefreshLobbyFolders();
  EXPECT_TRUE(RunUntil([&] { return members(kHostFolderOpen) == 1; }));
  EXPECT_TRUE(RunUntil([&] { return members(kHostFolderRated) == 2; }));

  // A folder the service does not list is refused: the move fails and
  // says so, it does not leave the player in no folder while claiming one.
  observer_.log.clear();
  front_->SetLobbyToJoin(99);
  EXPECT_EQ(Run(19), kCommandFailed);
}

// The tournament area is a folder of its own: the client knows it by the
// tournament game identifier in its description, enters it by the id the
// front chooses for the area, makes its rooms there under that identifier,
// and goes back to an ordinary folder the same way.
TEST_F(ServiceFrontTest, TheTournamentAreaIsEnteredAndLeftAsAFolderOfItsOwn) {
  auto bobSession = Account("bob", "pw-bob-1");
  ASSERT_TRUE(bobSession);
  RawLobbyMember bob;
  ASSERT_TRUE(bob.Enter(*bobSession, "bob", host_->Router()));
  PxList joinArea;
  joinArea.AddInt(kHostFolderTournament);
  joinArea.AddString("");
  joinArea.AddInt(0);
  bob.Request(23, joinArea);
  ASSERT_TRUE(bob.Next(23, [](const PxList&) { return true; }));

  ASSERT_TRUE(Account("ada", "pw-ada-1"));
  Open("ada", "pw-ada-1");
  ASSERT_EQ(Run(2), kCommandDone);
  // The log-in takes an ordinary folder; the area's is listed beside it.
  ASSERT_EQ(front_->GetCurrentLobbyGroup(), kHostFolderOpen);
  EXPECT_EQ(front_->InTournamentArea(), 0);
  std::vector<std::pair<std::string, int>> kinds;
  for (const ServiceFolder& folder : front_->Lobbies())
    kinds.emplace_back(folder.name, folder.kind);
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, int>>{
                       {"Open play", 0}, {"Rated play", 0}, {"Tournament area", 1}}));
  EXPECT_EQ(front_->TournamentOrLobbyId(true), kHostFolderTournament);

  front_->SetLobbyToJoin(front_->TournamentOrLobbyId(true));
  ASSERT_EQ(Run(19), kCommandDone);
  EXPECT_EQ(front_->GetCurrentLobbyGroup(), kHostFolderTournament);
  EXPECT_EQ(front_->InTournamentArea(), 1);
  EXPECT_TRUE(bob.Next(50, Names(kHostFolderTournament, "ada")));
  EXPECT_TRUE(RunUntil([&] { return Connection()->players.FindIdByName("bob") != 0xFFFF; }));

  // A room made in the area is announced under the tournament identifier.
  front_->CreateGameSession(2, 0, false, 0, 1, 300, 5, 0, -1, 0, 0, 0, 18900);
  ASSERT_EQ(Run(6), kCommandDone);
  EXPECT_TRUE(bob.Next(54, [&](const PxList& record) {
    std::int32_t id = 0;
    std::string identifier;
    return record.GetInt(2, id) && id == Connection()->RoomId() &&
           record.GetStdString(8, identifier) && identifier == kHostTournamentGameId;
  }));
  ASSERT_EQ(Run(18), kCommandDone);

  // Back: the ordinary folder the front chooses, out of the area.
  const std::int32_t back = front_->TournamentOrLobbyId(false);
  EXPECT_EQ(back, kHostFolderOpen);
  front_->SetLobbyToJoin(back);
  ASSERT_EQ(Run(19), kCommandDone);
  EXPECT_EQ(front_->GetCurrentLobbyGroup(), kHostFolderOpen);
  EXPECT_EQ(front_->InTournamentArea(), 0);
  EXPECT_TRUE(bob.Next(51, Names(kHostFolderTournament, "ada")));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(ServiceFrontTest, ASettingThatGivesNoCompleteListFallsBackToTheBuiltInAddress) {
  ServiceConfigInputs inputs;
  inputs.builtInAddress = "http://127.0.0.1:" + std::to_string(web_) + "/pxinit.php?user=%s&dp=%s";
  inputs.connectUrl = "http://127.0.0.1:" + std::to_string(FreeTcpPort()) + "/pxinit.php";
  inputs.nickname = "a&b";
  inputs.gameIdentifier = "chess";
  inputs.folder = (folder_ / "client").string();
  ServiceServers servers;
  std::string error;
  ASSERT_TRUE(ReadServiceConfiguration(inputs, true, servers, &error)) << error;
  EXPECT_EQ(servers.routerCount, 1);
  EXPECT_EQ(servers.chatCount, 1);
  EXPECT_EQ(servers.natCount, 0);
  EXPECT_STREQ(servers.routers[0].address, "127.0.0.1");
  EXPECT_EQ(servers.routers[0].port, host_->Router());
  // A list that has routers is kept as it is.
  servers.routers[0].port = 1;
  EXPECT_TRUE(ReadServiceConfiguration(inputs, true, servers));
  EXPECT_EQ(servers.routers[0].port, 1);
}

// The web side of the community windows against the running service: two
// players' web clients, an offline message left for a player who has not
// logged in and read after his log-in, and the players directory of 35
// seeded players paged and searched through the online list cache.
class CommunityWebTest : public QvserviceTest {
 protected:
  void SetUp() override {
    QvserviceTest::SetUp();
    host_->Kill(SIGKILL);
    {
      ServiceStore seed;
      std::string error;
      ASSERT_TRUE(seed.Open(folder_.string(), error)) << error;
      bool taken = false;
      for (int i = 0; i < 35; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "seed%02d", i);
        ASSERT_TRUE(seed.CreateAccount(name, "x", {}, taken));
      }
      ASSERT_TRUE(seed.CreateAccount("ann", "annPass1", {}, taken));
      ASSERT_TRUE(seed.CreateAccount("bob", "bobPass1", {}, taken));
    }
    web_ = FreeTcpPort();
    ASSERT_TRUE(host_->Start({"--web", "127.0.0.1:" + std::to_string(web_)}));
  }

  std::unique_ptr<WebClient> LoggedIn(const std::string& name, const std::string& password) {
    auto client = std::make_unique<WebClient>();
    WebClientHooks hooks;
    hooks.connectionState = [] { return 5; };
    client->SetHooks(hooks);
    EXPECT_TRUE(client->SetHost("http://127.0.0.1:" + std::to_string(web_)));
    // The web host may still be binding after the router wrote its ports.
    for (int i = 0; i < 100; ++i) {
      if (Ask(*client, [&](auto cb) { client->Login(name, password, cb); }) == "1") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(client->HasSessionToken());
    return client;
  }
  static std::string Ask(WebClient& client, const std::function<void(WebClient::Callback)>& send) {
    std::string answer = "nothing";
    bool heard = false;
    send([&](int, const std::string& text) {
      answer = text;
      heard = true;
    });
    const auto until = Clock::now() + kPatience;
    while (!heard && Clock::now() < until) {
      client.PollRequests();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return answer;
  }

  std::uint16_t web_ = 0;
};

TEST_F(CommunityWebTest, AnOfflineMessageWaitsForItsAddresseesLogin) {
  auto ann = LoggedIn("ann", "annPass1");
  EXPECT_EQ(
      ReadSendMessageReply(Ask(
          *ann, [&](auto cb) { ann->SendMessage("ann", "bob", "Rematch tomorrow? # 8pm", cb); })),
      SendMessageResult::kSent);
  EXPECT_EQ(Ask(*ann, [&](auto cb) { ann->GetMessages("bob", cb); }), "-1");

  auto bob = LoggedIn("bob", "bobPass1");
  const auto inbox =
      ReadOfflineMessagesReply(Ask(*bob, [&](auto cb) { bob->GetMessages("bob", cb); }));
  ASSERT_TRUE(inbox && inbox->complete);
  ASSERT_EQ(inbox->messages.size(), 1u);
  EXPECT_EQ(inbox->messages[0].from, "ann");
  EXPECT_EQ(inbox->messages[0].text, "Rematch tomorrow? # 8pm");
  EXPECT_TRUE(inbox->messages[0].unread);
}

TEST_F(CommunityWebTest, AllPlayersPagesThroughTheDirectoryAndFindsOneBySearch) {
  auto ann = LoggedIn("ann", "annPass1");
  OnlineListCache cache;
  std::vector<int> codes;
  ListCacheHooks hooks;
  hooks.notify = [&codes](int, int code) { codes.push_back(code); };
  cache.SetHooks(hooks);
  cache.OnPlayersPageCountReply(
      1, Ask(*ann, [&](auto cb) { ann->GetNumPages("players", "ann", 10, cb); }));
  ASSERT_EQ(cache.PageCountOf("players"), 4);  // 35 seeded, ann and bob
  std::vector<std::string> names;
  for (int page = 1; page <= cache.PageCountOf("players"); ++page) {
    cache.OnPlayersReply(2, Ask(*ann, [&](auto cb) { ann->GetPlayers(page, 10, cb); }));
    for (const WebPlayerEntry& entry : cache.players()) {
      names.push_back(entry.name);
      EXPECT_EQ(entry.rating, 1200u);
      EXPECT_GT(entry.webId, 0);
    }
  }
  ASSERT_EQ(names.size(), 37u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 37u);

  cache.OnPlayersReply(3, Ask(*ann, [&](auto cb) { ann->SearchUser("SEED17", cb); }));
  ASSERT_EQ(cache.players().size(), 1u);
  EXPECT_EQ(cache.players()[0].name, "seed17");
  const PlayerProfileReply profile = ReadPlayerProfileReply(
      Ask(*ann, [&](auto cb) { ann->GetPlayerProfile(cache.players()[0].webId, cb); }));
  ASSERT_EQ(profile.kind, PlayerProfileReply::Kind::kProfile);
  EXPECT_EQ(profile.profile.name, "seed17");
  EXPECT_EQ(codes, (std::vector<int>{176, 160, 160, 160, 160, 160}));
}

}  // namespace
}  // namespace qv

// A correspondence game between two clients (a web client each, with its
// own outbox file) through a qvservice process that is killed and started
// again between the moves; one client is killed while its submit is on its
// way and sends it again from its outbox when it comes back. The game ends
// with the same PGN on the host and on both clients.
namespace qv {
namespace {

class CCLabClient {
 public:
  CCLabClient(std::string name, const fs::path& folder, std::uint16_t port)
      : name_(std::move(name)), outbox_((folder / (name_ + "_ccoutbox.txt")).string()) {
    EXPECT_TRUE(outbox_.Load());
    WebClientHooks hooks;
    hooks.connectionState = [] { return 5; };
    web_.SetHooks(hooks);
    EXPECT_TRUE(web_.SetHost("http://127.0.0.1:" + std::to_string(port)));
    // The web host comes up after the ports file: asked until it answers.
    std::string answer;
    const auto until = Clock::now() + kPatience;
    while (answer != "1" && Clock::now() < until) {
      answer = Ask([&](auto cb) { web_.Login(name_, name_ + "Pass1", cb); });
      if (answer != "1") std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(answer, "1");
  }
  std::string Ask(const std::function<void(WebClient::Callback)>& send) {
    std::string answer = "nothing";
    bool heard = false;
    send([&](int, const std::string& text) {
      answer = text;
      heard = true;
    });
    const auto until = Clock::now() + kPatience;
    while (!heard && Clock::now() < until) {
      web_.PollRequests();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return answer;
  }
  // Puts the move in the outbox and sends it, without waiting for the answer.
  void Submit(int gid, int ply, const std::string& move) {
    CCOutboxEntry entry;
    entry.gameId = gid;
    entry.ply = ply;
    entry.move = move;
    ASSERT_TRUE(outbox_.Add(entry));
    SendDue();
  }
  // Sends the outbox until the host has answered everything in it.
  void Drain() {
    const auto until = Clock::now() + kPatience;
    while (!outbox_.Entries().empty() && Clock::now() < until) {
      SendDue();
      web_.PollRequests();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(outbox_.Entries().empty());
  }
  std::string Pgn(int gid, int opponentColour, const std::string& opponent) {
    const std::string answer = Ask([&](auto cb) { web_.GetMovesString(gid, cb); });
    const auto fields = SplitWebFields(answer);
    const CCGamePgn pgn = BuildCCGamePgn({name_, opponent, opponentColour},
                                         SplitCCMoves(fields.empty() ? "" : fields[0]));
    EXPECT_TRUE(pgn.complete) << pgn.message;
    return pgn.pgn;
  }
  WebClient& Web() { return web_; }
  std::vector<int> refusals;

 private:
  void SendDue() {
    const CCOutboxEntry* due = outbox_.Due(NowMs());
    if (due == nullptr) return;
    web_.SendRequest(kCCSubmitScript, CCOutboxQuery(*due, name_),
                     [this](int, const std::string& text) {
                       const int code = std::atoi(text.c_str());
                       if (outbox_.OnAnswer(code, NowMs()) == CCOutbox::Answer::kRefused)
                         refusals.push_back(code);
                     });
    outbox_.MarkSent(NowMs());
  }
  static std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::string name_;
  CCOutbox outbox_;
  WebClient web_;
};

TEST(CorrespondenceLab, AGameSurvivesRestartsOfTheHostAndOfBothClientsWithOnePgn) {
  const fs::path folder = fs::temp_directory_path() / ("qv_cc_lab_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    ServiceStore accounts;
    std::string error;
    ASSERT_TRUE(accounts.Open(folder.string(), error)) << error;
    bool taken = false;
    for (const char* name : {"alice", "bob"})
      ASSERT_TRUE(accounts.CreateAccount(name, std::string(name) + "Pass1", {}, taken));
  }
  const std::uint16_t port = FreeTcpPort();
  const std::vector<std::string> web = {"--web", "127.0.0.1:" + std::to_string(port)};
  auto host = std::make_unique<HostProcess>(folder);
  ASSERT_TRUE(host->Start(web));
  auto alice = std::make_unique<CCLabClient>("alice", folder, port);
  auto bob = std::make_unique<CCLabClient>("bob", folder, port);
  const auto made = SplitWebFields(alice->Ask(
      [&](auto cb) { alice->Web().AddCorrespondenceGame("alice", 0, 1, 3, 7, 0, 3000, cb); }));
  ASSERT_EQ(made.size(), 3u);
  const auto joined = SplitWebFields(
      bob->Ask([&](auto cb) { bob->Web().JoinGame("bob", std::stoi(made[2]), cb); }));
  ASSERT_EQ(joined.size(), 2u);
  const int gid = std::stoi(joined[1]);

  const char* moves[] = {"f2-f3", "e7-e5", "g2-g4", "Qd8-h4"};
  for (int ply = 0; ply < 4; ++ply) {
    std::unique_ptr<CCLabClient>& mover = ply % 2 == 0 ? alice : bob;
    const std::string name = ply % 2 == 0 ? "alice" : "bob";
    mover->Submit(gid, ply, moves[ply]);
    if (ply == 2) {
      // Killed with the submit on its way: it comes back and sends it again.
      mover.reset();
      mover = std::make_unique<CCLabClient>(name, folder, port);
    }
    mover->Drain();
    // The host goes down hard and comes back; the clients log in again.
    host->Kill(SIGKILL);
    ASSERT_TRUE(host->Start(web));
    alice = std::make_unique<CCLabClient>("alice", folder, port);
    bob = std::make_unique<CCLabClient>("bob", folder, port);
  }
  EXPECT_TRUE(alice->refusals.empty());
  EXPECT_TRUE(bob->refusals.empty());

  // Each move landed once, and the host decided the mate.
  const std::string hostMoves =
      SplitWebFields(alice->Ask([&](auto cb) { alice->Web().GetMovesString(gid, cb); }))[0];
  EXPECT_EQ(hostMoves, "f2-f3;e7-e5;g2-g4;Qd8-h4#");
  const auto list = SplitWebFields(bob->Ask(
      [&](auto cb) { bob->Web().GetCcGames(1, 10, "bob", "correspondancegames.id", "asc", cb); }));
  ASSERT_GE(list.size(), 22u);
  EXPECT_EQ(list[11], "2");  // White was mated

  const std::string hostPgn = BuildCCGamePgn({"alice", "bob", 32}, SplitCCMoves(hostMoves)).pgn;
  EXPECT_EQ(alice->Pgn(gid, 32, "bob"), hostPgn);
  EXPECT_EQ(bob->Pgn(gid, 16, "alice"), hostPgn);
  EXPECT_NE(hostPgn.find(" 1. f3 e5 2. g4 Qh4"), std::string::npos) << hostPgn;
  alice.reset();
  bob.reset();
  host.reset();
  fs::remove_all(folder);
}

// A ladder game between two clients through a qvservice process: each player
// reports the result, the host going down hard between the two reports; the
// game is booked once, when the second report agrees, and the host's ranking
// moves.
TEST(LadderLab, AGameReportedByBothPlayersMovesTheRankingOnTheHost) {
  const fs::path folder = fs::temp_directory_path() / ("qv_ladder_lab_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    ServiceStore accounts;
    std::string error;
    ASSERT_TRUE(accounts.Open(folder.string(), error)) << error;
    bool taken = false;
    for (const char* name : {"alice", "bob"})
      ASSERT_TRUE(accounts.CreateAccount(name, std::string(name) + "Pass1", {}, taken));
  }
  const std::uint16_t port = FreeTcpPort();
  const std::vector<std::string> web = {"--web", "127.0.0.1:" + std::to_string(port),
                                        "--web-ladder-experience", "0:0"};
  auto host = std::make_unique<HostProcess>(folder);
  ASSERT_TRUE(host->Start(web));
  auto alice = std::make_unique<CCLabClient>("alice", folder, port);
  auto bob = std::make_unique<CCLabClient>("bob", folder, port);
  const auto first = [](const std::string& answer) {
    const auto fields = SplitWebFields(answer);
    return fields.empty() ? std::string() : fields[0];
  };
  ASSERT_GT(std::atoll(first(alice->Ask([&](auto cb) {
                         alice->Web().CreateLadder("alice", "alice", 0, 0, cb);
                       })).c_str()),
            0);
  const auto ladders =
      ReadLaddersReply(bob->Ask([&](auto cb) { bob->Web().GetLadders("bob", cb); }));
  ASSERT_TRUE(ladders && ladders->ladders.size() == 1);
  const int id = ladders->ladders[0].id;
  ASSERT_GT(
      std::atoll(first(bob->Ask([&](auto cb) { bob->Web().JoinLadder("bob", id, cb); })).c_str()),
      0);
  const auto ranking = [&](CCLabClient& c, const char* name) {
    const auto info =
        ReadLadderInfoReply(c.Ask([&](auto cb) { c.Web().GetLadderInfo(name, id, cb); }));
    std::string order;
    for (const LadderPlayerEntry& p : info ? info->players : std::vector<LadderPlayerEntry>{})
      order += p.name + ":" + std::to_string(p.ranking) + ":" + std::to_string(p.rating) + " ";
    return order;
  };
  EXPECT_EQ(ranking(*bob, "bob"), "alice:1:1200 bob:2:1200 ");

  // Bob has White and wins.
  ASSERT_EQ(
      bob->Ask([&](auto cb) { bob->Web().SendLiveGameStart("bob", "bob", "alice", 77, "", cb); }),
      "1#");
  EXPECT_EQ(first(bob->Ask(
                [&](auto cb) { bob->Web().UpdateLadder(id, "bob", "alice", "white_wins", cb); })),
            "1");
  host->Kill(SIGKILL);
  ASSERT_TRUE(host->Start(web));
  alice = std::make_unique<CCLabClient>("alice", folder, port);
  bob = std::make_unique<CCLabClient>("bob", folder, port);
  EXPECT_EQ(ranking(*alice, "alice"), "alice:1:1200 bob:2:1200 ");
  EXPECT_EQ(first(alice->Ask(
                [&](auto cb) { alice->Web().UpdateLadder(id, "bob", "alice", "white_wins", cb); })),
            "2");
  // Sent again after its answer was lost: booked once all the same.
  EXPECT_EQ(first(bob->Ask(
                [&](auto cb) { bob->Web().UpdateLadder(id, "bob", "alice", "white_wins", cb); })),
            "2");
  EXPECT_EQ(ranking(*alice, "alice"), "bob:1:1216 alice:2:1184 ");
  alice.reset();
  bob.reset();
  host.reset();
  fs::remove_all(folder);
}

// Three players' clients against a real qvservice whose clock the test moves:
// the tournament is created and joined through the web client, each
// client keeps the host's catalogue and its next game as the program does
// (the list merged, getnextgame taken into the watched match), and the
// watch runs on the host's clock. Two rounds are played and agreed; in the
// third White never comes: Black's watch gives up waiting and asks for the
// next game without claiming anything, and the host alone books White's
// absence. qvservice is killed once in the middle and comes back with it.
TEST(TournamentLab, ThreePlayersPlayThroughRoundsOnTheHostsClockAndTheHostDecidesAnAbsence) {
  const fs::path folder =
      fs::temp_directory_path() / ("qv_tournament_lab_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::vector<std::string> names = {"alice", "bob", "carol"};
  {
    ServiceStore accounts;
    std::string error;
    ASSERT_TRUE(accounts.Open(folder.string(), error)) << error;
    bool taken = false;
    for (const std::string& name : names)
      ASSERT_TRUE(accounts.CreateAccount(name, name + "Pass1", {}, taken));
  }
  const std::uint16_t port = FreeTcpPort();
  const std::vector<std::string> web = {"--web", "127.0.0.1:" + std::to_string(port),
                                        "--web-test-clock", "on"};
  auto host = std::make_unique<HostProcess>(folder);
  ASSERT_TRUE(host->Start(web));
  struct Player {
    std::string name;
    std::unique_ptr<CCLabClient> client;
    CTournamentList list;
    ScheduledMatchState match;
  };
  std::vector<Player> players(names.size());
  const auto connect = [&] {
    for (std::size_t i = 0; i < names.size(); ++i) {
      players[i].name = names[i];
      players[i].client = std::make_unique<CCLabClient>(names[i], folder, port);
    }
  };
  connect();
  const auto first = [](const std::string& answer) {
    const auto fields = SplitWebFields(answer);
    return fields.empty() ? std::string() : fields[0];
  };
  const auto ask = [](Player& p, const std::function<void(WebClient&, WebClient::Callback)>& send) {
    return p.client->Ask([&](auto cb) { send(p.client->Web(), cb); });
  };
  // The catalogue as the Tournaments page takes it; the host's clock from
  // its head.
  std::int64_t hostNow = 0;
  const auto refresh = [&](Player& p) {
    auto read =
        ReadTournamentsReply(ask(p, [&](WebClient& w, auto cb) { w.GetTournaments(p.name, cb); }));
    ASSERT_TRUE(read);
    hostNow = read->head.serverTime;
    p.list.Merge(std::move(read->tournaments));
  };
  const auto nextGame = [&](Player& p) {
    return TakeNextGame(
        p.match, ask(p, [&](WebClient& w, auto cb) { w.GetNextGame(p.name, -1, cb); }), p.name);
  };
  const auto advance = [&](std::int64_t seconds) {
    ASSERT_NE(first(ask(players[0],
                        [&](WebClient& w, auto cb) {
                          w.SendRequest("test/advanceclock.php",
                                        "seconds=" + std::to_string(seconds), cb);
                        })),
              "nothing");
  };

  ASSERT_GT(std::atoll(first(ask(players[0],
                                 [](WebClient& w, auto cb) {
                                   w.CreateTournament("alice", "alice", 0, 0, 5, 600, 1000, 1400, 4,
                                                      -1, "", cb);
                                 }))
                           .c_str()),
            0);
  refresh(players[1]);
  ASSERT_EQ(players[1].list.Count(), 1u);
  const TournamentRecord& listed = *players[1].list.GetAt(0);
  const int id = listed.id;
  OwnRatings own;
  own.rating[1] = 1200;  // blitz: every new account
  EXPECT_TRUE(CanJoinTournament(&listed, own));
  for (Player& p : players)
    ASSERT_GT(std::atoll(first(ask(p, [&](WebClient& w,
                                          auto cb) { w.JoinTournament(p.name, id, "", cb); }))
                             .c_str()),
              0)
        << p.name;
  for (Player& p : players) {
    refresh(p);
    EXPECT_TRUE(p.list.FindById(id)->registered) << p.name;
    EXPECT_EQ(nextGame(p), NextGameOutcome::kNoGame) << p.name;  // not started
  }

  // The start: the host fixes three rounds of one game each.
  advance(600);
  const auto schedule = [&]() {
    auto read = ReadTournamentScheduleReply(
        ask(players[0], [&](WebClient& w, auto cb) { w.GetTournamentSchedule("alice", id, cb); }));
    EXPECT_TRUE(read);
    return read ? read->schedule : std::vector<TournamentScheduleEntry>{};
  };
  ASSERT_EQ(schedule().size(), 3u);
  const int waitSeconds = static_cast<int>(TournamentWaitSeconds(5, 0));

  for (int round = 1; round <= 3; ++round) {
    if (round == 2) {
      // The host goes down and comes back with its clock and schedule.
      host->Kill(SIGKILL);
      ASSERT_TRUE(host->Start(web));
      connect();
    }
    // The round's two players learn their game; the one sitting out gets
    // a later one, or none once he has played all his games.
    std::vector<Player*> seated;
    for (Player& p : players) {
      p.match = ScheduledMatchState{};
      const NextGameOutcome outcome = nextGame(p);
      ASSERT_TRUE(outcome == NextGameOutcome::kTaken || outcome == NextGameOutcome::kNoGame)
          << p.name << " round " << round;
      if (p.match.round == round) seated.push_back(&p);
    }
    ASSERT_EQ(seated.size(), 2u) << "round " << round;
    Player& white = strcasecmp(seated[0]->match.whiteName.c_str(), seated[0]->name.c_str()) == 0
                        ? *seated[0]
                        : *seated[1];
    Player& black = &white == seated[0] ? *seated[1] : *seated[0];
    EXPECT_EQ(white.match.opponentName, black.name);
    EXPECT_NE(white.match.hostSessionKey, 0);
    EXPECT_EQ(CheckJoinTournamentGame(black.match, false), 0);
    // The host's clock to the round's start.
    if (black.match.secondsToStart > 0) advance(black.match.secondsToStart);
    // Asked again at the start (the program does so on its timers): the
    // countdown corrected by the host's clock.
    ASSERT_EQ(nextGame(black), NextGameOutcome::kTaken);
    EXPECT_LE(black.match.secondsToStart, 0);
    refresh(black);
    ASSERT_GE(hostNow, static_cast<std::int64_t>(black.match.startTime));

    const auto came = [&](Player& p) {
      p.match.joined = true;
      return first(ask(p, [&](WebClient& w, auto cb) {
        w.SendTournamentGameStart(p.name, id, round, p.match.whiteName, p.match.blackName, 0, cb);
      }));
    };
    if (round < 3) {
      EXPECT_NE(came(white), "0");
      EXPECT_NE(came(black), "0");
      // White wins; the host books it when both say so.
      for (Player* p : {&white, &black}) {
        const auto fields = SplitWebFields(ask(*p, [&](WebClient& w, auto cb) {
          w.SendTournamentResult(p->name, id, round, p->match.whiteName, p->match.blackName, 11,
                                 cb);
        }));
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[1], p == &white ? "1" : "2");
      }
      EXPECT_EQ(schedule()[static_cast<std::size_t>(round - 1)].result, 11);
      continue;
    }
    // Round 3: Black comes and waits at the board; White never does.
    EXPECT_NE(came(black), "0");
    std::vector<int> messages;
    int nextAsked = 0;
    MatchWatchActions act;
    act.showMessage = [&](int message, int) {
      messages.push_back(message);
      return true;
    };
    act.requestNextGame = [&] { ++nextAsked; };
    MatchWatchInputs in;
    in.connectionState = 4;
    in.haveTournaments = true;
    in.inArea = true;
    in.waitMinutes = waitSeconds / 60;
    in.now = hostNow;
    WatchScheduledMatch(black.match, in, act);
    EXPECT_EQ(nextAsked, 0);
    // Still waiting just inside the waiting time: nothing is decided.
    advance(waitSeconds - 10);
    refresh(black);
    in.now = hostNow;
    WatchScheduledMatch(black.match, in, act);
    EXPECT_EQ(nextAsked, 0);
    EXPECT_EQ(schedule()[2].result, 0);
    // Past it: the watch gives up and asks for the next game; the host has
    // decided by its own record of who came.
    advance(20);
    refresh(black);
    in.now = hostNow;
    WatchScheduledMatch(black.match, in, act);
    EXPECT_EQ(nextAsked, 1);
    EXPECT_NE(std::find(messages.begin(), messages.end(), kMatchOpponentAbsent), messages.end());
    EXPECT_EQ(schedule()[2].result, kWhiteAbsent);
    // White's claim afterwards changes nothing.
    ask(white, [&](WebClient& w, auto cb) {
      w.SendTournamentResult(white.name, id, 3, white.match.whiteName, white.match.blackName, 10,
                             cb);
    });
    EXPECT_EQ(schedule()[2].result, kWhiteAbsent);
    const auto standings = ReadTournamentPlayersReply(
        ask(black, [&](WebClient& w, auto cb) { w.GetTournamentPlayers(black.name, id, cb); }));
    ASSERT_TRUE(standings);
    int losses = 0;
    int wins = 0;
    for (const TournamentPlayerEntry& e : standings->players) {
      losses += e.losses;
      wins += e.wins;
      if (e.name == white.name) {
        EXPECT_GE(e.losses, 1) << e.name;
      }
    }
    EXPECT_EQ(wins, 3);
    EXPECT_EQ(losses, 3);
  }
  // Every game decided: nothing left to play, and the tournament is over.
  for (Player& p : players) {
    EXPECT_EQ(nextGame(p), NextGameOutcome::kNoGame) << p.name;
    refresh(p);
    EXPECT_EQ(p.list.FindById(id)->status, 3) << p.name;
  }
  players.clear();
  host.reset();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace qv
