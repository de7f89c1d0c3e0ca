// The three modal dialogs of the online log-in: the first-time choice
// between an existing and a new service account, the user name and password
// dialog, and the account dialog that creates a new account or modifies the
// data of the signed-in one. `InstallOnlineAccountDialogs` hands them to
// the log-in flow (`TheOnlineLoginDialogs`, online_login.h).
//
// The dialogs keep no password in the user record: an accepted password goes
// to the flow's password of this run (`SetOnlinePassword`) or, for a new
// account, into `TheNewOnlineAccount`.
//
// A failed check shows its text through the dialog's message sink (a
// warning box by default) and the dialog stays open with the typed data.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "online/online_account.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv {

using AccountMessageSink = std::function<void(const std::string& text)>;

// The first-time choice: ends with -1 (a new account), 1 (an existing one)
// or 0 (closed). Both buttons reset the user's online profile first.
class FirstTimeOnlineDialog : public QDialog {
 public:
  explicit FirstTimeOnlineDialog(QWidget* parent);
  QPushButton* CreateButton() const { return create_; }
  QPushButton* ExistingButton() const { return existing_; }

 private:
  QPushButton* create_;
  QPushButton* existing_;
};

// User name and password: ends with 1 when both were given, else 0.
class UserPasswordDialog : public QDialog {
 public:
  explicit UserPasswordDialog(QWidget* parent);
  void SetMessageSink(AccountMessageSink sink) { sink_ = std::move(sink); }
  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* PasswordEdit() const { return password_; }
  QCheckBox* RememberBox() const { return remember_; }
  void Accept();

 private:
  QLineEdit* name_;
  QLineEdit* password_;
  QCheckBox* remember_;
  AccountMessageSink sink_;
};

// The account dialog: creating while the user has no account, modifying
// otherwise. Ends with 1 when the data passed every check, else 0.
class AccountInfoDialog : public QDialog {
 public:
  AccountInfoDialog(QWidget* parent, const CalendarDate& today);
  void SetMessageSink(AccountMessageSink sink) { sink_ = std::move(sink); }
  bool Creating() const { return creating_; }
  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* PasswordEdit() const { return password_; }
  QLineEdit* ConfirmationEdit() const { return confirmation_; }
  QLineEdit* FirstNameEdit() const { return firstName_; }
  QLineEdit* LastNameEdit() const { return lastName_; }
  QLineEdit* EmailEdit() const { return email_; }
  QComboBox* CountryList() const { return country_; }
  QSpinBox* MonthSpin() const { return month_; }
  QSpinBox* DaySpin() const { return day_; }
  QSpinBox* YearSpin() const { return year_; }
  QCheckBox* RememberBox() const { return remember_; }
  void Accept();

 private:
  CalendarDate today_;
  bool creating_;
  QLineEdit* name_;
  QLineEdit* password_;
  QLineEdit* confirmation_;
  QLineEdit* firstName_;
  QLineEdit* lastName_;
  QLineEdit* email_;
  QComboBox* country_;
  QLabel* birthLabel_;
  QSpinBox* month_;
  QSpinBox* day_;
  QSpinBox* year_;
  QCheckBox* remember_;
  AccountMessageSink sink_;
};

// The lines of the country list file, each cut to 127 characters; empty
// when the file is missing.
std::vector<std::string> ReadCountryList(const std::string& path);
// The line whose code matches code without regard to case; -1 for none.
int FindCountryLine(const std::vector<std::string>& lines, const std::string& code);

// Empties the user's account name and password, sets "remember", clears the
// account flag and resets the online ratings.
void ResetOnlineProfile();

// The account dialog run by the log-in flow or Modify User Info, while it
// is open: logging out closes it, as if cancelled.
void CloseAccountDialog();

// Fills the log-in flow's dialogs.
void InstallOnlineAccountDialogs();

}  // namespace qv
