/*
 * Builds the modal dialogs through which a player chooses, enters, creates or changes an online
 * account, and registers them as hooks that the login code calls. Each dialog reports its outcome
 * through its done() code, with 0 for a cancel. They share the current user record, whose
 * onlineAccountSet decides whether an account is still to be created or is being modified.
 * Passwords go through the login module's functions, and a new account's details are left in
 * `TheNewOnlineAccount`, while changes to an existing one go to the live service connection. The
 * record is changed in memory only; nothing here saves it.
 */
#include "online/ui/online_account_dialogs.h"

#include <strings.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstring>
#include <fstream>

#include "app/app_state.h"
#include "app/users.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "online/front/network_interface.h"
#include "online/front/px_connection.h"
#include "online/ui/online_login.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

constexpr std::size_t kCountryLineLimit = 127;
constexpr char kCountryFile[] = "PX country codes.txt";

// Both dialogs that check their input start with this as their `sink_`, so their complaints go
// through one call.
void ShowAccountWarning(const std::string& text) {
  ShowMessageBox(text, kMbOk | kMbIconWarning | kMbSystemModal);
}

// The limit counts UTF-16 units before the conversion, so the UTF-8 result can hold more bytes: 31
// accented letters of two bytes each give 62.
std::string EditText(const QLineEdit* edit, int limit) {
  return edit->text().left(limit).toStdString();
}

// Clears the field first so that nothing of a longer earlier value remains, then copies at most N
// - 1 bytes to keep a closing zero. With N = 32, a text of 40 bytes is cut to 31.
template <std::size_t N>
void SetFixedField(std::array<char, N>& field, const std::string& text) {
  field.fill('\0');
  std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

QLineEdit* MakePasswordEdit(int limit, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(limit);
  return edit;
}

// Controls are named by their ids in the dialog templates.
void NameControl(QWidget* widget, int id) {
  // Id 5448 gives the object name "control5448".
  widget->setObjectName(QString("control%1").arg(id));
}

// A row's label, tied to its field (a click or its mnemonic reaches it).
QLabel* FieldLabel(const char* text, QWidget* field) {
  auto* label = new QLabel(text, field->parentWidget());
  label->setBuddy(field);
  return label;
}

QFont AccountDialogFont() {
  return QFont("Arial", 10);
}

// The spare button of both templates; never shown.
void AddHiddenButton(QWidget* parent) {
  auto* spare = new QPushButton("?????", parent);
  NameControl(spare, 8);
  spare->hide();
}

// The account dialog while it runs; the GUI thread's alone.
QPointer<AccountInfoDialog>& OpenAccountDialog() {
  // The dialog itself lives on the stack of the accountInfo hook; this pointer lets
  // `CloseAccountDialog` reach it from outside, and is null while none is running.
  static QPointer<AccountInfoDialog> dialog;
  return dialog;
}

// Handed to the account dialog from outside, so that its form check depends on an argument and not
// on the clock.
CalendarDate LocalToday() {
  const QDate date = QDate::currentDate();
  return {date.year(), date.month(), date.day()};
}

}  // namespace

// A file that cannot be opened gives an empty list, not an error. Blank lines are dropped, so an
// index into the result matches the combo box's index and not the line number in the file.
std::vector<std::string> ReadCountryList(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    // The file is read in binary mode, so a Windows line ending leaves its '\r' behind after
    // getline has removed the '\n'.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
      line.pop_back();
    if (line.size() > kCountryLineLimit) line.resize(kCountryLineLimit);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Looks for the line whose last pair of parentheses holds the code, ignoring case, and returns the
// first match or -1.
int FindCountryLine(const std::vector<std::string>& lines, const std::string& code) {
  // Without this, an empty code would match a line ending in "()".
  if (code.empty()) return -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Searching from the end skips parentheses within the name: in "Korea (South) (KR)" the last
    // pair is at 14 and 17, so the two characters from 15, "KR", are compared.
    const std::size_t open = lines[i].rfind('(');
    const std::size_t close = lines[i].rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    const std::string lineCode = lines[i].substr(open + 1, close - open - 1);
    if (strcasecmp(lineCode.c_str(), code.c_str()) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Puts the current user back to the state before any online account: no name or password, the
// remember box ticked and fresh ratings. The password held for this run is forgotten too, or it
// would outlive the account it belonged to.
void ResetOnlineProfile() {
  UserRecord* user = CurrentUserRecord();
  if (user == nullptr) return;
  user->onlineAccountName.fill('\0');
  user->onlinePassword.fill('\0');
  user->rememberPassword = 1;
  // This is what makes the later dialogs offer an editable name and the account dialog open for
  // creation.
  user->onlineAccountSet = 0;
  for (RatingCategory& category : user->onlineRatings) {
    // Resets the whole record first, so that the other values of the category do not survive
    // beside the new ratings.
    category = RatingCategory{};
    category.rating = 1200;
    category.bestRating = 1200;
  }
  ForgetOnlinePassword();
}

// Ends with -1 for a new account and 1 for an existing one. Both buttons reset the profile first,
// so the dialog that follows starts without an account; leaving by any other way changes nothing.
FirstTimeOnlineDialog::FirstTimeOnlineDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("First Time OnLine");
  setFont(AccountDialogFont());
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      "To play chess online on Plexnet, you need to create an Plexnet player account. If you "
      "played other Norvexa games online, you most certainly have an account and you can use it "
      "instead of creating a new one.",
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  create_ = new QPushButton("&Create a new Plexnet account", this);
  existing_ = new QPushButton("&Use an existing Plexnet account", this);
  NameControl(intro, 5420);
  NameControl(create_, 5442);
  NameControl(existing_, 5443);
  layout->addWidget(create_);
  layout->addWidget(existing_);
  auto* attention = new QLabel("ATTENTION! GAME EXPERIENCE MAY CHANGE DURING ONLINE PLAY", this);
  QFont small("Arial", 8);
  small.setWeight(QFont::Normal);
  attention->setFont(small);
  NameControl(attention, 5421);
  layout->addWidget(attention);
  connect(create_, &QPushButton::clicked, this, [this] {
    ResetOnlineProfile();
    done(-1);
  });
  connect(existing_, &QPushButton::clicked, this, [this] {
    ResetOnlineProfile();
    done(1);
  });
  CenterWindow(this, MainWindow());
}

// Once an account is set, its name is shown but locked and only the password can be typed. The
// password field starts empty in either case.
UserPasswordDialog::UserPasswordDialog(QWidget* parent)
    : QDialog(parent), sink_(ShowAccountWarning) {
  setWindowTitle("User and password");
  setFont(AccountDialogFont());
  const UserRecord* user = CurrentUserRecord();
  const bool hasAccount = user != nullptr && user->onlineAccountSet != 0;
  auto* layout = new QGridLayout(this);
  name_ = new QLineEdit(this);
  name_->setMaxLength(32);
  name_->setEnabled(!hasAccount);
  if (hasAccount) name_->setText(QString::fromUtf8(user->onlineAccountName.data()));
  password_ = MakePasswordEdit(16, this);
  remember_ = new QCheckBox("Remember my password", this);
  remember_->setChecked(user != nullptr && user->rememberPassword != 0);
  auto* ok = new QPushButton("&OK", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  auto* hint = new QLabel(
      "Forgotten your user name or password? You can have them sent to you on the service's web "
      "site.",
      this);
  hint->setWordWrap(true);
  NameControl(name_, 5448);
  NameControl(password_, 5449);
  NameControl(remember_, 5446);
  NameControl(ok, 5447);
  NameControl(cancel, 7);
  NameControl(hint, 5420);
  layout->addWidget(FieldLabel("User name:", name_), 0, 0);
  layout->addWidget(name_, 0, 1, 1, 2);
  layout->addWidget(FieldLabel("Password:", password_), 1, 0);
  layout->addWidget(password_, 1, 1, 1, 2);
  layout->addWidget(remember_, 2, 0, 1, 3);
  layout->addWidget(ok, 3, 1);
  layout->addWidget(cancel, 3, 2);
  layout->addWidget(hint, 4, 0, 1, 3);
  AddHiddenButton(this);
  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  CenterWindow(this, MainWindow());
}

// Without a user record nothing happens and the dialog stays open. Otherwise it closes only when
// both name and password are filled in.
void UserPasswordDialog::Accept() {
  UserRecord* user = CurrentUserRecord();
  const std::string name = EditText(name_, 31);
  const std::string password = EditText(password_, 16);
  if (user == nullptr) return;
  // Stored ahead of the check, so the record takes the typed name even when the form is still
  // incomplete; the password and the remember setting wait until both fields are filled.
  SetFixedField(user->onlineAccountName, name);
  if (name.empty() || password.empty()) {
    sink_("Please insert a username and a password.");
    return;
  }
  // The password is handed to the login module and not written into the user record here.
  SetOnlinePassword(password);
  user->rememberPassword = remember_->isChecked() ? 1 : 0;
  done(1);
}

// One dialog serves both creating and modifying; `creating_` picks the title, the starting values,
// whether the name can be edited and whether the birth date is shown.
AccountInfoDialog::AccountInfoDialog(QWidget* parent, const CalendarDate& today)
    : QDialog(parent), today_(today), sink_(ShowAccountWarning) {
  const UserRecord* user = CurrentUserRecord();
  // A missing user record counts as creating.
  creating_ = user == nullptr || user->onlineAccountSet == 0;
  setWindowTitle(creating_ ? "Create new user" : "Modify user profile");
  setFont(AccountDialogFont());

  const CPXConnection* connection = CurrentServiceConnection();
  // Stays null when creating or when there is no service connection; the personal fields then
  // start empty, and in modify mode no country is selected.
  const ServiceAccount* current =
      !creating_ && connection != nullptr ? connection->Account() : nullptr;
  CNetworkInterface* front = TheNetworkFront();

  auto* layout = new QGridLayout(this);
  int row = 0;
  // Captures `row` by reference, so each call moves the grid on by one line and the order of the
  // calls is the order on the screen. The field needs its parent already, because the label is
  // given the same one.
  const auto addRow = [&](const char* label, QWidget* field) {
    layout->addWidget(FieldLabel(label, field), row, 0);
    layout->addWidget(field, row, 1, 1, 3);
    ++row;
  };
  name_ = new QLineEdit(this);
  name_->setMaxLength(32);
  name_->setEnabled(creating_);
  // A new account is offered the program user's name as a start; an existing one shows the name
  // the network front holds.
  name_->setText(QString::fromStdString(
      creating_ ? CurrentUserName() : (front != nullptr ? front->GetOwnUserName() : "")));
  addRow("User name:", name_);
  password_ = MakePasswordEdit(16, this);
  confirmation_ = MakePasswordEdit(16, this);
  if (!creating_) {
    // Both fields start with this run's password, so a form left untouched passes as unchanged in
    // `Accept`.
    password_->setText(QString::fromStdString(OnlinePassword()));
    confirmation_->setText(password_->text());
  }
  addRow("Password:", password_);
  addRow("Confirmation:", confirmation_);
  firstName_ = new QLineEdit(this);
  firstName_->setMaxLength(32);
  addRow("First name:", firstName_);
  lastName_ = new QLineEdit(this);
  lastName_->setMaxLength(32);
  addRow("Last name:", lastName_);
  email_ = new QLineEdit(this);
  email_->setMaxLength(128);
  if (current != nullptr) {
    firstName_->setText(QString::fromStdString(current->firstName));
    lastName_->setText(QString::fromStdString(current->lastName));
    email_->setText(QString::fromStdString(current->email));
  }
  addRow("E-mail (optional):", email_);

  country_ = new QComboBox(this);
  const std::vector<std::string> lines = ReadCountryList(PxFolder() + "/" + kCountryFile);
  for (const std::string& line : lines)
    country_->addItem(QString::fromStdString(line));
  // Creating preselects the first line of the list. An empty list or a code that is not found
  // gives -1, which leaves the box without a selection.
  country_->setCurrentIndex(creating_ ? (lines.empty() ? -1 : 0)
                                      : FindCountryLine(lines, current != nullptr
                                                                   ? CountryCode(current->country)
                                                                   : std::string()));
  addRow("Country:", country_);

  birthLabel_ = new QLabel("Birth date: (mm/dd/yyyy)", this);
  month_ = new QSpinBox(this);
  month_->setRange(1, 12);
  month_->setValue(1);
  day_ = new QSpinBox(this);
  // The day's range does not follow the month, so a date such as 2/31 can be entered; the three
  // values go to `CheckAccountForm` together.
  day_->setRange(1, 31);
  day_->setValue(1);
  year_ = new QSpinBox(this);
  year_->setRange(1, 2020);
  year_->setValue(2000);
  layout->addWidget(birthLabel_, row, 0);
  layout->addWidget(month_, row, 1);
  layout->addWidget(day_, row, 2);
  layout->addWidget(year_, row, 3);
  ++row;
  // Only a new account records a birth date. When modifying, the hidden boxes keep 1/1/2000, and
  // that date still goes into the form that is checked.
  for (QWidget* widget : {static_cast<QWidget*>(birthLabel_), static_cast<QWidget*>(month_),
                          static_cast<QWidget*>(day_), static_cast<QWidget*>(year_)})
    widget->setVisible(creating_);

  remember_ = new QCheckBox("Remember my password", this);
  remember_->setChecked(user != nullptr && user->rememberPassword != 0);
  layout->addWidget(remember_, row++, 0, 1, 4);
  auto* set = new QPushButton("Set", this);
  set->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  layout->addWidget(set, row, 1);
  layout->addWidget(cancel, row, 2);
  AddHiddenButton(this);
  NameControl(name_, 5448);
  NameControl(password_, 5449);
  NameControl(confirmation_, 5455);
  NameControl(firstName_, 5456);
  NameControl(lastName_, 5457);
  NameControl(email_, 5458);
  NameControl(country_, 5461);
  NameControl(birthLabel_, 5459);
  NameControl(month_, 5578);
  NameControl(day_, 5579);
  NameControl(year_, 5580);
  NameControl(remember_, 5446);
  NameControl(set, 5447);
  NameControl(cancel, 7);
  connect(set, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  CenterWindow(this, MainWindow());
}

// Gathers the fields into a form and has it checked before anything is stored, so a refused form
// leaves the record, the connection and the pending new account as they were.
void AccountInfoDialog::Accept() {
  AccountForm form;
  form.creating = creating_;
  form.name = EditText(name_, 28);
  form.password = EditText(password_, 16);
  form.confirmation = EditText(confirmation_, 16);
  form.firstName = EditText(firstName_, 32);
  form.lastName = EditText(lastName_, 32);
  form.email = EditText(email_, 128);
  // With no selection the form's country stays empty, and the check sees it that way.
  if (country_->currentIndex() >= 0) form.country = country_->currentText().toStdString();
  form.birth = {year_->value(), month_->value(), day_->value()};

  const AccountFormCheck check = CheckAccountForm(form, today_);
  if (check != AccountFormCheck::kAccepted) {
    // Disabled while the warning is up, so that the form cannot be edited or submitted again until
    // the message has been dealt with.
    setEnabled(false);
    sink_(AccountFormMessage(check));
    setEnabled(true);
    return;
  }
  ServiceAccount account;
  account.firstName = form.firstName;
  account.lastName = form.lastName;
  account.email = form.email;
  // The form carries the whole line from the list, while the account takes only what `CountryCode`
  // makes of it.
  account.country = CountryCode(form.country);
  if (creating_) {
    NewOnlineAccount& created = TheNewOnlineAccount();
    // Emptied first so that nothing of an earlier attempt is left. Creating only fills this record
    // and does not touch the service connection.
    created = {};
    created.name = form.name;
    created.password = form.password;
    created.account = account;
    created.birth = form.birth;
  } else if (CPXConnection* connection = CurrentServiceConnection()) {
    connection->SetAccount(account, true);
    // A password other than the one of this run goes with the change.
    const std::string changed = form.password != OnlinePassword() ? form.password : "";
    // The connection and the login module are given the same value; a password equal to this run's
    // reaches both as an empty string.
    connection->SetNewPassword(changed);
    SetChangedOnlinePassword(changed);
  }
  // Applies in both modes, and only once the form has been accepted.
  if (UserRecord* user = CurrentUserRecord())
    user->rememberPassword = remember_->isChecked() ? 1 : 0;
  done(1);
}

// Ends a running account dialog just as its Cancel button does, so the accountInfo hook returns
// false. Without an open dialog it does nothing.
void CloseAccountDialog() {
  if (AccountInfoDialog* dialog = OpenAccountDialog().data()) dialog->done(0);
}

void InstallOnlineAccountDialogs() {
  OnlineLoginDialogs& dialogs = TheOnlineLoginDialogs();
  // Passes the dialog's own code on, because the caller has to tell -1, 1 and 0 apart; the other
  // two hooks reduce theirs to accepted or not.
  dialogs.firstTime = [] {
    FirstTimeOnlineDialog dialog(MainWindow());
    return RunModalDialog(&dialog, true);
  };
  dialogs.userPassword = [] {
    UserPasswordDialog dialog(MainWindow());
    return RunModalDialog(&dialog, true) == 1;
  };
  dialogs.accountInfo = [] {
    AccountInfoDialog dialog(MainWindow(), LocalToday());
    // Set only for the length of the modal run, which is the time in which `CloseAccountDialog`
    // can end it.
    OpenAccountDialog() = &dialog;
    const bool accepted = RunModalDialog(&dialog, true) == 1;
    OpenAccountDialog() = nullptr;
    return accepted;
  };
}

}  // namespace qv
