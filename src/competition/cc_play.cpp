/*
 * Works out what a correspondence game's status means to the user, whether the move on the board
 * may be submitted, and how many plies a reset keeps. The status codes speak of White and Black,
 * so the opponent's colour decides between the user's text and the opponent's. The submit checks
 * compare the cursor with the plies loaded from the host. Own statistics are copied into two kinds
 * of record, and one shared object holds the state of play between calls.
 */
#include "competition/cc_play.h"

#include <algorithm>
#include <cstdio>

namespace qv {

namespace {

constexpr int kOpponentWhite = 16;

// The user's form or the opponent's, by which colour the status names.
std::string Whose(bool user, const char* own, const char* other) {
  return user ? own : other;
}

}  // namespace

std::string CCGameStatusText(int status, int opponentColour) {
  const bool userWhite = opponentColour != kOpponentWhite;
  switch (status) {
    case 0:
      return "Your Turn";
    case 1:
      return "Opponent's Turn";
    case 2:
      // 2 speaks of White and 24 of Black. With the opponent at 32 the user has White, so 2 reads
      // "You were Checkmated" and 24 "Opponent was Checkmated". The pairs 10/11, 18/19 and 22/23
      // follow the same order, White first.
      return Whose(userWhite, "You were Checkmated", "Opponent was Checkmated");
    case 24:
      return Whose(!userWhite, "You were Checkmated", "Opponent was Checkmated");
    case 3:
      return "Draw by Stalemate";
    case 4:
      return "Draw by Threefold Repetition";
    case 6:
      return "Draw by 50-Move Rule";
    case 8:
      return "Draw by Insufficient Material";
    case 9:
      return "Draw by Agreement";
    case 10:
      return Whose(userWhite, "You Resigned", "Opponent Resigned");
    case 11:
      return Whose(!userWhite, "You Resigned", "Opponent Resigned");
    case 18:
      return Whose(userWhite, "You Offered Draw", "Opponent Offered Draw");
    case 19:
      return Whose(!userWhite, "You Offered Draw", "Opponent Offered Draw");
    case 22:
      return Whose(userWhite, "Time Exceeded", "Opponent Exceeded Time");
    case 23:
      return Whose(!userWhite, "Time Exceeded", "Opponent Exceeded Time");
    default:
      return "unknown state";
  }
}

bool CCGameAwaitsUser(int status, int opponentColour) {
  // The user's own offer waits for the opponent, so 18 counts only when the opponent has White and
  // 19 only when the user has.
  return status == 0 || (status == 18 && opponentColour == kOpponentWhite) ||
         (status == 19 && opponentColour != kOpponentWhite);
}

std::string CCClockText(const std::array<int, 3>& clock) {
  char text[48];
  // Three ints of up to 11 characters, two colons and the closing zero need 36 bytes at most. The
  // fields 3, 4 and 5 give "3:04:05".
  std::snprintf(text, sizeof text, "%d:%02d:%02d", clock[0], clock[1], clock[2]);
  return text;
}

std::string CCSubmitRefusal(const CCSubmitView& v) {
  if (!v.inOnlineRoom) return "You can submit a move only in a Correspondence Chess Game.";
  switch (v.state) {
    case kCCUserToMove:
    case kCCDrawOffered:
      if (v.mainLinePlies == v.loadedPlies) return "There is no move to be submitted.";
      // With 20 plies loaded only a cursor at 21 passes: at 20 no new move is shown, and at 22 a
      // second one has been played on top.
      if (v.cursorPly != v.loadedPlies + 1) return "You can't submit this move.";
      return {};
    case kCCMoveSubmitted:
      return !v.resultText.empty() ? v.resultText
                                   : "It's not your turn. You've already submitted a move.";
    default:
      return !v.resultText.empty() ? v.resultText
                                   : "It's not your turn. You can't submit a move now.";
  }
}

bool CCSubmitEnabled(int state, int cursorPly, int loadedPlies) {
  // The same states and cursor rule as in CCSubmitRefusal, but without its tests of the room and
  // the main line.
  return (state == kCCUserToMove || state == kCCDrawOffered) && cursorPly == loadedPlies + 1;
}

int CCResetKeepPlies(int state, int loadedPlies) {
  return loadedPlies + (state == kCCMoveSubmitted ? 1 : 0);
}

bool StoreOwnCCStatistics(RatingCategory& block, const CCStatistics& s) {
  // The order has to match the indices stored below, or equal values would be reported as a
  // change.
  const CCStatistics held = {block.rating,       block.winsAsWhite,  block.winsAsBlack,
                             block.drawsAsWhite, block.drawsAsBlack, block.lossesAsWhite,
                             block.lossesAsBlack};
  if (held == s) return false;
  block = RatingCategory{};
  block.rating = s[0];
  block.winsAsWhite = s[1];
  block.winsAsBlack = s[2];
  block.drawsAsWhite = s[3];
  block.drawsAsBlack = s[4];
  block.lossesAsWhite = s[5];
  block.lossesAsBlack = s[6];
  return true;
}

void SetCCRatingEntry(RatingEntry& entry, const CCStatistics& s) {
  const auto narrow = [](std::int32_t value) {
    // Clamped before the cast: 70000 becomes 65535 and -1 becomes 0, where a bare cast would give
    // 4464 and 65535.
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(value, 0, 0xFFFF));
  };
  entry.rating = narrow(s[0]);
  entry.winsWhite = narrow(s[1]);
  entry.winsBlack = narrow(s[2]);
  entry.drawsWhite = narrow(s[3]);
  entry.drawsBlack = narrow(s[4]);
  entry.lossesWhite = narrow(s[5]);
  entry.lossesBlack = narrow(s[6]);
}

bool CCPaging::Step(Button button) {
  if (count <= 0) return false;
  const int before = page;
  switch (button) {
    case kFirst:
      page = 1;
      break;
    case kPrevious:
      page = page > 1 ? page - 1 : 1;
      break;
    case kNext:
      // If the page lies beyond the count, this brings it back: page 5 of 3 becomes 3 and counts
      // as a step.
      page = page < count ? page + 1 : count;
      break;
    case kLast:
      page = count;
      break;
  }
  return page != before;
}

CCPlay& TheCCPlay() {
  // Built at the first call and the same object from then on, so changes made through the
  // reference are seen by each caller.
  static CCPlay play;
  return play;
}

}  // namespace qv
