/*
 * Fills the shared `TheClanWebRequests()` table with functions that reach the program: the account
 * name, the login state, the message and question boxes, and the web client's clan calls. The clan
 * windows go through this table and never call the web client directly. A request takes the user's
 * name at the moment it is sent, adds the clan id and texts it was given, and hands its reply
 * callback through `DeliverCompetitionAnswer`. `InstallClans` only stores functions; it sends
 * nothing itself.
 */
#include "competition/ui/clan_install.h"

#include <QMessageBox>
#include <string>

#include "app/timers.h"
#include "app/users.h"
#include "competition/ui/clan_pages.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_web.h"
#include "online/front/web_client.h"
#include "shell/main_frame.h"

namespace qv {

void InstallClans() {
  ClanWebRequests& r = TheClanWebRequests();
  // The web host knows the user by his online account, not by the
  // program's player name.
  r.ownName = [] { return WebAccountName(); };
  // Any state from `kWebLoggedInState` upwards counts as logged in. `RequestClans` sends nothing
  // while this is false.
  r.loggedIn = [] { return FrontConnectionState() >= kWebLoggedInState; };
  r.inTournamentArea = [] { return FrontInTournamentArea() != 0; };
  // Unlocking everything does not lift the clans' experience check.
  r.ratedGames = [] { return OwnOnlineRatedGames(nullptr); };
  r.dateText = [](std::int64_t time) { return FormatTimestamp(time); };
  r.showMessage = [](const std::string& text) { ShowCompetitionMessage(text); };
  // The question box blocks, so `yes` has already run when `ask` returns. Answering No or closing
  // the box runs nothing, and the caller is not told.
  r.ask = [](const std::string& text, std::function<void()> yes) {
    if (QMessageBox::question(TheMainFrame(), "Clan", QString::fromStdString(text)) ==
        QMessageBox::Yes)
      yes();
  };
  // Called inside each request rather than once here, so a user who logs in under another account
  // later is sent under the new name.
  const auto user = [] { return WebAccountName(); };
  r.list = [user](ClanReply done) {
    TheWebClient().GetClans(user(), DeliverCompetitionAnswer(std::move(done)));
  };
  r.info = [user](int id, ClanReply done) {
    TheWebClient().GetClanInfo(user(), id, DeliverCompetitionAnswer(std::move(done)));
  };
  r.join = [user](int id, ClanReply done) {
    TheWebClient().JoinClan(user(), id, DeliverCompetitionAnswer(std::move(done)));
  };
  r.leave = [user](int id, ClanReply done) {
    TheWebClient().LeaveClan(user(), id, DeliverCompetitionAnswer(std::move(done)));
  };
  r.create = [user](const std::string& name, const std::string& description, ClanReply done) {
    TheWebClient().CreateClan(user(), name, description, DeliverCompetitionAnswer(std::move(done)));
  };
  r.modify = [user](int id, const std::string& description, ClanReply done) {
    TheWebClient().ModifyClan(user(), id, description, DeliverCompetitionAnswer(std::move(done)));
  };
  r.changeManager = [user](int id, const std::string& name, ClanReply done) {
    TheWebClient().ChangeManager(user(), id, name, DeliverCompetitionAnswer(std::move(done)));
  };
  r.invite = [user](int id, const std::string& name, ClanReply done) {
    TheWebClient().InviteToClan(user(), id, name, DeliverCompetitionAnswer(std::move(done)));
  };
  r.banish = [user](int id, const std::string& name, ClanReply done) {
    TheWebClient().BanishPlayer(user(), id, name, DeliverCompetitionAnswer(std::move(done)));
  };
}

}  // namespace qv
