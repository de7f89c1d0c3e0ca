// The web host's records in qvservice's SQLite file (service.db, its own
// connection, synchronous=FULL): live games with their moves and end, the
// players' result reports and the ratings the host computes from them,
// stored games, the offline news and the statistics players report. Every
// call is serialised by the store's own lock, so the host's request threads
// may share it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

inline constexpr int kStartRating = 1200;

enum class PointsOutcome {
  kRefused = 0,   // no open live game of these players, or not one of them
  kWaiting = 1,   // the first report; waiting for the other player's
  kCounted = 2,   // both reports agree; the game is counted once
  kDisputed = 3,  // the reports differ; nothing is counted
};

struct PointsReport {
  std::string reporter;
  std::string white;
  std::string black;
  int result = 0;
  bool rated = false;
};

struct NewsItem {
  std::int64_t time = 0;
  std::string title;
  std::string text;
};

class WebStore {
 public:
  WebStore() = default;
  ~WebStore();
  WebStore(const WebStore&) = delete;
  WebStore& operator=(const WebStore&) = delete;

  bool Open(const std::string& folder, std::string& error);

  // A live game's start from one of its players; false when the id is
  // known with other players.
  bool StartLiveGame(std::uint32_t id, const std::string& white, const std::string& black,
                     const std::string& sessionInfo);
  // True when the player is White or Black of the live game.
  bool IsLiveGamePlayer(std::uint32_t id, const std::string& player);
  bool AddLiveMove(std::uint32_t id, int moveNumber, int fromSq, int toSq, std::uint32_t ms,
                   int flags, const std::string& fen);
  bool EndLiveGame(std::uint32_t id, std::uint32_t reason);
  int LiveMoveCount(std::uint32_t id);

  // Records a player's report on the latest live game of White and Black
  // that is not yet counted; ratings give both ratings after it.
  PointsOutcome ReportPoints(const PointsReport& report, int& whiteRating, int& blackRating);
  int Rating(const std::string& player);

  // A stored game's id, or -1.
  std::int64_t StoreGame(const std::string& white, int wr, const std::string& black, int br,
                         int result, const std::string& pgn, int type, int eventId, int round,
                         int clan);
  bool ReadPgn(std::int64_t id, std::string& pgn);

  bool AddNews(const NewsItem& item);
  std::vector<NewsItem> NewsSince(std::int64_t time);

  bool SetPlayerReport(const std::string& player, const std::string& query);

 private:
  bool Exec(const char* sql);
  // The statement of the text, prepared once and kept for the store's life.
  sqlite3_stmt* Prepared(const char* sql);
  int RatingLocked(const std::string& player);
  bool SetRatingLocked(const std::string& player, int rating);
  std::mutex lock_;
  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> prepared_;
};

// White's score (1 win, 0.5 draw, 0 loss) for a result code, or -1 for a
// code that rates nobody.
double WhiteScore(int result);
// The ratings after a game: Elo with factor 32.
void RateGame(int& white, int& black, double whiteScore);

}  // namespace qv
