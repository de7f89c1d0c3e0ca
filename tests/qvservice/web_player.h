// A player's web client against a host on loopback, for the host's tests.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "online/front/web_client.h"
#include "qvservice/service_store.h"

namespace qv {

// A new data folder for the host, named after the prefix, this process and
// the running test, whose accounts are the names with the tests' password
// (the name and "Pass1").
inline void MakeHostFolder(const std::string& prefix, std::initializer_list<const char*> names,
                           std::filesystem::path& folder) {
  folder = std::filesystem::temp_directory_path() /
           (prefix + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ServiceStore accounts;
  std::string error;
  ASSERT_TRUE(accounts.Open(folder.string(), error)) << error;
  bool taken = false;
  for (const char* name : names)
    ASSERT_TRUE(accounts.CreateAccount(name, std::string(name) + "Pass1", {}, taken));
}

// Sends one request and polls the client until its answer comes, 20 s at
// most; "nothing" when none came.
inline std::string AskWeb(WebClient& client, const std::function<void(WebClient::Callback)>& send) {
  std::string answer = "nothing";
  bool heard = false;
  send([&](int, const std::string& text) {
    answer = text;
    heard = true;
  });
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!heard && std::chrono::steady_clock::now() < giveUp) {
    client.PollRequests();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return answer;
}

// A client of the host at the port, logged in as the name with the tests'
// password (the name and "Pass1").
inline std::unique_ptr<WebClient> LoggedInWebPlayer(std::uint16_t port, const std::string& name) {
  auto client = std::make_unique<WebClient>();
  WebClientHooks hooks;
  hooks.connectionState = [] { return 5; };
  client->SetHooks(hooks);
  EXPECT_TRUE(client->SetHost("http://127.0.0.1:" + std::to_string(port)));
  EXPECT_EQ(AskWeb(*client, [&](auto cb) { client->Login(name, name + "Pass1", cb); }), "1");
  return client;
}

}  // namespace qv
