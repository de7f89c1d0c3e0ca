/*
 * Runs the log-in to the online service and holds the password it uses. The account dialogs are
 * callbacks that other code fills in; OnlineLogin picks which to show and reports whether the room
 * may open. Passwords live in two function statics, the held one and a changed one waiting for
 * confirmation, while the user record keeps the account name and flags with its password field
 * zeroed. InstallOnlineService connects all this to the rooms, panels and browser, and the ini
 * readers supply the service's settings.
 */
#include "online/ui/online_login.h"

#include <algorithm>
#include <cstring>

#include "app/app_state.h"
#include "app/users.h"
#include "board/panels/panel_hooks.h"
#include "online/front/network_interface.h"
#include "online/front/web_client.h"
#include "online/front/web_codec.h"
#include "online/ui/lan_play.h"
#include "platform/profile_ini.h"
#include "reference/ui/web_browser_window.h"
#include "shell/play_rooms.h"
#include "shell/room_system.h"

namespace qv {
namespace {

// The password of this run; user-interface thread only.
std::string& HeldPassword() {
  static std::string password;
  return password;
}

// A changed password waiting for the service's yes; user-interface thread
// only.
std::string& ChangedPassword() {
  static std::string password;
  return password;
}

// Overwrites the characters before clearing, because clear() alone only sets the length to zero
// and leaves the old bytes in the buffer.
void Wipe(std::string& text) {
  std::fill(text.begin(), text.end(), '\0');
  text.clear();
}

// What the offline news last answered; the navigation bar's own handler
// takes its place when it is built.
struct OfflineNews {
  std::string text;
  int lastRequestTime = 0;
};
OfflineNews& LastOfflineNews() {
  static OfflineNews news;
  return news;
}

void OnOfflineNewsReply(int, const std::string& text) {
  // These two replies carry no news, so the last good text stays in place.
  if (text == "-1" || text == "-999") return;
  LastOfflineNews().text = text;
}

// Gives the connection only when the front is in service mode and its own connection is the
// current service connection; otherwise null, which callers must check.
CPXConnection* ServiceConnection(CNetworkInterface* front) {
  if (front == nullptr || !front->IsServiceMode()) return nullptr;
  return CurrentServiceConnection() == front->Connection() ? CurrentServiceConnection() : nullptr;
}

// The new account goes to the service; the front's task reports follow.
void CreateNewAccount(CNetworkInterface& front) {
  const NewOnlineAccount& account = TheNewOnlineAccount();
  const ServiceIdentity identity = ReadServiceIdentity(GlobalIniPath());
  // The mode must be set first, since ServiceConnection returns null outside service mode.
  front.SetMode(kModeService);
  front.Command(21);
  front.Command(1);
  CPXConnection* connection = ServiceConnection(&front);
  // The account details are handed over only if the preceding command finished; otherwise just the
  // refresh below happens.
  if (connection != nullptr && connection->LastResult() == kCommandDone) {
    front.SetOwnUserName(account.name.c_str());
    front.SetGameIdentifiers(identity.gameIdentifier.c_str(),
                             identity.tournamentIdentifier.c_str());
    connection->SetLoginPassword(account.password);
    // The log-in that follows the new account's creation uses it too.
    SetOnlinePassword(account.password);
    connection->SetAccount(account.account, true);
    front.Command(32);
    if (front.LastCommandStatus() == kCommandFailed) front.Command(21);
  }
  // The observer is refreshed on success and failure alike, so the menu shows whichever state
  // resulted.
  if (INetMenuInterface* observer = front.Observer()) observer->RequestRefresh(true);
}

}  // namespace

OnlineLoginDialogs& TheOnlineLoginDialogs() {
  static OnlineLoginDialogs dialogs;
  return dialogs;
}

NewOnlineAccount& TheNewOnlineAccount() {
  static NewOnlineAccount account;
  return account;
}

// The argument must not be the reference OnlinePassword() returns, as the old text is wiped before
// the copy. A pending changed password is dropped too.
void SetOnlinePassword(const std::string& password) {
  ForgetOnlinePassword();
  HeldPassword() = password;
}

const std::string& OnlinePassword() {
  return HeldPassword();
}

void ForgetOnlinePassword() {
  Wipe(HeldPassword());
  Wipe(ChangedPassword());
}

void SetChangedOnlinePassword(const std::string& password) {
  Wipe(ChangedPassword());
  ChangedPassword() = password;
}

// Call once the service has accepted the change. With nothing pending, the held password stays as
// it is.
void KeepChangedOnlineAccount() {
  if (std::string& changed = ChangedPassword(); !changed.empty()) {
    Wipe(HeldPassword());
    // The swap hands over the new password and leaves the pending one empty, so a second call
    // cannot apply it again.
    HeldPassword().swap(changed);
  }
  // The record is saved with a zeroed password field even when no change was pending.
  if (UserRecord* user = CurrentUserRecord()) {
    user->onlinePassword.fill('\0');
    SaveUserRecord(*user);
  }
}

bool OnlineLogin(bool forceDialogs) {
  const OnlineLoginDialogs& dialogs = TheOnlineLoginDialogs();
  UserRecord* user = CurrentUserRecord();
  // Until the account dialogs are built the room opens without a log-in;
  // its Connect command stays greyed meanwhile.
  if (!dialogs.firstTime) return true;
  if (user == nullptr) return false;
  // Never kept in the record: the held password stands for it.
  user->onlinePassword.fill('\0');
  // With an account already set, a remembered and still held password skips the dialog; otherwise
  // the password dialog's answer decides.
  if (user->onlineAccountSet != 0 && !forceDialogs) {
    if (user->rememberPassword != 0 && !OnlinePassword().empty()) return true;
    return dialogs.userPassword && dialogs.userPassword();
  }
  // A choice of -1 creates an account, 1 uses an existing one, and any other value gives up.
  // Cancelling the second dialog returns to the first one, so the user can choose again.
  for (;;) {
    const int choice = dialogs.firstTime();
    if (choice == -1) {
      if (!dialogs.accountInfo || !dialogs.accountInfo()) continue;
      CNetworkInterface* front = TheNetworkFront();
      if (front == nullptr) return false;
      // The room steps the service's connection: the creation's answer, and
      // the log-in it offers, come there.
      CreateNewAccount(*front);
      return true;
    }
    if (choice != 1) return false;
    if (dialogs.userPassword && dialogs.userPassword()) return true;
    // Without a password dialog the loop could never succeed for choice 1, so it ends here.
    if (!dialogs.userPassword) return false;
  }
}

bool HoldOnlinePassword() {
  if (!OnlinePassword().empty()) return true;
  const OnlineLoginDialogs& dialogs = TheOnlineLoginDialogs();
  // The dialog's yes is not enough: the password is checked again, so true means one is really
  // held.
  return dialogs.userPassword && dialogs.userPassword() && !OnlinePassword().empty();
}

void KeepNewOnlineAccount() {
  UserRecord* user = CurrentUserRecord();
  const NewOnlineAccount& created = TheNewOnlineAccount();
  if (user == nullptr || created.name.empty()) return;
  // Zeroing the whole field and copying at most its size less one keeps a terminating zero; a
  // longer name is cut.
  user->onlineAccountName.fill('\0');
  std::memcpy(user->onlineAccountName.data(), created.name.data(),
              std::min(created.name.size(), user->onlineAccountName.size() - 1));
  user->onlineAccountSet = 1;
  SaveUserRecord(*user);
}

ServiceIdentity ReadServiceIdentity(const std::string& iniPath) {
  ServiceIdentity identity;
  const auto text = [&iniPath](const char* key, const std::string& fallback, std::size_t max) {
    // A missing or empty key keeps the default from ServiceIdentity, so an empty ini entry cannot
    // blank a setting.
    const std::string value = GetProfileString(iniPath, "service", key, "", max);
    return value.empty() ? fallback : value;
  };
  identity.gameKey = text("GameKey", identity.gameKey, 33);
  identity.gameIdentifier = text("GameId", identity.gameIdentifier, 33);
  identity.tournamentIdentifier = text("TournamentGameId", identity.tournamentIdentifier, 33);
  identity.initAddress = text("InitAddress", identity.initAddress, 256);
  return identity;
}

ServiceConfigInputs ReadServiceConfigInputs(const std::string& iniPath, const std::string& folder,
                                            const std::string& nickname) {
  const ServiceIdentity identity = ReadServiceIdentity(iniPath);
  ServiceConfigInputs inputs;
  inputs.builtInAddress = identity.initAddress;
  inputs.connectUrl = GetProfileString(iniPath, "service", "ConnectURL", "", 256);
  inputs.nickname = nickname;
  inputs.gameIdentifier = identity.gameIdentifier;
  inputs.folder = folder;
  // Both timeouts have a floor of 100 ms: an entry of 20, 0 or -5 becomes 100, while 8000 stays.
  inputs.transport.connectTimeoutMs =
      std::max(100, GetProfileInt(iniPath, "web", "ConnectTimeout", 5000));
  inputs.transport.replyTimeoutMs =
      std::max(100, GetProfileInt(iniPath, "web", "ReplyTimeout", 20000));
  inputs.transport.caFile = GetProfileString(iniPath, "web", "CAFile", "", 256);
  inputs.iniFile = iniPath;
  return inputs;
}

void InstallOnlineService() {
  const std::string ini = GlobalIniPath();
  WebVerificationKeys keys = DefaultVerificationKeys();
  // The table from the ini replaces the keys only if it parses.
  if (ParseVerificationKeys(GetProfileString(ini, "service", "VerificationTable", "", 256), keys))
    SetVerificationKeys(keys);

  TheRoomServices().onlineLogin = [] { return OnlineLogin(false); };
  GamePanelHooks().localAccountName = []() -> std::string {
    CNetworkInterface* front = TheNetworkFront();
    // An empty name is returned until the service connection reaches state 4.
    if (front == nullptr || !front->IsServiceMode() || front->GetConnectionState() < 4) return {};
    return front->GetOwnUserName();
  };
  ThePlayRoomServices().requestOnlineNews = [] {
    TheWebClient().GetOfflineNews(LastOfflineNews().lastRequestTime, OnOfflineNewsReply);
  };
  TheWebBrowserHooks().requestPgn = [](int gameId, std::function<void(const std::string&)> answer) {
    CNetworkInterface* front = TheNetworkFront();
    const std::string name = front != nullptr ? front->GetOwnUserName() : "";
    // The callback is captured by copy, so it outlives this call if the reply comes later.
    TheWebClient().GetPgn(name, gameId, [answer](int, const std::string& text) {
      if (answer) answer(text);
    });
  };
}

}  // namespace qv
