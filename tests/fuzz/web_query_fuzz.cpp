// A request's query (or POST body) as qvservice's web host reads it.
#include "fuzz_entry.h"
#include "online/front/web_codec.h"
#include "qvservice/web_query.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::WebQueryPairs pairs;
  if (!qv::ParseWebQuery(FuzzText(data, size), pairs)) return 0;
  FuzzCheck(pairs.size() <= qv::kMaxQueryPairs);
  // Keys are unique and bounded, and the pairs encode back to a query that
  // reads the same.
  qv::WebQuery query;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    FuzzCheck(!pairs[i].first.empty() && pairs[i].first.size() <= qv::kMaxQueryKey);
    for (std::size_t j = 0; j < i; ++j)
      FuzzCheck(pairs[j].first != pairs[i].first);
    query.Raw(qv::EncodeQueryValue(pairs[i].first) + "=" + qv::EncodeQueryValue(pairs[i].second));
  }
  qv::WebQueryPairs again;
  FuzzCheck(qv::ParseWebQuery(query.Str(), again) && again == pairs);
  return 0;
}
