// The online log-in's three dialogs under offscreen Qt: each dialog's
// checks, and the whole flow driven through the dialogs the program installs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "../../app/app_fixture.h"
#include "../../gui/qt_test_app.h"
#include "../front/service_account_print.h"
#include "app/app_state.h"
#include "app/users.h"
#include "online/front/network_interface.h"
#include "online/front/px_connection.h"
#include "online/ui/online_account_dialogs.h"
#include "online/ui/online_login.h"

namespace qv {
namespace {

// Runs each test on the app fixture's user with a three-line country file in place. The log-in's
// dialogs, new account and password live in globals outside the user record, so they are cleared
// after every test.
class AccountDialogsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ::mkdir(PxFolder().c_str(), 0755);
    // The dialogs read this file for their country list, so it has to exist before one is built.
    // Its CRLF ends and the upper-case KR are there for the parsing tests.
    PutFile(PxFolder() + "/PX country codes.txt",
            "Austria (at)\r\nGermany (de)\r\nKorea, Republic of (KR)\r\n");
    user = CurrentUserRecord();
    ASSERT_NE(user, nullptr);
  }
  // The globals go first, while the base fixture's environment is still up.
  void TearDown() override {
    TheOnlineLoginDialogs() = {};
    TheNewOnlineAccount() = {};
    ForgetOnlinePassword();
    AppFixture::TearDown();
  }

  // Fills a creating form with data that passes every check.
  static void FillValid(AccountInfoDialog& dialog) {
    dialog.NameEdit()->setText("Ada_Lovelace");
    dialog.PasswordEdit()->setText("engine1843");
    dialog.ConfirmationEdit()->setText("engine1843");
    dialog.FirstNameEdit()->setText("Ada");
    dialog.LastNameEdit()->setText("King");
    // With the fixed date below this is far above the age limit of 13.
    dialog.YearSpin()->setValue(1990);
  }

  UserRecord* user = nullptr;
  // A fixed date keeps the age check independent of the clock: born in 2014 means at most 12 in
  // June 2026.
  const CalendarDate today{2026, 6, 15};
};

// Each row starts from a form that would pass and breaks one thing, so the single message expected
// can come only from that field.
TEST_F(AccountDialogsTest, TheCreatingFormRefusesEachBadFieldAndKeepsWhatWasTyped) {
  struct Case {
    const char* what;
    std::function<void(AccountInfoDialog&)> change;
    const char* messageStart;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"valid", [](AccountInfoDialog&) {}, ""},
      {"name starts with a digit", [](AccountInfoDialog& d) { d.NameEdit()->setText("1ada"); },
       "Your username must"},
      {"name of 16", [](AccountInfoDialog& d) { d.NameEdit()->setText("abcdefghijklmnop"); },
       "Your username must"},
      {"mismatch", [](AccountInfoDialog& d) { d.ConfirmationEdit()->setText("engine1844"); },
       "Password and confirmation mismatch!"},
      {"five characters",
       [](AccountInfoDialog& d) {
         // Both edits change together; otherwise the mismatch message would come up and hide the
         // length rule.
         d.PasswordEdit()->setText("abc12");
         d.ConfirmationEdit()->setText("abc12");
       },
       "Your password must"},
      {"password holds the name",
       [](AccountInfoDialog& d) {
         // Long enough and confirmed, so what gets it refused is the user name inside it.
         d.PasswordEdit()->setText("xAda_Lovelace1");
         d.ConfirmationEdit()->setText("xAda_Lovelace1");
       },
       "Your password must"},
      {"first name with @", [](AccountInfoDialog& d) { d.FirstNameEdit()->setText("a@b"); },
       "Your first name must"},
      {"empty last name", [](AccountInfoDialog& d) { d.LastNameEdit()->clear(); },
       "Your last name must"},
      {"twelve years", [](AccountInfoDialog& d) { d.YearSpin()->setValue(2014); },
       "Players under 13"},
      {"no country", [](AccountInfoDialog& d) { d.CountryList()->setCurrentIndex(-1); },
       "Please choose your country."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zero makes the dialog open in its creating form; it is read when the dialog is built, so it
    // has to be set before.
    user->onlineAccountSet = 0;
    AccountInfoDialog dialog(nullptr, today);
    std::vector<std::string> messages;
    // Messages are collected here, so the test can count them and read their text.
    dialog.SetMessageSink([&](const std::string& text) { messages.push_back(text); });
    ASSERT_TRUE(dialog.Creating());
    EXPECT_EQ(dialog.windowTitle(), "Create new user");
    ASSERT_EQ(dialog.CountryList()->count(), 3);
    // The first line is preselected. FillValid picks no country, which is why the accepted row
    // ends with "at".
    EXPECT_EQ(dialog.CountryList()->currentText(), "Austria (at)");
    FillValid(dialog);
    c.change(dialog);
    // Read after the row's change, so a refused "a@b" also has to stay in the field for the user
    // to correct.
    const QString typed = dialog.FirstNameEdit()->text();
    dialog.Accept();
    if (std::string(c.messageStart).empty()) {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(dialog.result(), 1);
      EXPECT_EQ(TheNewOnlineAccount().name, "Ada_Lovelace");
      EXPECT_EQ(TheNewOnlineAccount().password, "engine1843");
      // The country is handed on as the code in the line's parentheses, "at" out of "Austria
      // (at)", and the e-mail left blank stays empty.
      EXPECT_EQ(TheNewOnlineAccount().account, (ServiceAccount{"Ada", "King", "", "at"}))
          << "the names typed go with the new account";
    } else {
      ASSERT_EQ(messages.size(), 1u);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(messages[0].rfind(c.messageStart, 0), 0u) << messages[0];
      EXPECT_EQ(dialog.result(), 0);
      EXPECT_EQ(dialog.FirstNameEdit()->text(), typed);
    }
    // The password never lands in the user record.
    EXPECT_EQ(user->onlinePassword[0], '\0');
  }
}

TEST_F(AccountDialogsTest, CountryLinesAreMatchedByTheirCodeWithoutRegardToCase) {
  const std::vector<std::string> lines = ReadCountryList(PxFolder() + "/PX country codes.txt");
  ASSERT_EQ(lines,
            (std::vector<std::string>{"Austria (at)", "Germany (de)", "Korea, Republic of (KR)"}));
  // The code is compared without case both ways: "DE" finds "(de)" and "kr" finds "(KR)". An
  // unknown or empty code gives -1, which is also the combo box's index for no selection.
  EXPECT_EQ(FindCountryLine(lines, "DE"), 1);
  EXPECT_EQ(FindCountryLine(lines, "kr"), 2);
  EXPECT_EQ(FindCountryLine(lines, "ro"), -1);
  EXPECT_EQ(FindCountryLine(lines, ""), -1);
  // A file that cannot be opened yields an empty list, not an error.
  EXPECT_TRUE(ReadCountryList(Path("missing.txt")).empty());
  PutFile(Path("long.txt"), std::string(300, 'x') + "\n");
  // A line longer than 127 characters is cut, not dropped.
  EXPECT_EQ(ReadCountryList(Path("long.txt"))[0].size(), 127u);

  // Without the file the list is empty and the form is refused, never sent
  // with a made-up country.
  ::unlink((PxFolder() + "/PX country codes.txt").c_str());
  // Built only after the file is gone, since the list is filled on construction.
  AccountInfoDialog dialog(nullptr, today);
  std::vector<std::string> messages;
  dialog.SetMessageSink([&](const std::string& text) { messages.push_back(text); });
  FillValid(dialog);
  EXPECT_EQ(dialog.CountryList()->count(), 0);
  dialog.Accept();
  EXPECT_EQ(messages, std::vector<std::string>{"Please choose your country."});
}

// The modifying form shows the account's texts as the service sent them and
// hands the edited ones to the connection for the change.
TEST_F(AccountDialogsTest, TheModifyingFormShowsTheStoredNamesAndHandsTheEditedOnesOn) {
  // The factories return null because nothing here goes over the network; the front exists only so
  // that the connection can be constructed.
  CNetworkInterface front([](int) -> std::unique_ptr<CNetworkConnection> { return nullptr; },
                          {[]() -> IGameClient* { return nullptr; }, [](IGameClient*) {}});
  CPXConnection connection(front, ServiceIdentity{});
  // The dialog is not passed this connection, so the connection has to exist and hold its account
  // before the dialog is built.
  connection.SetAccount({"Ada", "King", "ada@example.org", "DE"}, false);
  // A set account turns the same dialog into its modifying form.
  user->onlineAccountSet = 1;
  // The password edit is filled from the password held for the session, as the user record does
  // not carry it.
  SetOnlinePassword("engine1843");
  AccountInfoDialog dialog(nullptr, today);
  std::vector<std::string> messages;
  dialog.SetMessageSink([&](const std::string& text) { messages.push_back(text); });
  ASSERT_FALSE(dialog.Creating());
  EXPECT_EQ(dialog.windowTitle(), "Modify user profile");
  EXPECT_EQ(dialog.FirstNameEdit()->text(), "Ada");
  EXPECT_EQ(dialog.LastNameEdit()->text(), "King");
  EXPECT_EQ(dialog.EmailEdit()->text(), "ada@example.org");
  EXPECT_EQ(dialog.CountryList()->currentText(), "Germany (de)");
  EXPECT_EQ(dialog.PasswordEdit()->text(), "engine1843");

  dialog.LastNameEdit()->setText("Lovelace");
  // The confirmation is never typed here, and the unchanged password is still accepted.
  dialog.Accept();
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(dialog.result(), 1);
  ASSERT_NE(connection.EditedAccount(), nullptr);
  // Only the last name was edited, yet the code went in as "DE" and comes out as "de": it is taken
  // from the chosen country line, not from the stored account.
  EXPECT_EQ(*connection.EditedAccount(),
            (ServiceAccount{"Ada", "Lovelace", "ada@example.org", "de"}));
}

// Every field of both dialogs that take a name and a password has its label,
// tied to it; the account dialog's in both forms.
TEST_F(AccountDialogsTest, EachFieldIsLabelled) {
  // Looks among the labels under the field's parent for the one whose buddy is the field. A field
  // without one yields an empty string, so the comparison fails and names the field.
  const auto labelOf = [](QWidget* field) {
    for (QLabel* label : field->parentWidget()->findChildren<QLabel*>())
      if (label->buddy() == field) return label->text();
    return QString();
  };
  // 0 opens the creating form and 1 the modifying one, and both must carry the same labels.
  for (const int hasAccount : {0, 1}) {
    SCOPED_TRACE(hasAccount);
    user->onlineAccountSet = static_cast<std::uint8_t>(hasAccount);
    AccountInfoDialog account(nullptr, today);
    const std::vector<std::pair<QWidget*, QString>> rows = {
        {account.NameEdit(), "User name:"},
        {account.PasswordEdit(), "Password:"},
        {account.ConfirmationEdit(), "Confirmation:"},
        {account.FirstNameEdit(), "First name:"},
        {account.LastNameEdit(), "Last name:"},
        {account.EmailEdit(), "E-mail (optional):"},
        {account.CountryList(), "Country:"},
    };
    for (const auto& [field, text] : rows)
      EXPECT_EQ(labelOf(field), text) << field->objectName().toStdString();
    UserPasswordDialog password(nullptr);
    EXPECT_EQ(labelOf(password.NameEdit()), "User name:");
    EXPECT_EQ(labelOf(password.PasswordEdit()), "Password:");
  }
}

TEST_F(AccountDialogsTest, ThePasswordDialogWantsBothFieldsAndHoldsThePasswordOutsideTheRecord) {
  user->onlineAccountSet = 1;
  std::snprintf(user->onlineAccountName.data(), user->onlineAccountName.size(), "ada");
  user->rememberPassword = 0;
  UserPasswordDialog dialog(nullptr);
  std::vector<std::string> messages;
  dialog.SetMessageSink([&](const std::string& text) { messages.push_back(text); });
  // With an account set the name is fixed and shown only; just the password can be typed.
  EXPECT_FALSE(dialog.NameEdit()->isEnabled());
  EXPECT_EQ(dialog.NameEdit()->text(), "ada");
  EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
  // A refused Accept leaves the result at 0 and the dialog usable, so the same one is filled and
  // accepted below.
  dialog.Accept();
  EXPECT_EQ(messages, std::vector<std::string>{"Please insert a username and a password."});
  EXPECT_EQ(dialog.result(), 0);

  // Sixteen characters have to come back whole from OnlinePassword().
  dialog.PasswordEdit()->setText("abcdefgh12345678");
  dialog.RememberBox()->setChecked(true);
  dialog.Accept();
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(OnlinePassword(), "abcdefgh12345678");
  EXPECT_EQ(user->rememberPassword, 1);
  // Ticking the box stores only the wish to remember; the password itself still stays out of the
  // record.
  EXPECT_EQ(user->onlinePassword[0], '\0');
}

// Acts on each modal dialog in turn as the flow opens it.
class ModalDriver {
 public:
  // Create the driver before starting the flow: the flow blocks in each dialog's own event loop,
  // and only the timer running inside that loop can press the buttons.
  explicit ModalDriver(std::vector<std::function<void(QWidget*)>> steps)
      : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    // An interval of 0 fires on every pass of whichever event loop is running, nested ones
    // included.
    timer_.start(0);
  }
  std::vector<QString> titles;

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A dialog is handled once, however often the timer fires while it is up. When the steps run
    // out, a further dialog is left open and the flow keeps waiting in it, so give one step for
    // each dialog expected.
    if (modal == nullptr || modal == last_.data() || next_ >= steps_.size()) return;
    // The dialog is noted and the index moved on before the step's effects, because a step may
    // itself open a dialog and let the timer call Poll again.
    last_ = modal;
    titles.push_back(modal->windowTitle());
    steps_[next_++](modal);
  }
  std::vector<std::function<void(QWidget*)>> steps_;
  std::size_t next_ = 0;
  // Becomes null when the dialog is deleted, so a later dialog at the same address is not taken
  // for the one already handled.
  QPointer<QWidget> last_;
  QTimer timer_;
};

// The text has to match exactly, mnemonic sign included: the password dialog's button is
// "&Cancel", the account dialog's "Cancel".
QPushButton* Button(QWidget* dialog, const QString& text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

TEST_F(AccountDialogsTest, TheFlowRunsTheInstalledDialogsAndCancelLeadsBackToTheChoice) {
  // Puts the real dialogs into the global that OnlineLogin uses; TearDown takes them out again.
  InstallOnlineAccountDialogs();
  user->onlineAccountSet = 1;
  user->rememberPassword = 0;
  std::snprintf(user->onlineAccountName.data(), user->onlineAccountName.size(), "ada");

  // Existing account chosen: the choice resets the profile (so the name
  // edit opens empty and enabled); a cancelled password dialog returns to the
  // choice, and a closed choice ends the flow.
  {
    ModalDriver driver({[](QWidget* d) { Button(d, "&Use an existing Plexnet account")->click(); },
                        [](QWidget* d) { Button(d, "&Cancel")->click(); },
                        [](QWidget* d) { static_cast<QDialog*>(d)->reject(); }});
    EXPECT_FALSE(OnlineLogin(true));
    EXPECT_EQ(driver.titles, (std::vector<QString>{"First Time OnLine", "User and password",
                                                   "First Time OnLine"}));
    EXPECT_EQ(user->onlineAccountSet, 0);
    EXPECT_EQ(user->onlineAccountName[0], '\0');
  }
  // Accepted with a name and a password: the flow is done.
  {
    ModalDriver driver({[](QWidget* d) { Button(d, "&Use an existing Plexnet account")->click(); },
                        [](QWidget* d) {
                          // The edits are told apart by their order among the dialog's children,
                          // name first and password second, so a new line edit in this dialog
                          // changes what this step fills.
                          auto edits = d->findChildren<QLineEdit*>();
                          ASSERT_EQ(edits.size(), 2);
                          // The name can be typed because choosing an existing account has cleared
                          // the stored one.
                          EXPECT_TRUE(edits[0]->isEnabled());
                          edits[0]->setText("ada");
                          edits[1]->setText("engine1843");
                          Button(d, "&OK")->click();
                        }});
    EXPECT_TRUE(OnlineLogin(true));
    EXPECT_EQ(std::string(user->onlineAccountName.data()), "ada");
    EXPECT_EQ(OnlinePassword(), "engine1843");
  }
  // A new account whose dialog is cancelled shows the choice again.
  {
    // The name "ada" from the previous block is still in the record, and the choice comes up all
    // the same, followed by the creating form.
    ModalDriver driver({[](QWidget* d) { Button(d, "&Create a new Plexnet account")->click(); },
                        [](QWidget* d) { Button(d, "Cancel")->click(); },
                        [](QWidget* d) { static_cast<QDialog*>(d)->reject(); }});
    EXPECT_FALSE(OnlineLogin(true));
    EXPECT_EQ(driver.titles,
              (std::vector<QString>{"First Time OnLine", "Create new user", "First Time OnLine"}));
    // Cancelling hands nothing on; the new account is filled only when the form is accepted.
    EXPECT_TRUE(TheNewOnlineAccount().name.empty());
  }
}

}  // namespace
}  // namespace qv
