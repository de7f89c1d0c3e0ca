/*
 * Answers friend and ignore questions for code that holds only the network front, by forwarding
 * them to the connection's `CFriendsEngine`. Each function looks the engine up anew and keeps no
 * state; without an engine the answer is false or an empty list.
 */
#include "online/front/service_lists.h"

#include "online/front/network_interface.h"
#include "online/front/px_connection.h"

namespace qv {
namespace {

// The mode is tested before the connection is touched. The cast gives null both for no connection
// and for one of another type, so callers need a single null check.
CFriendsEngine* ListsOf(const CNetworkInterface& front) {
  if (!front.IsServiceMode()) return nullptr;
  auto* connection = dynamic_cast<CPXConnection*>(front.Connection());
  return connection != nullptr ? &connection->Friends() : nullptr;
}

}  // namespace

bool IsServiceFriend(const CNetworkInterface& front, const std::string& name) {
  const CFriendsEngine* lists = ListsOf(front);
  return lists != nullptr && lists->IsBuddy(name.c_str());
}

bool IsServiceIgnored(const CNetworkInterface& front, const std::string& name) {
  const CFriendsEngine* lists = ListsOf(front);
  return lists != nullptr && lists->IsIgnored(name.c_str());
}

std::vector<std::string> ServiceFriends(const CNetworkInterface& front) {
  // Returned by value, so the caller's list does not follow later changes to the group.
  const CFriendsEngine* lists = ListsOf(front);
  return lists != nullptr ? lists->Buddies() : std::vector<std::string>{};
}

std::vector<std::string> ServiceIgnored(const CNetworkInterface& front) {
  const CFriendsEngine* lists = ListsOf(front);
  return lists != nullptr ? lists->Ignored() : std::vector<std::string>{};
}

bool ToggleServiceFriend(CNetworkInterface& front, const std::string& name) {
  CFriendsEngine* lists = ListsOf(front);
  if (lists == nullptr) return false;
  // The result is that of the add or remove request, so true does not tell which of the two was
  // made.
  return lists->IsBuddy(name.c_str()) ? lists->RemoveBuddy(name.c_str())
                                      : lists->AddBuddy(name.c_str());
}

bool ToggleServiceIgnore(CNetworkInterface& front, const std::string& name) {
  CFriendsEngine* lists = ListsOf(front);
  if (lists == nullptr) return false;
  return lists->IsIgnored(name.c_str()) ? lists->RemoveIgnored(name.c_str())
                                        : lists->AddIgnored(name.c_str());
}

}  // namespace qv
