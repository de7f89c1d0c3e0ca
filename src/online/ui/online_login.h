// The online log-in flow and the online service's place in the program.
//
// `OnlineLogin` decides whether the user may connect to the service with a
// known account name and password: a user with an account and a kept
// password goes on at once; otherwise the first-time choice, the user and
// password dialog or the new-account dialog run. The dialogs are filled in
// by the windows that show them (`TheOnlineLoginDialogs`); while the
// first-time dialog is missing the room opens without a log-in (its Connect
// command stays greyed), and a missing later dialog refuses.
//
// The account password is never written to the user record or its file: it
// is held in memory for this run of the program only ("Remember my
// password" keeps it until the program ends or the user logs out), handed to
// the service connection when it is made, and wiped there once sent.
//
// The service's fixed values (the game key, the two game identifiers, the
// configuration address and the web verification table) come from [service]
// of qv.ini when set there; they are obfuscation, not secrets.
#pragma once

#include <functional>
#include <string>

#include "online/front/px_connection.h"
#include "online/online_account.h"

namespace qv {

struct OnlineLoginDialogs {
  std::function<int()> firstTime;      // -1 a new account, 1 an existing one, 0 closed
  std::function<bool()> userPassword;  // true when accepted
  std::function<bool()> accountInfo;   // the creating form; true when accepted
};
OnlineLoginDialogs& TheOnlineLoginDialogs();

// What the new-account dialog accepted, read by the flow.
struct NewOnlineAccount {
  std::string name;
  std::string password;
  ServiceAccount account;
  CalendarDate birth;
};
NewOnlineAccount& TheNewOnlineAccount();

// The password of this run (empty for none).
void SetOnlinePassword(const std::string& password);
const std::string& OnlinePassword();
void ForgetOnlinePassword();

// A new password typed in the account dialog's modifying form, held until
// the service confirms the change (empty: the password stays).
void SetChangedOnlinePassword(const std::string& password);
// The service confirmed the account's change: a changed password becomes
// the password of this run, and the user record (which never holds it) is
// saved.
void KeepChangedOnlineAccount();

// True when the user may go to the service; a new account's creation is
// started on the way (its answer comes in the online room).
bool OnlineLogin(bool forceDialogs);
// The password for a log-in: the one held, else asked for (false when the
// user gave none).
bool HoldOnlinePassword();
// The service made the account the new-account dialog asked for: the user's
// record names it from now on.
void KeepNewOnlineAccount();

// The service's fixed values from qv.ini's [service], else the built ones.
ServiceIdentity ReadServiceIdentity(const std::string& iniPath);
// Where the configuration is read from, and how.
ServiceConfigInputs ReadServiceConfigInputs(const std::string& iniPath, const std::string& folder,
                                            const std::string& nickname);

// Fills the hooks of the layers below with the online service's part.
void InstallOnlineService();

}  // namespace qv
