// The online service's own friend and ignore lists, which its connection
// mirrors: only the name counts, and the service moves a name between its
// two groups, so that a friend is never ignored and the reverse. Nothing is
// on them while the network front is not connected to the service. Main
// thread only.
#pragma once

#include <string>
#include <vector>

namespace qv {

class CNetworkInterface;

bool IsServiceFriend(const CNetworkInterface& front, const std::string& name);
bool IsServiceIgnored(const CNetworkInterface& front, const std::string& name);
std::vector<std::string> ServiceFriends(const CNetworkInterface& front);
std::vector<std::string> ServiceIgnored(const CNetworkInterface& front);
// Adds the name when it is not on the list, else removes it; false when the
// service cannot be asked now.
bool ToggleServiceFriend(CNetworkInterface& front, const std::string& name);
bool ToggleServiceIgnore(CNetworkInterface& front, const std::string& name);

}  // namespace qv
