/*
 * Answers the competition windows' questions from one table of calls shared by the whole program,
 * with a fixed default for an empty entry, and creates game sessions through it. The table starts
 * empty and is filled from outside, so each entry is tested before it is called: calling an empty
 * std::function throws. Names and ratings fall back to what the program keeps about the user.
 */
#include "competition/ui/competition_front.h"

#include <cstring>

#include "app/app_state.h"
#include "app/users.h"
#include "platform/gui_thread.h"

namespace qv {

namespace {
constexpr int kCommandCreateLanSession = 9;
constexpr int kCommandOpenLanSession = 10;
}  // namespace

// The GUI thread's alone (checked in the check build).
CompetitionFront& TheCompetitionFront() {
  QV_ASSERT_GUI_THREAD();
  static CompetitionFront front;
  return front;
}

int FrontConnectionState() {
  const auto& state = TheCompetitionFront().connectionState;
  return state ? state() : 1;
}

int FrontPendingCommand() {
  const auto& pending = TheCompetitionFront().pendingCommand;
  return pending ? pending() : 0;
}

std::int32_t FrontActiveSession() {
  const auto& active = TheCompetitionFront().activeSession;
  return active ? active() : -1;
}

int FrontInTournamentArea() {
  const auto& area = TheCompetitionFront().inTournamentArea;
  return area ? area() : 0;
}

std::string WebAccountName() {
  if (const UserRecord* user = CurrentUserRecord()) {
    // The name sits in a fixed-size array, so strnlen bounds the read by its size even when no
    // terminator is found. An empty account name counts as none.
    const auto& name = user->onlineAccountName;
    const std::string account(name.data(), strnlen(name.data(), name.size()));
    if (!account.empty()) return account;
  }
  return CurrentUserName();
}

OwnRatings CurrentOnlineRatings() {
  OwnRatings own;
  if (const UserRecord* user = CurrentUserRecord())
    for (int c = 0; c < 3; ++c)
      own.rating[c] =
          static_cast<std::uint16_t>(user->onlineRatings[static_cast<std::size_t>(c)].rating);
  return own;
}

OwnRatings OwnPlayerRatings() {
  const CompetitionFront& front = TheCompetitionFront();
  PlayerInfoRecord record;
  // The || tests the entry before calling it; a false answer means the record was not filled and
  // must not be read.
  if (!front.ownPlayerRecord || !front.ownPlayerRecord(record)) return CurrentOnlineRatings();
  OwnRatings own;
  for (int c = 0; c < 3; ++c)
    own.rating[c] = record.entries[static_cast<std::size_t>(c)].rating;
  return own;
}

void CreateSessionThroughFront(const CreateSessionArgs& args, bool serviceMode) {
  CompetitionFront& front = TheCompetitionFront();
  if (front.createGameSession) front.createGameSession(args);
  // The host tells the players it invites the secret of a private session.
  if (args.isPrivate && front.activeSessionPassword && front.showMessage) {
    // Read only after createGameSession, since the front makes the secret there.
    const std::string secret = front.activeSessionPassword();
    if (!secret.empty()) front.showMessage("Password: " + secret);
  }
  if (serviceMode) {
    if (front.startCreateRoomTask) front.startCreateRoomTask();
  } else if (front.command) {
    // Command 10 follows only when command 9 leaves status 1; with any other status, or no status
    // entry, the session stays unpublished.
    front.command(kCommandCreateLanSession);
    // The session is open at once on a LAN: then it is published.
    if (front.lastCommandStatus && front.lastCommandStatus() == 1)
      front.command(kCommandOpenLanSession);
  }
  if (front.requestRefresh) front.requestRefresh(true);
}

}  // namespace qv
