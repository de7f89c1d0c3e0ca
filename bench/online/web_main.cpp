// qvservice's web host under wrk: 50 connections on loopback for 10 s each,
// first the offline news (a read), then storegamepoints (one player's report
// of the one live game, sent again and again: the first is booked by the
// store's writer with synchronous=FULL, the repeats book nothing), from a
// fresh store with two accounts and that live game between them. Prints
// wrk's latency lines.
//   online_web [seconds]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "online/front/web_codec.h"
#include "online/front/web_reply.h"
#include "online/front/web_transport.h"
#include "qvservice/service_store.h"
#include "qvservice/web_host.h"
#include "qvservice/web_store.h"

namespace {

// Sends one complete request, headers included, and returns the text that ReadWebReply takes from
// the reply; callers judge the outcome by that text alone.
std::string Exchange(std::uint16_t port, const std::string& request) {
  qv::WebEndpoint endpoint;
  qv::ParseWebEndpoint("http://127.0.0.1:" + std::to_string(port), endpoint);
  const qv::WebExchange exchange = qv::RunWebExchange(endpoint, request, qv::WebTransportOptions(),
                                                      qv::kWebBufferSize, nullptr, nullptr);
  std::string answer;
  qv::ReadWebReply(exchange.bytes, true, answer);
  return answer;
}

// Returns the session token, or an empty string when the log-in is not accepted; main stops on the
// empty one.
std::string Login(std::uint16_t port, const std::string& name, const std::string& password) {
  // Name and password go into the form body as they are, so they may hold only characters that
  // need no URL encoding.
  const std::string body = qv::VerificationQuery() + "&name=" + name + "&pswd=" + password;
  const auto fields =
      qv::SplitWebFields(Exchange(port,
                                  "POST /login.php HTTP/1.0\r\nHost: h\r\nContent-Type: "
                                  "application/x-www-form-urlencoded\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body));
  // The size is tested first, so a short answer never leads to reading a missing field.
  return fields.size() >= 2 && fields[0] == "1" ? fields[1] : std::string();
}

// Runs wrk through the shell and returns the raw status of std::system. The single quotes keep the
// & and ? of the URL from the shell, so neither the URL nor the token may hold a single quote.
int Wrk(const std::string& title, const std::string& url, const std::string& token, int seconds) {
  const std::string command = "wrk -t 4 -c 50 -d " + std::to_string(seconds) +
                              "s --latency -H 'Authorization: Bearer " + token + "' '" + url +
                              "' 2>&1";
  std::printf("== %s\n", title.c_str());
  // wrk writes to the same standard output by itself; without the flush a buffered title could
  // come out after wrk's lines.
  std::fflush(stdout);
  return std::system(command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("qv_web_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::string error;
  {
    // The block closes both stores before the host opens the same folder.
    qv::ServiceStore accounts;
    bool taken = false;
    if (!accounts.Open(folder.string(), error) ||
        !accounts.CreateAccount("alice", "alicePass1", {}, taken) ||
        !accounts.CreateAccount("bob", "bobPass1", {}, taken)) {
      std::fprintf(stderr, "online_web: cannot make the accounts: %s\n", error.c_str());
      return 1;
    }
    qv::WebStore store;
    if (!store.Open(folder.string(), error)) return 1;
    for (int i = 1; i <= 20; ++i)
      store.AddNews({i, "News " + std::to_string(i), "A line of the offline news."});
  }
  qv::WebHostOptions options;
  options.dataFolder = folder.string();
  qv::WebHost host(options);
  if (!host.Start(error)) {
    std::fprintf(stderr, "online_web: %s\n", error.c_str());
    return 1;
  }
  const std::uint16_t port = host.Port();
  const std::string token = Login(port, "alice", "alicePass1");
  if (token.empty()) {
    std::fprintf(stderr, "online_web: no log-in\n");
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  // This must come before the storegamepoints run, whose reports name the same two players as
  // white and black.
  Exchange(port, "GET /requests/livegames/sendstart.php?" + qv::VerificationQuery() +
                     "&username=alice&white=alice&black=bob&uniqueId=1&sessionInfo=x "
                     "HTTP/1.0\r\nHost: h\r\nAuthorization: Bearer " +
                     token + "\r\n\r\n");
  int rc = Wrk(
      "getofflinenews",
      base + "/requests/news/getofflinenews.php?" + qv::VerificationQuery() + "&lastRequestTime=0",
      token, seconds);
  // The second run takes place even if the first failed, and the or keeps either failure.
  rc |= Wrk("storegamepoints",
            base + "/requests/storegamepoints.php?" + qv::VerificationQuery() +
                "&username=alice&white=alice&wr=1200&black=bob&br=1200&result=11&bRated=1&bSimul=0",
            token, seconds);
  // The host stops before its data folder is deleted under it.
  host.Stop();
  fs::remove_all(folder);
  // The status is folded to 0 or 1: an exit code of 1 from the shell arrives as 256, whose low
  // eight bits would read as success.
  return rc == 0 ? 0 : 1;
}
