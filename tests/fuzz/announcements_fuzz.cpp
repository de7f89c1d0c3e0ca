// A getnews reply merged into the stored announcements, then every repeat
// timer fired at a few clock readings: titles stay within their field, the
// board never grows by more than the reply announced, and a timer only
// shows or removes what is stored.
#include <string>

#include "community/announcements.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string reply(FuzzText(data, size));
  qv::AnnouncementBoard board;
  const auto news = qv::ReadNewsReply(reply.c_str());
  const auto shown = board.ApplyReply(reply.c_str(), 1000000);
  FuzzCheck(news.has_value() || shown.empty());
  if (news) {
    FuzzCheck(board.items().size() <= news->added.size() + news->changed.size());
    FuzzCheck(board.lastRequestTime() == news->serverTime);
  }
  for (const qv::Announcement& a : board.items()) {
    FuzzCheck(a.title.size() <= qv::kAnnouncementTitleMax);
    (void)qv::AnnouncementRepeatMs(a.repeatMinutes);
  }
  for (std::int64_t now : {1000000LL, 1000600LL, 5000000000LL}) {
    std::size_t before = board.items().size();
    for (std::size_t i = 0; i < before && i < board.items().size(); ++i) {
      const int timer = static_cast<int>(static_cast<std::int64_t>(board.items()[i].id) + 100);
      const auto result = board.OnTimer(timer, now);
      if (result.action == qv::AnnouncementBoard::TimerResult::Action::kRemoved) {
        FuzzCheck(board.items().size() == before - 1);
        before = board.items().size();
      }
    }
  }
  return 0;
}
