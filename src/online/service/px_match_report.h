// The end-of-match report the lobby service receives: per player, a few
// numbered values (result code, colour...) collected by name and written as
// a typed body. Names are cut to 15 characters, the most the service's name
// field holds; two names alike in their first 15 characters share a row.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "online/service/px_body.h"

namespace qv {

inline constexpr std::size_t kPxMatchNameLength = 15;

class PxMatchReport {
 public:
  explicit PxMatchReport(std::int32_t reportNumber) : reportNumber_(reportNumber) {}

  void SetValue(const std::string& playerName, std::int32_t number, std::int32_t value);
  // [report number, second number, [name, highest, count, mask, [values]]...]
  void Serialize(PxList& list) const;

 private:
  struct Row {
    std::map<std::int32_t, std::int32_t> values;
    std::int32_t highest = 0;
    std::int32_t count = 0;
    std::uint32_t mask = 0;
  };
  std::map<std::string, Row> rows_;
  std::int32_t reportNumber_;
  std::int32_t secondNumber_ = 0;
};

}  // namespace qv
