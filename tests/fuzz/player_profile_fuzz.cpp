// A getplayerprofile reply as the web host sends it: a profile comes only
// from all its fields, with its name within its field.
#include <string>

#include "community/player_profile.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string reply(FuzzText(data, size));
  const qv::PlayerProfileReply result = qv::ReadPlayerProfileReply(reply.c_str());
  if (result.kind == qv::PlayerProfileReply::Kind::kError) FuzzCheck(result.errorCode < 0);
  if (result.kind == qv::PlayerProfileReply::Kind::kProfile) {
    FuzzCheck(result.profile.name.size() <= qv::kProfileNameMax);
  }
  return 0;
}
