#include "online/lan_statistics.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

// The variants block keeps its 48 result bytes from byte 100 of the block,
// which is the second word of its tail.
constexpr std::size_t kVariantWord = 1;
constexpr int kVariantBlock = kLanRatingBlock + kLanRatingBlocks - 1;
// The service's blocks: bullet, blitz, standard, variants, correspondence.
constexpr int kServiceVariantBlock = 3;

std::uint16_t Narrow(std::int32_t value) {
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(value, 0, 0xFFFF));
}

std::uint8_t* VariantBytes(RatingCategory& block) {
  return reinterpret_cast<std::uint8_t*>(block.rest.data() + kVariantWord);
}

const std::uint8_t* VariantBytes(const RatingCategory& block) {
  return reinterpret_cast<const std::uint8_t*>(block.rest.data() + kVariantWord);
}

static_assert(sizeof(RatingCategory::rest) - kVariantWord * sizeof(std::int32_t) >=
              sizeof(PlayerInfoRecord::extra));

}  // namespace

PlayerInfoRecord LanStatisticsOf(const UserRecord& user) {
  PlayerInfoRecord record;
  for (int c = 0; c < kLanRatingBlocks; ++c) {
    const RatingCategory& block = user.onlineRatings[static_cast<std::size_t>(kLanRatingBlock + c)];
    RatingEntry& e = record.entries[static_cast<std::size_t>(c)];
    e.rating = Narrow(block.rating);
    e.winsWhite = Narrow(block.winsAsWhite);
    e.winsBlack = Narrow(block.winsAsBlack);
    e.lossesWhite = Narrow(block.lossesAsWhite);
    e.lossesBlack = Narrow(block.lossesAsBlack);
    e.drawsWhite = Narrow(block.drawsAsWhite);
    e.drawsBlack = Narrow(block.drawsAsBlack);
  }
  record.entryCount = static_cast<std::uint8_t>(kLanRatingBlocks);
  std::memcpy(record.extra.data(),
              VariantBytes(user.onlineRatings[static_cast<std::size_t>(kVariantBlock)]),
              record.extra.size());
  return record;
}

namespace {

// The record's first `count` rows into the blocks from `first`, the variant
// bytes into block `variants`; with keepUnrated a row without a rating (0)
// leaves the block's rating as it was.
void StoreRows(UserRecord& user, const PlayerInfoRecord& record, int first, int count, int variants,
               bool keepUnrated) {
  for (int c = 0; c < count; ++c) {
    RatingCategory& block = user.onlineRatings[static_cast<std::size_t>(first + c)];
    const RatingEntry& e = record.entries[static_cast<std::size_t>(c)];
    if (e.rating != 0 || !keepUnrated) block.rating = e.rating;
    block.bestRating = std::max(block.bestRating, block.rating);
    block.winsAsWhite = e.winsWhite;
    block.winsAsBlack = e.winsBlack;
    block.lossesAsWhite = e.lossesWhite;
    block.lossesAsBlack = e.lossesBlack;
    block.drawsAsWhite = e.drawsWhite;
    block.drawsAsBlack = e.drawsBlack;
  }
  std::memcpy(VariantBytes(user.onlineRatings[static_cast<std::size_t>(variants)]),
              record.extra.data(), record.extra.size());
}

}  // namespace

void StoreLanStatistics(UserRecord& user, const PlayerInfoRecord& record) {
  StoreRows(user, record, kLanRatingBlock, kLanRatingBlocks, kVariantBlock, false);
}

void StoreServiceStatistics(UserRecord& user, const PlayerInfoRecord& record) {
  // The service rates a player only once he has played in a category.
  StoreRows(user, record, 0, kServiceRatingBlocks, kServiceVariantBlock, true);
}

}  // namespace qv
