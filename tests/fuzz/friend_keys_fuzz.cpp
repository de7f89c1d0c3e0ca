// A peer's name and address (split at the first 0 byte) made into a friend
// list entry, and outside text read as one: an entry holds exactly one
// underscore and no byte that could end or start an ini line, key or
// section; it reads back as the name and address it was made of; and a text
// that reads is the entry of what it reads as.
#include <string>
#include <string_view>

#include "community/player_list_keys.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = bytes.find('\0');
  const std::string name(bytes.substr(0, cut));
  const std::string address(cut == std::string_view::npos ? std::string_view()
                                                          : bytes.substr(cut + 1));
  const std::string key = qv::PlayerListKey(name, address);
  FuzzCheck(key.find('_') == key.rfind('_'));
  for (char c : key) {
    const auto u = static_cast<unsigned char>(c);
    FuzzCheck(u >= 0x20 && u != 0x7F && c != '[' && c != ']' && c != '=' && c != ';');
  }
  const auto back = qv::ReadPlayerListKey(key);
  FuzzCheck(back.has_value() && back->first == name && back->second == address);
  if (const auto read = qv::ReadPlayerListKey(bytes))
    FuzzCheck(qv::PlayerListKey(read->first, read->second) == bytes);
  return 0;
}
