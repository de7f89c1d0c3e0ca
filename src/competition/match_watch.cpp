/*
 * Carries a scheduled game from countdown to end, one tick at a time. WatchScheduledMatch ages the
 * counters in ScheduledMatchState, sends the reminders to a user outside the area, runs the
 * waiting and joining steps for one inside, and lets MenuCountdown write the menu text last. The
 * state is the watch's memory between ticks, and RequestNext may empty it midway, so later steps
 * check it again.
 */
#include "competition/match_watch.h"

#include <strings.h>

#include <cstdio>

namespace qv {

namespace {

void Call(const std::function<void()>& f) {
  if (f) f();
}

bool Show(const MatchWatchActions& act, int message, int priority) {
  return act.showMessage && act.showMessage(message, priority);
}

// The next game asked for: the match emptied but for its notices and clock.
void RequestNext(ScheduledMatchState& m, const MatchWatchActions& act) {
  // Fields not copied return to their defaults; tournamentId 0 then stops the watch at its first
  // guard. The record is replaced before the callback, so whatever that writes survives.
  ScheduledMatchState kept;
  kept.notified = m.notified;
  kept.areaNotice = m.areaNotice;
  kept.timeStamp = m.timeStamp;
  kept.reaskSeconds = m.reaskSeconds;
  kept.minutesShown = m.minutesShown;
  kept.menuKey = m.menuKey;
  m = kept;
  Call(act.requestNextGame);
}

std::string Minutes(const char* format, int minutes) {
  char text[96];
  std::snprintf(text, sizeof text, format, minutes);
  return text;
}

void MenuCountdown(ScheduledMatchState& m, const MatchWatchInputs& in,
                   const MatchWatchActions& act) {
  const int s = m.secondsToStart;
  const int w = in.waitMinutes;
  std::string text;
  // The key encodes kind and minutes, for example -3 for winning, 3 for losing and 3000 for the
  // start, so the menu is redrawn only when either changes.
  int key = kMatchHiddenKey;
  if (in.inArea && (!in.gameRunning || in.spectating) && !in.resumePending) {
    if (m.joined) {
      // Division truncates towards zero: with w 5 and s -130 this is 5 - 2 = 3, and at s -300 it
      // reaches 0 and the text goes.
      const int minutes = w + s / 60;
      if (minutes != 0) {
        text = Minutes("You will win your game in %d minute(s).", minutes);
        key = -minutes;
      }
    } else if (s >= 1 && s <= 299) {
      text = Minutes("Your next tournament game starts in %d minute(s)!", s / 60 + 1);
      key = (s / 60 + 1) * 1000;
    } else if (s < 0 && !m.opponentName.empty()) {
      const int minutes = w + s / 60;
      if (minutes != 0) {
        text = Minutes("You will lose your game in %d minute(s).", minutes);
        key = minutes;
      }
    }
  }
  if (act.menuText) act.menuText(text);
  if (key != m.menuKey) {
    m.menuKey = key;
    Call(act.redrawMenu);
  }
}

}  // namespace

int TournamentWaitMinutes(bool scheduled, bool listed, int timeType, int minutesPerGame) {
  if (!scheduled || !listed || timeType == 1) return 5;
  return minutesPerGame <= 2 ? 1 : minutesPerGame <= 10 ? 3 : 5;
}

void WatchScheduledMatch(ScheduledMatchState& m, const MatchWatchInputs& in,
                         const MatchWatchActions& act) {
  // Returning before the clock is read leaves timeStamp alone, so the next tick that gets through
  // subtracts the whole pause at once.
  if (m.tournamentId == 0 || in.connectionState < 4 || !in.haveTournaments || in.commandPending) {
    if (act.menuText) act.menuText(std::string());
    return;
  }
  if (m.timeStamp == 0) m.timeStamp = in.now;
  const std::int64_t elapsed = in.now - m.timeStamp;
  m.secondsToStart -= static_cast<std::int32_t>(elapsed);
  m.reaskSeconds -= static_cast<std::int32_t>(elapsed);
  m.timeStamp = in.now;
  // Two empty names also compare equal, which keeps the steps for Black from running.
  const bool userWhite = strcasecmp(m.opponentName.c_str(), m.blackName.c_str()) == 0;
  // Kept for the whole tick: RequestNext resets m.secondsToStart, but the branches below go on
  // judging by this value.
  const int s = m.secondsToStart;
  const int waitSeconds = 60 * in.waitMinutes;

  if (m.refreshFlag) {
    if (!in.inArea && !m.notified[0]) {
      m.notified[0] = Show(act, kMatchInProgress, 1);
      Call(act.requestRefresh);
    }
    if (act.menuText) act.menuText(std::string());
    return;
  }
  if (in.inArea && !m.joined && !userWhite && m.reaskSeconds < 0 && in.whiteSessionListed) {
    if (act.setStatus) act.setStatus(kMatchJoinPrompt, 8);
    Call(act.requestRefresh);
    m.reaskSeconds = 60;
  }
  if (!in.inArea && s > -600) {
    if (s < -300) {
      RequestNext(m, act);
      if (m.opponentName.empty()) {
        Show(act, kMatchLostOutside, 7);
        Call(act.requestRefresh);
      }
    } else if (s <= 0 && !m.notified[3]) {
      if (m.opponentName.empty()) {
        if (s < -3) RequestNext(m, act);
      } else if ((m.notified[3] = Show(act, kMatchStarts, 4))) {
        // The earlier reminders are marked too, because once notified[3] is set the chain falls
        // through to the tests below, and s <= 0 would meet the one-minute branch. A refused
        // message leaves its flag false and is retried on the next tick.
        m.notified[2] = m.notified[1] = m.notified[0] = true;
        Call(act.requestRefresh);
      }
    } else if (s < 60 && !m.notified[2]) {
      if ((m.notified[2] = Show(act, kMatchIn1Minute, 3))) {
        m.notified[1] = m.notified[0] = true;
        Call(act.requestRefresh);
      }
    } else if (s < 300 && !m.notified[1]) {
      if ((m.notified[1] = Show(act, kMatchIn5Minutes, 2))) {
        m.notified[0] = true;
        Call(act.requestRefresh);
      }
    } else if (s < 600 && !m.notified[0]) {
      m.notified[0] = Show(act, kMatchIn10Minutes, 1);
      Call(act.requestRefresh);
    }
  }
  if (in.inArea || s <= -600) {
    if (s < 0) {
      if (m.opponentName.empty()) {
        if (s < -3) RequestNext(m, act);
      } else if (!m.areaNotice && !m.joined) {
        if ((m.areaNotice = Show(act, kMatchStarts, 4))) Call(act.requestRefresh);
      }
    }
    if (m.joined && !in.gameRunning && !in.resumePending) {
      if (s < -waitSeconds) {
        // The opponent did not come: the host decides the game from its
        // own record of who came; the user is told, and the next game
        // asked for.
        Call(act.leaveOnlineGame);
        Show(act, kMatchOpponentAbsent, 7);
        Call(act.requestRefresh);
        // Unlike in RequestNext the notices are cleared as well, so the next game begins with its
        // reminders still to come.
        m = ScheduledMatchState{};
        Call(act.requestNextGame);
        return;
      }
      if (!userWhite && !in.readyForOnlinePlay && !in.commandPending && in.whiteSessionListed)
        Call(act.joinWhiteSession);
      // The waiting notice comes once the wait begins, then follows the
      // minutes while it is still up; once closed it stays closed.
      const int minutes = in.waitMinutes + s / 60 + 1;
      const bool firstNotice = m.minutesShown == -1;
      if (minutes != m.minutesShown && (firstNotice || in.promptMessage == kMatchWaitingMinutes)) {
        m.minutesShown = minutes;
        Show(act, kMatchWaitingMinutes, 5);
      }
    }
    // The tournamentId test skips a record that RequestNext emptied earlier in this tick, so the
    // next game is not asked for twice.
    if (!m.joined && m.tournamentId != 0 && s < -waitSeconds) {
      RequestNext(m, act);
      Show(act, kMatchOwnWaitOver, 7);
      Call(act.requestRefresh);
    }
  }
  MenuCountdown(m, in, act);
}

}  // namespace qv
