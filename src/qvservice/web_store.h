// The web host's records in qvservice's SQLite file (service.db, its own
// connection, synchronous=FULL): live games with their moves and end, the
// players' result reports and the ratings the host computes from them,
// stored games, the offline news, the statistics players report, the lobby
// announcements, the players' offline messages and the players directory
// (read from the accounts and clans that the service store keeps). Every
// call is serialised by the store's own lock, so the host's request threads
// may share it.
//
// The players' points reports have one writer of their own: a report waits
// in a queue, the writer books every report queued meanwhile in one
// transaction, and each caller is answered only once that transaction is
// committed (synced, as every commit here). Under many reports at once they
// share a commit instead of queueing on the lock one commit each. A report
// the store already holds (a player sending his again) books nothing and is
// answered from a reader connection; the offline news is read there too.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qvservice/sqlite_statement.h"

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

// A lobby announcement: shown until its expiry (server seconds), again
// every repeatMinutes; `changed` is when it was last written.
struct WebAnnouncement {
  std::int64_t id = 0;
  std::string title;
  std::string text;
  std::int64_t expiry = 0;
  int repeatMinutes = 0;
  std::int64_t created = 0;
  std::int64_t changed = 0;
};

struct StoredMessage {
  std::int64_t id = 0;
  std::string from;
  std::int64_t date = 0;
  std::string text;
  bool read = false;
};

// One registered player as the directory shows him.
struct DirectoryEntry {
  std::int64_t id = 0;
  std::string name;
  std::string clan;  // empty: none, or not yet approved
  int rating = kStartRating;
};

// Counted games of a player, from the host's own tally.
struct ResultTally {
  int wins = 0;
  int draws = 0;
  int losses = 0;
};

inline constexpr std::size_t kStoredMessageMax = 2047;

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

  // Writes an announcement at now: a new id is created, a known one changed
  // (its creation time kept).
  bool PutAnnouncement(const WebAnnouncement& item, std::int64_t now);
  // The announcements created after `since`, and those created before it
  // but changed after it.
  void AnnouncementsSince(std::int64_t since, std::vector<WebAnnouncement>& added,
                          std::vector<WebAnnouncement>& changed);

  // A message to a registered player: its id, or -1 when the addressee is
  // unknown, the text empty or longer than kStoredMessageMax bytes.
  std::int64_t AddMessage(const std::string& from, const std::string& to, const std::string& text,
                          std::int64_t date);
  // The owner's messages, newest first, at most `limit`.
  std::vector<StoredMessage> Messages(const std::string& owner, std::size_t limit);
  // Marks the owner's listed messages read.
  void MarkRead(const std::string& owner, const std::vector<std::int64_t>& ids);
  // Deletes one of the owner's own messages; false for any other id.
  bool DeleteMessage(const std::string& owner, std::int64_t id);

  // The directory in name order (case ignored): a page of `count` from
  // `offset`, the players whose names hold `part` (case ignored, at most
  // `limit`), one by id, and its size.
  std::vector<DirectoryEntry> PlayersPage(std::int64_t offset, std::int64_t count);
  std::vector<DirectoryEntry> FindPlayers(const std::string& part, std::int64_t limit);
  bool PlayerById(std::int64_t id, DirectoryEntry& out);
  std::int64_t PlayerCount();
  ResultTally Tally(const std::string& player);

 private:
  bool OpenTables(const std::string& folder, std::string& error);
  bool Exec(const char* sql) { return db_.Exec(sql); }
  // The statement of the text, prepared once and kept for the store's life.
  sqlite3_stmt* Prepared(const char* sql) { return db_.Prepared(sql); }
  int RatingLocked(const std::string& player);
  std::vector<DirectoryEntry> DirectoryRows(sqlite3_stmt* stmt);
  bool SetRatingLocked(const std::string& player, int rating);

  struct QueuedReport;
  // The points writer: waits for reports and books each batch.
  void WriteReports();
  void BookReports(const std::vector<QueuedReport*>& batch);
  // One report inside the writer's transaction; kRefused leaves its changes
  // to be rolled back.
  PointsOutcome ApplyReportLocked(const PointsReport& report, int& whiteRating, int& blackRating);
  void StopWriter();
  // True, with both ratings, when the reporter's report already waits on
  // the game it would go to: the writer would book nothing.
  static bool HeldReport(ServiceDatabase& reader, const PointsReport& report, int& whiteRating,
                         int& blackRating);

  // Connections of their own for reads that need no writer (the offline
  // news): a request takes one for its read, so readers never queue on the
  // store's lock nor wait behind a commit. Null when none opens.
  std::unique_ptr<ServiceDatabase> TakeReader();
  void ReturnReader(std::unique_ptr<ServiceDatabase> reader);

  std::mutex lock_;
  ServiceDatabase db_;
  std::string folder_;
  std::mutex readersLock_;
  std::vector<std::unique_ptr<ServiceDatabase>> readers_;
  std::mutex queueLock_;
  std::condition_variable queued_;
  std::condition_variable booked_;
  std::vector<QueuedReport*> queue_;
  bool stopping_ = false;
  std::thread writer_;
};

// White's score (1 win, 0.5 draw, 0 loss) for a result code, or -1 for a
// code that rates nobody.
double WhiteScore(int result);
// The ratings after a game: Elo with factor 32.
void RateGame(int& white, int& black, double whiteScore);

}  // namespace qv
