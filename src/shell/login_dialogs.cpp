/*
 * Runs the player login: a dialog that logs in, creates or deletes players, and the wizard it
 * opens to make a new one. The dialog reads a scanned list of names, which must be filled before
 * it is built; RunLoginDialog does that, shows it modally, and then quits or plays the login
 * sound. The wizard shows a chain of modal pages that share one NewPlayerAnswers, so answers
 * survive going back and forth. Its last page creates the user and leaves the name as the pending
 * login, which the dialog picks up to log that player in. The list, pending name, beginner flag,
 * service table and observer are kept in accessor functions for the GUI thread alone.
 */
#include "shell/login_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "app/users.h"
#include "game/game_services.h"
#include "game/players/avatars.h"
#include "gui/data/bitmap_file.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "gui/sound/sound_layer.h"
#include "gui/sound/wav_files.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/qt/loop_control.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/play_rooms.h"

namespace qv {

namespace {

// The kText numbers are ids for LoadText.
constexpr int kTextRatingRange = 169;
// Login adds a blank, the path of the user record and a full stop after this text; the summary
// page does the same with kTextCannotCreate.
constexpr int kTextCannotWrite = 305;
constexpr int kTextCannotCreate = 303;
constexpr int kTextCannotRemoveLoggedIn = 1081;
// Goes through WithName, which puts the player's name in place of the "%s".
constexpr int kTextConfirmDelete = 1084;
constexpr int kTextNameTooShort = 59944;
constexpr int kTextExitNow = 10147;
constexpr int kTextQuit = 60018;
constexpr int kTextCancel = 60019;
// The complaint about the name of the built-in player that stands for nobody.
constexpr char kTextNameIsNobody[] =
    "'%s' is the name the program uses while nobody is logged in, so no player can have it."
    "\r\nPlease enter a different player name.";

// Counted in characters of the edit field, while kNameBytes counts UTF-8 bytes. 15 characters of
// three bytes each make 45 bytes, so the field limit alone does not keep a name within the record.
constexpr int kNameFieldChars = 15;  // what the name page lets the user type
constexpr int kNameBytes = 31;       // what the user record holds
// ReadAvatarPicture takes only pictures of exactly this width and height; the list cells and the
// preview are laid out from the same two numbers.
constexpr int kAvatarWidth = 76;
constexpr int kAvatarHeight = 97;
constexpr int kAvatarCellMargin = 14;  // around each picture of the avatar list

// Starting ratings by age class (rows) and knowledge level (columns).
constexpr std::array<std::array<int, 3>, 5> kStartingRatings = {{
    {600, 900, 1200},
    {450, 750, 1050},
    {400, 700, 900},
    {350, 500, 750},
    {300, 450, 600},
}};

// The GUI thread's alone (checked in the check build).
std::vector<std::string>& KnownLoginUsers() {
  QV_ASSERT_GUI_THREAD();
  // Rows of the login list are indexes into this vector, so the list widget has to be refilled
  // whenever the vector is scanned again.
  static std::vector<std::string> loginUsers;
  return loginUsers;
}
// The GUI thread's alone (checked in the check build).
std::string& PendingLogin() {
  QV_ASSERT_GUI_THREAD();
  // The name the wizard's summary page leaves for LoginDialog::NewPlayer; empty means that nobody
  // is to be logged in.
  static std::string pendingLogin;
  return pendingLogin;
}
// The GUI thread's alone (checked in the check build).
int& BeginnerModeChoice() {
  QV_ASSERT_GUI_THREAD();
  // Holds 0 or 1 only, since SetBeginnerMode turns any other value into 1.
  static int beginnerMode = 0;
  return beginnerMode;
}
// The GUI thread's alone (checked in the check build).
LoginServices& LoginServicesTable() {
  QV_ASSERT_GUI_THREAD();
  // Starts with its entries empty; the code that uses an entry tests it first and has its own way
  // to go on without it.
  static LoginServices services;
  return services;
}
// The GUI thread's alone (checked in the check build).
std::function<void(QDialog&)>& LoginDialogObserver() {
  QV_ASSERT_GUI_THREAD();
  static std::function<void(QDialog&)> observer;
  return observer;
}

// The type is registered once, on the first call, and then shared by the login dialog and the
// wizard pages, so that the event they post is the one their event() recognises.
QEvent::Type ShownEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// The built-in user that stands for nobody, in either spelling; an empty name
// (nobody at all) counts as the same.
bool IsNobody(const std::string& name) {
  return name.empty() || EqualsNoCase(name, kNoUserName) || EqualsNoCase(name, "aucun utilisateur");
}

// The text with its first "%s" replaced by the value (never used as a format).
std::string WithName(std::string text, const std::string& value) {
  // Text without the marker comes back unchanged, and a percent sign inside the value is put in as
  // it stands.
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// Only spaces and tabs count as blanks. Text made of nothing else gives an empty string; blanks
// between words stay.
std::string TrimBlanks(std::string text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Cut to at most max bytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t n = max;
  // text[n] is the first byte to be dropped. While it is a continuation byte (binary 10xxxxxx) the
  // cut would fall inside a character, so it moves back. With max 31 and a two-byte character at
  // bytes 30 and 31, n goes to 30 and the whole character is dropped.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
    --n;
  text.resize(n);
  return text;
}

// Counts characters by skipping continuation bytes, so a lone accented letter of two bytes has
// length 1 and the name page treats it as a single character.
std::size_t Utf8Length(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Compared unsigned: where char is signed, the bytes of non-ASCII letters are negative and
    // would all pass for control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

// The text of a name complaint of ValidatePlayerName or CreateUser.
std::string ComplaintText(int id, const std::string& name) {
  std::string text = WithName(LoadText(id), name);
  // The name is already in the text here, so the limit of 511 bytes covers both together.
  if (text.size() > 511) text = CutUtf8(text, 511);
  return text;
}

// Posts the event instead of calling the observer directly, so the observer runs from the event
// loop once the show event has been handled. The flag keeps a dialog that is hidden and shown
// again from reporting twice. Qt owns and deletes the posted event.
void NotifyShown(QDialog* dialog, bool& shownOnce) {
  if (shownOnce) return;
  shownOnce = true;
  QCoreApplication::postEvent(dialog, new QEvent(ShownEventType()));
}

// An installed quitProgram service takes the place of QuitProgramOrderly completely; the two never
// run together.
void QuitProgram() {
  if (LoginServicesTable().quitProgram)
    LoginServicesTable().quitProgram();
  else
    QuitProgramOrderly();
}

// The wizard's pages come up one after the other as one window would: the
// same size (room for the largest page and the whole title) at the place the
// page before stood.
struct WizardPlace {
  // A default QSize is invalid, and WizardPageSize takes that as "not measured yet".
  QSize size;
  QPoint position;
  // False until the first page of a run has closed; until then position means nothing.
  bool placed = false;
};
// The GUI thread's alone (checked in the check build).
WizardPlace& KeptWizardPlace() {
  QV_ASSERT_GUI_THREAD();
  static WizardPlace wizardPlace;
  return wizardPlace;
}

// Declared early because RunPage needs it, while its body needs the page factories further down.
QSize WizardPageSize(QWidget* owner);

// Runs one page modally and returns its result code. The first page of a run is centred over its
// owner, or over the main window without one; later pages go where the page before was left, even
// if the user dragged it.
int RunPage(NewPlayerPage& page) {
  page.setFixedSize(WizardPageSize(page.parentWidget()));
  if (KeptWizardPlace().placed) {
    page.move(KeptWizardPlace().position);
  } else {
    QWidget* reference = page.parentWidget() != nullptr ? page.parentWidget() : MainWindow();
    if (reference != nullptr) CenterWindow(&page, reference);
  }
  const int result = RunModalDialog(&page, false);
  // Read after the modal loop but while the page still exists, so the next page opens where the
  // user last had this one.
  KeptWizardPlace().position = page.pos();
  KeptWizardPlace().placed = true;
  return result;
}

// A picture label that reports clicks.
class PreviewLabel : public QLabel {
 public:
  // The callback may be empty; a click then does no more than a plain QLabel would.
  explicit PreviewLabel(QWidget* parent, std::function<void()> clicked)
      : QLabel(parent), clicked_(std::move(clicked)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (clicked_) clicked_();
  }

 private:
  std::function<void()> clicked_;
};

}  // namespace

// ---- State ----------------------------------------------------------------------

int BeginnerMode() {
  return BeginnerModeChoice();
}

// Callers pass a bool or an int; both end up as 0 or 1.
void SetBeginnerMode(int on) {
  BeginnerModeChoice() = on != 0 ? 1 : 0;
}

std::string PendingLoginName() {
  return PendingLogin();
}

// Copies the names out of the users module's shared list, at most kMaxUsers of them, so that the
// dialog keeps its own list after the shared one is freed.
void ScanLoginUsers() {
  // The users module keeps one shared list; leave it as it was found.
  const bool wasEmpty = UserListCount() == 0;
  ScanUsers();
  KnownLoginUsers().clear();
  for (int i = 0; i < UserListCount() && i < kMaxUsers; ++i)
    KnownLoginUsers().push_back(UserListName(i));
  if (wasEmpty) FreeUserList();
}

// Empties the list that LoginUsers hands out; RunLoginDialog calls it once the dialog is gone.
void FreeLoginUsers() {
  KnownLoginUsers().clear();
}

// The reference is to the live list, and the next scan or FreeLoginUsers changes it. Copy a name
// that has to last longer.
const std::vector<std::string>& LoginUsers() {
  return KnownLoginUsers();
}

// Looks the rating up by age class and knowledge level. Age class 2 (12 to 14) with level 1
// (played before) gives row 2, column 1, which is 700. Level 3, an official rating, has no column,
// so it leaves the rating as it is, as does any other value out of range.
void StartingRatingFor(NewPlayerAnswers& answers) {
  if (answers.ageClass < 0 || answers.ageClass >= static_cast<int>(kStartingRatings.size()) ||
      answers.knowledgeLevel < 0 || answers.knowledgeLevel > 2) {
    return;
  }
  answers.rating = kStartingRatings[static_cast<std::size_t>(answers.ageClass)]
                                   [static_cast<std::size_t>(answers.knowledgeLevel)];
}

// Replaces the whole table, so an entry left empty in the new one drops the service set before.
void SetLoginServices(LoginServices services) {
  LoginServicesTable() = std::move(services);
}

LoginServices& TheLoginServices() {
  return LoginServicesTable();
}

// The observer is called with each login dialog or wizard page after it is first shown; an empty
// function turns this off.
void SetLoginDialogObserver(std::function<void(QDialog&)> observer) {
  LoginDialogObserver() = std::move(observer);
}

// Shuts down in a fixed order: the closing flag first, then the engines, the online game and the
// user's log-off, and the main window last. Services that are not installed are skipped.
void QuitProgramOrderly() {
  SetAppClosing(true);
  const MainFrameServices& frame = TheMainFrameServices();
  if (frame.stopGameEngines) frame.stopGameEngines();
  SetActivityLevel(-1);
  if (frame.leaveOnlineGame) frame.leaveOnlineGame();
  if (frame.netExitGameTask) frame.netExitGameTask();
  if (TheAppState() != nullptr) LogOffUser();
  if (MainFrame* main = TheMainFrame()) {
    main->hide();
    // The window is deleted only when control is back in an event loop, so functions still on the
    // stack, such as RunLoginDialog, can return first.
    main->deleteLater();  // its end posts the quit message
  } else {
    PostQuitMessage(0);
  }
}

// Returns a null image for an empty path, an unreadable file, or a picture that is not 24-bit or
// not exactly the avatar size. Callers test isNull() and show black instead.
QImage ReadAvatarPicture(const std::string& path) {
  if (path.empty()) return {};
  // Read as the avatar dialog's "&Load" reads a picture before it takes it,
  // so that every avatar it took shows here (top-down rows and the old
  // 12-byte header included).
  const BitmapFile file = ReadBitmapFile(path);
  if (file.status != BitmapStatus::kOk || file.bitCount != 24 ||
      file.image.width() != kAvatarWidth || file.image.height() != kAvatarHeight)
    return {};
  return file.image;
}

// ---- The login dialog -------------------------------------------------------------

LoginDialog::LoginDialog(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Player Login"));
  list_ = new QListWidget(this);
  // The list and the buttons are named by their control ids in decimal, so they can be found by
  // number among the dialog's children.
  list_->setObjectName(QString::number(kLoginList));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  auto make = [this](const QString& text, int id) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::number(id));
    // Otherwise a button with the focus would become the dialog's default, and Enter would no
    // longer mean Login.
    button->setAutoDefault(false);
    return button;
  };
  login_ = make(QStringLiteral("Login"), kLoginButton);
  newPlayer_ = make(QStringLiteral("New Player"), kNewPlayerButton);
  delete_ = make(QStringLiteral("Delete Player"), kDeletePlayerButton);
  cancel_ = make(QString::fromStdString(LoadText(kTextCancel)), kLoginCancelButton);
  quit_ = make(QString::fromStdString(LoadText(kTextQuit)), kLoginQuitButton);
  login_->setDefault(true);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {login_, newPlayer_, delete_})
    buttons->addWidget(button);
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(quit_);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);

  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Login(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { UpdateLoginButtons(); });
  connect(login_, &QPushButton::clicked, this, [this] { Login(); });
  connect(newPlayer_, &QPushButton::clicked, this, [this] { NewPlayer(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeletePlayer(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelOrQuit(kLoginCancelButton); });
  connect(quit_, &QPushButton::clicked, this, [this] { CancelOrQuit(kLoginQuitButton); });

  FillList();
  // Needed even though selecting a row updates the buttons too: with no players FillList returns
  // before it selects anything.
  UpdateLoginButtons();
  // Just one of the two is shown. The built-in "no user" has a name, so it gets the cancel button,
  // which UpdateLoginButtons then labels as quitting.
  const bool someone = !CurrentUserName().empty();
  cancel_->setVisible(someone);
  quit_->setVisible(!someone);
  adjustSize();
  CenterWindow(this, MainWindow());
}

// Returns a button whether or not it is visible, and null for an id that is not one of the five.
QPushButton* LoginDialog::button(int id) const {
  switch (id) {
    case kLoginButton:
      return login_;
    case kNewPlayerButton:
      return newPlayer_;
    case kDeletePlayerButton:
      return delete_;
    case kLoginCancelButton:
      return cancel_;
    case kLoginQuitButton:
      return quit_;
    default:
      return nullptr;
  }
}

// Rebuilds the list in the order of the scanned names and selects the current player, or the last
// user from the settings when there is no current name. A name that is not found selects the first
// row.
void LoginDialog::FillList() {
  list_->clear();
  for (const std::string& name : KnownLoginUsers())
    list_->addItem(QString::fromStdString(name));
  if (KnownLoginUsers().empty()) return;
  const std::string current = CurrentUserName();
  std::string wanted = current;
  if (current.empty()) {
    const AppSettings* settings = TheAppSettings();
    wanted = settings != nullptr ? settings->lastUser : std::string();
  }
  const auto found = std::find(KnownLoginUsers().begin(), KnownLoginUsers().end(), wanted);
  list_->setCurrentRow(
      found == KnownLoginUsers().end() ? 0 : static_cast<int>(found - KnownLoginUsers().begin()));
}

// Login and Delete need at least one player in the list. The cancel button takes its label from
// the same test that CancelOrQuit makes, so the two conditions must be changed together.
void LoginDialog::UpdateLoginButtons() {
  const bool any = list_->count() > 0;
  login_->setEnabled(any);
  delete_->setEnabled(any);
  cancel_->setEnabled(true);
  const bool quits = IsNobody(CurrentUserName()) || BeginnerMode() != 0;
  cancel_->setText(QString::fromStdString(LoadText(quits ? kTextQuit : kTextCancel)));
}

// Logs in the selected player and closes the dialog with result 1. It is reached from the button,
// from a double click and from NewPlayer.
void LoginDialog::Login() {
  const int row = list_->currentRow();
  // The row is -1 when nothing is selected; the upper bound guards the index into the name list.
  if (row < 0 || row >= static_cast<int>(KnownLoginUsers().size())) return;
  const std::string name = KnownLoginUsers()[static_cast<std::size_t>(row)];
  PendingLogin().clear();
  DeleteStreamFiles(VoiceStreamFolder());
  // Leaving before done() keeps the dialog open, so the user can choose again after the warning.
  if (!SwitchUser(name)) {
    // The current player could not be saved, so stays logged in.
    const UserRecord* user = CurrentUserRecord();
    ShowMessageBoxFor(
        LoadText(kTextCannotWrite) + " " + (user != nullptr ? user->filePath : std::string()) + ".",
        kMbOk | kMbIconWarning, this);
    return;
  }
  // done() only hides the dialog and sets its result; the lines below still run before the modal
  // loop returns to RunLoginDialog.
  done(1);
  // Fetched after the switch, so this is the record of the new player. Without a record beginner
  // mode is turned off.
  const UserRecord* user = CurrentUserRecord();
  const bool newToChess = user != nullptr && user->guidedTutorials != 0;
  SetBeginnerMode(user != nullptr && (newToChess || user->proposalCycleDone != 0));
  if (BeginnerMode()) {
    if (LoginServicesTable().setRecommenderOption) LoginServicesTable().setRecommenderOption(1);
    // A record with guidedTutorials set opens the tutorial panel for room 4; one with only
    // proposalCycleDone set opens it for room 1.
    const int room = newToChess ? 4 : 1;
    // The login service goes first; the play rooms' own function is the fallback, and with neither
    // installed no panel is set.
    if (LoginServicesTable().setTutorialPanel) {
      LoginServicesTable().setTutorialPanel(room, 1);
    } else if (const PlayRoomServices& play = ThePlayRoomServices(); play.setTutorialPanel) {
      play.setTutorialPanel(room, true);
    }
  }
}

// Runs the wizard over this dialog and, when it created a player, scans again so the new name
// appears. With a pending name it also logs that player in; without one the dialog stays open with
// the refreshed list.
void LoginDialog::NewPlayer() {
  if (RunNewPlayerWizard(this) != 1) return;
  ScanLoginUsers();
  FillList();
  UpdateLoginButtons();
  const std::string pending = PendingLogin();
  if (pending.empty()) return;
  for (std::size_t i = 0; i < KnownLoginUsers().size(); ++i) {
    if (KnownLoginUsers()[i].starts_with(pending)) {
      // Login works on the selected row, so the row has to be set before the call.
      list_->setCurrentRow(static_cast<int>(i));
      Login();
      return;
    }
  }
}

// Deletes the selected player after a confirmation. The player who is logged in is refused,
// whatever the case of the letters.
void LoginDialog::DeletePlayer() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(KnownLoginUsers().size())) return;
  const std::string name = KnownLoginUsers()[static_cast<std::size_t>(row)];
  if (EqualsNoCase(name, CurrentUserName())) {
    ShowMessageBoxFor(LoadText(kTextCannotRemoveLoggedIn), kMbOk | kMbIconWarning, this);
    return;
  }
  if (ShowMessageBoxFor(WithName(LoadText(kTextConfirmDelete), name), kMbYesNo | kMbIconWarning,
                        this) != kIdYes) {
    return;
  }
  // Refuses folders that are symbolic links; clears LastUser in qv.ini.
  DeleteUser(name);
  // The settings in memory hold the name as well; left there, FillList would go on looking for a
  // player who is gone.
  if (AppSettings* settings = TheAppSettings(); settings && EqualsNoCase(settings->lastUser, name))
    settings->lastUser.clear();
  ScanLoginUsers();
  // Filled here and not through FillList, which would jump to the current or last player. The
  // selection stays at the same row, or moves to the new last one: deleting row 3 of four players
  // leaves three, so min(3, 2) selects row 2.
  list_->clear();
  for (const std::string& user : KnownLoginUsers())
    list_->addItem(QString::fromStdString(user));
  if (!KnownLoginUsers().empty())
    list_->setCurrentRow(std::min(row, static_cast<int>(KnownLoginUsers().size()) - 1));
  UpdateLoginButtons();
}

// With a real player logged in and beginner mode off, this simply closes the dialog. Otherwise
// closing means leaving the program, so it asks first, and anything but Yes keeps the dialog open.
void LoginDialog::CancelOrQuit(int id) {
  if (!IsNobody(CurrentUserName()) && BeginnerMode() == 0) {
    done(id);
    return;
  }
  if (ShowMessageBoxFor(LoadText(kTextExitNow), kMbYesNo | kMbIconQuestion, this) != kIdYes) return;
  // Only noted here; RunLoginDialog quits once the dialog has been destroyed.
  quitRequested_ = true;
  done(id);
}

// Escape and the window's close button arrive here, so they cannot get past the question that
// CancelOrQuit asks.
void LoginDialog::reject() {
  CancelOrQuit(kDialogClosed);
}

void LoginDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  NotifyShown(this, shownOnce_);
}

bool LoginDialog::event(QEvent* event) {
  if (event->type() == ShownEventType()) {
    if (LoginDialogObserver()) LoginDialogObserver()(*this);
    return true;
  }
  return QDialog::event(event);
}

// Returns the dialog's result: 1 after a login, otherwise the id of the button or kDialogClosed.
int RunLoginDialog(QWidget* owner) {
  ScanLoginUsers();
  // Taken before the dialog runs, because a login changes the current user and the sound below is
  // only for coming from nobody.
  const bool wasNobody = IsNobody(CurrentUserName());
  EnableModelessDialog(false);
  int result = 0;
  bool quit = false;
  {
    // The inner block destroys the dialog before the modeless dialog is enabled again and before
    // the program quits, so the quit request is read out first.
    LoginDialog dialog(owner);
    result = RunModalDialog(&dialog, true);
    quit = dialog.quitRequested();
  }
  EnableModelessDialog(true);
  FreeLoginUsers();
  // Returns early, so quitting plays no login sound.
  if (quit) {
    QuitProgram();
    return result;
  }
  if (wasNobody && result != 0 && !IsAudioOff()) {
    const std::string path = ResolveDataPath(ProgramFolder(), "DATA\\Wav\\MenuStart.wav");
    if (LoginServicesTable().playSound) {
      LoginServicesTable().playSound(path, 0.5f);
    } else {
      PlaySoundEffect(path, 0.5f, 1);
    }
  }
  return result;
}

// ---- The wizard's pages -------------------------------------------------------------

NewPlayerPage::NewPlayerPage(QWidget* owner, NewPlayerAnswers& answers, bool hasBack,
                             const QString& nextText)
    : QDialog(owner), answers_(answers) {
  setWindowTitle(QStringLiteral("Create New Player"));
  // Derived pages put their own controls into this widget; the button row below it is the same for
  // all of them.
  body_ = new QWidget(this);
  next_ = new QPushButton(nextText, this);
  next_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  if (hasBack) {
    back_ = new QPushButton(QStringLiteral("&Back"), this);
    back_->setAutoDefault(false);
    buttons->addWidget(back_);
    connect(back_, &QPushButton::clicked, this, [this] {
      // Going back keeps what was entered without complaining about it; the checks in AcceptNext
      // belong to Next alone.
      StoreBack();
      done(kPageBack);
    });
  }
  buttons->addWidget(next_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(body_, 1);
  layout->addLayout(buttons);
  connect(next_, &QPushButton::clicked, this, [this] {
    // When AcceptNext returns false the page stays open, its complaint already shown.
    if (AcceptNext()) done(kPageNext);
  });
}

void NewPlayerPage::Complain(const std::string& text) {
  ShowMessageBoxFor(text, kMbOk | kMbIconWarning, this);
}

// Escape and the close button give kPageClosed, which the wizard tells apart from Back: it ends
// the run instead of returning to the page before.
void NewPlayerPage::reject() {
  done(kPageClosed);
}

void NewPlayerPage::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  NotifyShown(this, shownOnce_);
}

bool NewPlayerPage::event(QEvent* event) {
  if (event->type() == ShownEventType()) {
    if (LoginDialogObserver()) LoginDialogObserver()(*this);
    return true;
  }
  return QDialog::event(event);
}

NewPlayerNamePage::NewPlayerNamePage(QWidget* owner, NewPlayerAnswers& answers)
    : NewPlayerPage(owner, answers, false) {
  auto* layout = new QVBoxLayout(body());
  layout->addWidget(new QLabel(QStringLiteral("Player Name:"), body()));
  edit_ = new QLineEdit(body());
  edit_->setObjectName(QStringLiteral("1015"));
  edit_->setMaxLength(kNameFieldChars);
  // Shows the accepted name again when the user comes back from the age page.
  if (!answers.name.empty()) edit_->setText(QString::fromStdString(answers.name));
  layout->addWidget(edit_);
  // The field takes no more than a name may have, and says so when a key or a
  // paste would go past it, instead of dropping letters without a word.
  limit_ = new QLabel(QStringLiteral("At most %1 characters.").arg(kNameFieldChars), body());
  limit_->setObjectName(QStringLiteral("limit"));
  layout->addWidget(limit_);
  layout->addStretch(1);
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // A change that leaves the field full keeps the warning; it goes away once there is room for
    // another character.
    if (text.size() >= edit_->maxLength() || !limitReached_) return;
    limitReached_ = false;
    limit_->setText(QStringLiteral("At most %1 characters.").arg(kNameFieldChars));
    limit_->setStyleSheet(QString());
  });
  connect(edit_, &QLineEdit::inputRejected, this, [this] {
    // Qt sends this signal for any input it refuses, so the warning appears only when the field is
    // really full.
    if (edit_->text().size() < edit_->maxLength()) return;
    limitReached_ = true;
    limit_->setText(
        QStringLiteral("A player name has at most %1 characters; the rest was not taken.")
            .arg(kNameFieldChars));
    limit_->setStyleSheet(QStringLiteral("font-weight: bold;"));
  });
  // Typing starts in the name.
  edit_->setFocus();
}

// Puts the name through its checks in order and shows only the first complaint. The answers take
// the name once all checks have passed.
bool NewPlayerNamePage::AcceptNext() {
  // The name becomes a folder and file name: blanks at either end go first,
  // then the whole name is judged, control characters included.
  const std::string name = TrimBlanks(CutUtf8(edit_->text().toStdString(), kNameBytes));
  int complaint = ValidatePlayerName(name);
  if (complaint == 0 && HasControlCharacter(name)) complaint = kTextPlayerNameBadCharacter;
  if (complaint != 0) {
    Complain(ComplaintText(complaint, name));
    return false;
  }
  if (name.empty()) {
    Complain(LoadText(kTextPlayerNameRequired));
    return false;
  }
  if (Utf8Length(name) == 1) {
    Complain(LoadText(kTextNameTooShort));
    return false;
  }
  if (IsNobody(name)) {
    // Not a player that exists, but the name that stands for nobody.
    Complain(WithName(kTextNameIsNobody, name));
    return false;
  }
  // The scanned names are compared without regard to case, so "Anna" is taken when "anna" is in
  // the list.
  const bool taken = UserExists(name) ||
                     std::any_of(KnownLoginUsers().begin(), KnownLoginUsers().end(),
                                 [&](const std::string& user) { return EqualsNoCase(user, name); });
  if (taken) {
    Complain(LoadText(kTextPlayerNameExists));
    return false;
  }
  answers().name = name;
  return true;
}

// Shows a question with one radio button per choice. The page writes the index of the chosen one
// straight into field, a reference that must outlive the page.
NewPlayerChoicePage::NewPlayerChoicePage(QWidget* owner, NewPlayerAnswers& answers,
                                         const QString& question,
                                         const std::vector<QString>& choices, int& field)
    : NewPlayerPage(owner, answers, true), field_(field) {
  auto* layout = new QVBoxLayout(body());
  layout->addWidget(new QLabel(question, body()));
  group_ = new QButtonGroup(this);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    auto* radio = new QRadioButton(choices[i], body());
    // The button id is the index of the choice, so the order of the choices decides the stored
    // value.
    group_->addButton(radio, static_cast<int>(i));
    layout->addWidget(radio);
  }
  layout->addStretch(1);  // the page's room goes below the choices
  // A field value that matches no choice leaves all buttons unchecked.
  if (QAbstractButton* checked = group_->button(field_)) checked->setChecked(true);
}

// checkedId() is -1 with nothing checked, and the field then keeps its old value.
void NewPlayerChoicePage::Store() {
  if (group_->checkedId() >= 0) field_ = group_->checkedId();
}

bool NewPlayerChoicePage::AcceptNext() {
  Store();
  return true;
}

void NewPlayerChoicePage::StoreBack() {
  Store();
}

NewPlayerRatingPage::NewPlayerRatingPage(QWidget* owner, NewPlayerAnswers& answers)
    : NewPlayerPage(owner, answers, true) {
  auto* layout = new QVBoxLayout(body());
  layout->addWidget(new QLabel(QStringLiteral("Your official chess rating:"), body()));
  edit_ = new QLineEdit(QString::number(answers.rating), body());
  edit_->setObjectName(QStringLiteral("2199"));
  edit_->setMaxLength(5);
  layout->addWidget(edit_);
  layout->addStretch(1);
}

// Empty text, letters and numbers outside the allowed range get the same complaint, and the rating
// stays as it was.
bool NewPlayerRatingPage::AcceptNext() {
  bool ok = false;
  const int value = edit_->text().trimmed().toInt(&ok);
  if (!ok || value < kMinimumStartRating || value > kMaximumStartRating) {
    Complain(LoadText(kTextRatingRange));
    return false;
  }
  answers().rating = value;
  return true;
}

// Unlike Next, Back drops an unusable entry silently, so the page later opens with the last valid
// rating.
void NewPlayerRatingPage::StoreBack() {
  bool ok = false;
  const int value = edit_->text().trimmed().toInt(&ok);
  if (ok && value >= kMinimumStartRating && value <= kMaximumStartRating) answers().rating = value;
}

NewPlayerAvatarPage::NewPlayerAvatarPage(QWidget* owner, NewPlayerAnswers& answers)
    : NewPlayerPage(owner, answers, true) {
  auto* layout = new QHBoxLayout(body());
  list_ = new QListWidget(body());
  list_->setObjectName(QStringLiteral("5614"));
  // The avatars as pictures with their names, a few to a row.
  list_->setViewMode(QListView::IconMode);
  list_->setMovement(QListView::Static);
  list_->setResizeMode(QListView::Adjust);
  list_->setWrapping(true);
  list_->setUniformItemSizes(true);
  list_->setIconSize(QSize(kAvatarWidth, kAvatarHeight));
  const int cellWidth = kAvatarWidth + kAvatarCellMargin;
  const int cellHeight = kAvatarHeight + list_->fontMetrics().height() + kAvatarCellMargin;
  list_->setGridSize(QSize(cellWidth, cellHeight));
  const int frame = 2 * list_->frameWidth();
  const int scrollBar = list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Room for four columns and two rows. A cell is 76 + 14 = 90 wide, so the columns take 360, to
  // which the frame, a scroll bar and 4 spare pixels are added; without the scroll bar's share the
  // fourth column could wrap.
  list_->setMinimumSize(4 * cellWidth + frame + scrollBar + 4, 2 * cellHeight + frame + 4);
  preview_ = new PreviewLabel(body(), [this] { DrawPreview(true); });
  preview_->setObjectName(QStringLiteral("5613"));
  preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  preview_->setFixedSize(kAvatarWidth + 2, kAvatarHeight + 2);
  preview_->setAutoFillBackground(true);
  QPalette palette = preview_->palette();
  palette.setColor(QPalette::Window, Qt::black);
  preview_->setPalette(palette);
  load_ = new QPushButton(QStringLiteral("&Load"), body());
  load_->setAutoDefault(false);
  // Without an import service there is nothing to load with, so the button stays grey.
  load_->setEnabled(static_cast<bool>(LoginServicesTable().importAvatar));
  auto* side = new QVBoxLayout;
  side->addWidget(preview_);
  side->addWidget(load_);
  side->addStretch(1);
  layout->addWidget(list_, 1);
  layout->addLayout(side);

  connect(list_, &QListWidget::currentRowChanged, this, [this] { DrawPreview(false); });
  // Goes through the button's click, so a double click stores the key as Next does.
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { nextButton()->click(); });
  connect(load_, &QPushButton::clicked, this, [this] {
    if (!LoginServicesTable().importAvatar) return;
    const int key = LoginServicesTable().importAvatar(this);
    // Only a key above 0 means that an avatar was imported; otherwise list and selection stay as
    // they are.
    if (key > 0) {
      Fill(key);
      DrawPreview(true);
    }
  });
  Fill(answers.avatarKey);
  // Drawn explicitly because Fill blocks the list's signals, so selecting a row there draws
  // nothing.
  DrawPreview(true);
}

// Rebuilds the list from FillAvatarList and selects the row of the given key, or the first row
// when the answer is negative.
void NewPlayerAvatarPage::Fill(int key) {
  std::vector<AvatarEntry> entries;
  const int index = FillAvatarList(entries, key);
  // Keeps clearing and filling from calling DrawPreview on a half-built list; callers draw the
  // preview afterwards.
  const QSignalBlocker block(list_);
  list_->clear();
  for (const AvatarEntry& entry : entries) {
    auto* item = new QListWidgetItem(QString::fromStdString(entry.name), list_);
    // StoreKey reads the key back from here; the text of the item serves as the file name of the
    // picture.
    item->setData(Qt::UserRole, entry.key);
    // An entry without a true avatar picture shows the black of the preview.
    QImage picture;
    if (IsPlainPathComponent(entry.name + ".bmp"))
      picture = ReadAvatarPicture(ResolveDataPath(AvatarsFolder(), entry.name + ".bmp"));
    if (picture.isNull()) {
      picture = QImage(kAvatarWidth, kAvatarHeight, QImage::Format_RGB888);
      picture.fill(Qt::black);
    }
    // The chosen one is marked by its name; its face keeps its own colours.
    QIcon icon;
    const QPixmap pixmap = QPixmap::fromImage(picture);
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
    item->setIcon(icon);
  }
  if (list_->count() > 0) list_->setCurrentRow(index >= 0 ? index : 0);
}

// Draws the selected avatar. An unchanged row is skipped unless force is set, which is needed
// after Fill, where the same row number may stand for another avatar, and for a click on the
// preview, which reads the file again.
void NewPlayerAvatarPage::DrawPreview(bool force) {
  const int row = list_->currentRow();
  if (!force && row == previewedRow_) return;
  previewedRow_ = row;
  QImage picture;
  if (const QListWidgetItem* item = list_->currentItem()) {
    // The entry names a bitmap of the avatars folder, never a path.
    const std::string name = item->text().toStdString();
    if (IsPlainPathComponent(name + ".bmp"))
      picture = ReadAvatarPicture(ResolveDataPath(AvatarsFolder(), name + ".bmp"));
  }
  previewShown_ = !picture.isNull();
  if (previewShown_) {
    preview_->setFixedSize(picture.width() + 2, picture.height() + 2);
    preview_->setPixmap(QPixmap::fromImage(picture));
  } else {
    // With no picture the label shows just its black background.
    preview_->clear();
  }
}

// Stores key 0 when the list has no current entry.
void NewPlayerAvatarPage::StoreKey() {
  const QListWidgetItem* item = list_->currentItem();
  answers().avatarKey = item != nullptr ? item->data(Qt::UserRole).toInt() : 0;
}

bool NewPlayerAvatarPage::AcceptNext() {
  StoreKey();
  return true;
}

void NewPlayerAvatarPage::StoreBack() {
  StoreKey();
}

// Sums up the name and rating and offers the login check box; the Next button of this page creates
// the player.
NewPlayerSummaryPage::NewPlayerSummaryPage(QWidget* owner, NewPlayerAnswers& answers)
    : NewPlayerPage(owner, answers, true, QStringLiteral("&Create Player")) {
  auto* layout = new QVBoxLayout(body());
  layout->addWidget(
      new QLabel(QString::fromStdString(WithName("Your Player ID is %s.", answers.name)), body()));
  layout->addWidget(new QLabel(QStringLiteral("Your rating is %1.").arg(answers.rating), body()));
  logIn_ = new QCheckBox(QStringLiteral("Log In With This Player"), body());
  logIn_->setObjectName(QStringLiteral("1000"));
  logIn_->setChecked(answers.logIn != 0);
  layout->addWidget(logIn_);
  layout->addStretch(1);
}

bool NewPlayerSummaryPage::AcceptNext() {
  NewPlayerAnswers& a = answers();
  // CreateUser works with this copy, and the answers take it back only on success, so a refusal
  // leaves them unchanged.
  std::string name = a.name;
  if (CreateUser(name, nullptr, a.rating, false, a.knowledgeLevel == 0, a.avatarKey) == 1) {
    a.name = name;
    a.logIn = logIn_->isChecked() ? 1 : 0;
    PendingLogin() = a.logIn != 0 ? name : std::string();
    // Set only when this player is to be logged in. LoginDialog::Login sets the mode again from
    // the user's record.
    if (!PendingLogin().empty()) SetBeginnerMode(a.knowledgeLevel == 0);
    return true;
  }
  // The same checks as the user module's, to say which one refused; what is
  // left is a folder or file that could not be written.
  int complaint = 0;
  // The first check that fails names the reason. If none does, the message gives the path of the
  // record that could not be created.
  if (name.empty()) {
    complaint = kTextPlayerNameRequired;
  } else if (int bad = ValidatePlayerName(name)) {
    complaint = bad;
  } else if (!IsPlainPathComponent(name) || name.size() > kNameBytes) {
    complaint = kTextPlayerNameBadCharacter;
  } else if (UserExists(name)) {
    complaint = kTextPlayerNameExists;
  }
  if (complaint != 0) {
    Complain(ComplaintText(complaint, name));
  } else {
    Complain(LoadText(kTextCannotCreate) + " " + UserRecordPath(name) + ".");
  }
  return false;
}

// Keeps the tick for when the user returns from the avatar page.
void NewPlayerSummaryPage::StoreBack() {
  answers().logIn = logIn_->isChecked() ? 1 : 0;
}

// ---- The wizard ---------------------------------------------------------------------

int NewPlayerNamePageProc(QWidget* owner, NewPlayerAnswers& answers) {
  // The first page has no Back button, so every result but Next becomes 0 and ends the wizard.
  NewPlayerNamePage page(owner, answers);
  return RunPage(page) == kPageNext ? kPageNext : 0;
}

namespace {

// The choices follow the rows of kStartingRatings: "Over 18" is row 0 and "Under 9" row 4.
// Reordering one without the other would give wrong ratings.
std::unique_ptr<NewPlayerChoicePage> MakeAgePage(QWidget* owner, NewPlayerAnswers& answers) {
  return std::make_unique<NewPlayerChoicePage>(
      owner, answers, QStringLiteral("How old are you?"),
      std::vector<QString>{QStringLiteral("Over 18"), QStringLiteral("15 to 18"),
                           QStringLiteral("12 to 14"), QStringLiteral("9 to 11"),
                           QStringLiteral("Under 9")},
      answers.ageClass);
}

// Choices 0 to 2 are the columns of kStartingRatings. Choice 3 leads to the rating page instead,
// and choice 0 is what the summary page treats as a beginner.
std::unique_ptr<NewPlayerChoicePage> MakeLevelPage(QWidget* owner, NewPlayerAnswers& answers) {
  return std::make_unique<NewPlayerChoicePage>(
      owner, answers, QStringLiteral("How well do you know chess?"),
      std::vector<QString>{QStringLiteral("I am completely new to chess"),
                           QStringLiteral("I played chess before"),
                           QStringLiteral("I play chess regularly"),
                           QStringLiteral("I have an official chess rating")},
      answers.knowledgeLevel);
}

// Builds each page once without showing it and takes the largest width and height of them all. The
// result is kept for the rest of the run, so the pages do not change size from one to the next.
QSize WizardPageSize(QWidget* owner) {
  if (KeptWizardPlace().size.isValid()) return KeptWizardPlace().size;
  // Every page once, with the widest name the field takes.
  NewPlayerAnswers sample;
  sample.name = std::string(kNameFieldChars, 'W');
  QSize size;
  auto fit = [&size](NewPlayerPage& page) {
    size = size.expandedTo(page.sizeHint()).expandedTo(page.minimumSizeHint());
    // The title bar is not part of the size hints, so its width is taken in separately.
    size.setWidth(std::max(size.width(), TitleFitWidth(&page)));
  };
  {
    NewPlayerNamePage page(owner, sample);
    fit(page);
  }
  fit(*MakeAgePage(owner, sample));
  fit(*MakeLevelPage(owner, sample));
  {
    NewPlayerRatingPage page(owner, sample);
    fit(page);
  }
  {
    NewPlayerAvatarPage page(owner, sample);
    fit(page);
  }
  {
    NewPlayerSummaryPage page(owner, sample);
    fit(page);
  }
  KeptWizardPlace().size = size;
  return size;
}

}  // namespace

// The temporary page lives until the end of the full expression, which covers the whole modal run.
int NewPlayerAgePageProc(QWidget* owner, NewPlayerAnswers& answers) {
  return RunPage(*MakeAgePage(owner, answers));
}

int NewPlayerLevelPageProc(QWidget* owner, NewPlayerAnswers& answers) {
  return RunPage(*MakeLevelPage(owner, answers));
}

int NewPlayerRatingPageProc(QWidget* owner, NewPlayerAnswers& answers) {
  NewPlayerRatingPage page(owner, answers);
  return RunPage(page);
}

int NewPlayerAvatarPageProc(QWidget* owner, NewPlayerAnswers& answers) {
  NewPlayerAvatarPage page(owner, answers);
  return RunPage(page);
}

int NewPlayerSummaryPageProc(QWidget* owner, NewPlayerAnswers& answers) {
  NewPlayerSummaryPage page(owner, answers);
  return RunPage(page);
}

// Returns 1 when a player was created and 0 when the user closed a page. The pages are built anew
// at each step, while the answers live here and carry the entries between them.
int RunNewPlayerWizard(QWidget* owner) {
  enum class Page { kName, kAge, kLevel, kRating, kAvatar, kSummary };
  // A wizard that is closed early must not leave a name from an earlier run to be logged in.
  PendingLogin().clear();
  // Measured again and placed anew each run (the font or the owner may have moved).
  KeptWizardPlace() = WizardPlace{};
  NewPlayerAnswers answers;
  Page page = Page::kName;
  for (;;) {
    switch (page) {
      case Page::kName:
        if (NewPlayerNamePageProc(owner, answers) != kPageNext) return 0;
        page = Page::kAge;
        break;
      case Page::kAge: {
        const int result = NewPlayerAgePageProc(owner, answers);
        if (result == kPageClosed) return 0;
        page = result == kPageNext ? Page::kLevel : Page::kName;
        break;
      }
      case Page::kLevel: {
        const int result = NewPlayerLevelPageProc(owner, answers);
        if (result == kPageClosed) return 0;
        if (result != kPageNext) {
          page = Page::kAge;
        } else if (answers.knowledgeLevel == 3) {
          page = Page::kRating;
        } else {
          StartingRatingFor(answers);
          page = Page::kAvatar;
        }
        break;
      }
      case Page::kRating: {
        const int result = NewPlayerRatingPageProc(owner, answers);
        if (result == kPageClosed) return 0;
        page = result == kPageNext ? Page::kAvatar : Page::kLevel;
        break;
      }
      case Page::kAvatar: {
        const int result = NewPlayerAvatarPageProc(owner, answers);
        if (result == kPageClosed) return 0;
        if (result == kPageNext) {
          page = Page::kSummary;
        } else {
          // Back follows the way the user came: the rating page is on it only for level 3.
          page = answers.knowledgeLevel == 3 ? Page::kRating : Page::kLevel;
        }
        break;
      }
      case Page::kSummary: {
        const int result = NewPlayerSummaryPageProc(owner, answers);
        if (result == kPageClosed) return 0;
        // The summary page has already created the user by the time it answers Next.
        if (result == kPageNext) return 1;
        page = Page::kAvatar;
        break;
      }
    }
  }
}

// Visits the slots by name, so a new entry of LoginServices needs its own line here to be visited.
void VisitSlots(const LoginServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, quitProgram);
  QV_VISIT_SLOT(visit, table, playSound);
  QV_VISIT_SLOT(visit, table, setRecommenderOption);
  QV_VISIT_SLOT(visit, table, setTutorialPanel);
  QV_VISIT_SLOT(visit, table, importAvatar);
}

}  // namespace qv
