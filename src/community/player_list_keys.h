// The entry texts of the LAN friend and ignore lists: "name_address", with
// both parts escaped so that a peer's name can neither end the ini line,
// start a section or a key, nor move the underscore between the two parts.
// '%', '_', '[', ']', '=', ';' and every byte below 0x20 or 0x7F are written
// as '%' and two upper-case hex digits; other bytes stay. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

inline constexpr const char* kFriendSection = "razava_buddies";
inline constexpr const char* kFriendPrefix = "buddy";
inline constexpr const char* kIgnoreSection = "razava_ignored";
inline constexpr const char* kIgnorePrefix = "ignore";

std::string EscapePlayerKeyPart(std::string_view part);
// The entry text of a player.
std::string PlayerListKey(std::string_view name, std::string_view address);
// The name and address of an entry text; none for a text that no
// PlayerListKey gives (one underscore, only valid escapes).
std::optional<std::pair<std::string, std::string>> ReadPlayerListKey(std::string_view key);

}  // namespace qv
