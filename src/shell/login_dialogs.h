// The "Player Login" dialog and the "Create New Player" wizard: who plays is
// chosen, created or deleted here. The login list, the pending login name and
// beginner mode live here too.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "platform/hook_slots.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace qv {

// The login dialog: 1 after a login, the button's id after Cancel.
int RunLoginDialog(QWidget* owner);
// The new-player wizard: 1 when a player was created, 0 when it was cancelled.
int RunNewPlayerWizard(QWidget* owner);

// ---- State shared with the rooms -------------------------------------------

// Beginner mode: on while the logged-in player is new to chess or has done the
// beginner course; the room switch, the academy and the play rooms read it.
int BeginnerMode();
void SetBeginnerMode(int on);
// The name the wizard asked to log in with ("" none); kept until the next run.
std::string PendingLoginName();

// The login list: the users that can log in, in byte order (at most 100).
void ScanLoginUsers();
void FreeLoginUsers();
const std::vector<std::string>& LoginUsers();

// ---- The wizard's record ----------------------------------------------------

struct NewPlayerAnswers {
  std::string name;        // at most 31 bytes
  int ageClass = 0;        // 0 over 18 .. 4 under 9
  int knowledgeLevel = 1;  // 0 new to chess .. 3 has an official rating
  int rating = 1500;
  int logIn = 1;  // log in with the new player
  int avatarKey = 1;
};

// Stores the starting rating of the answers' age class and knowledge level.
void StartingRatingFor(NewPlayerAnswers& answers);

// ---- Control ids and results ------------------------------------------------

inline constexpr int kLoginList = 1009;
inline constexpr int kLoginButton = 1014;
inline constexpr int kNewPlayerButton = 1003;
inline constexpr int kDeletePlayerButton = 1008;
inline constexpr int kLoginCancelButton = 1002;
inline constexpr int kLoginQuitButton = 1639;
inline constexpr int kDialogClosed = 2;  // the close box or Escape

// What a wizard page answers.
inline constexpr int kPageNext = 1;
inline constexpr int kPageBack = 0;
inline constexpr int kPageClosed = -1;

inline constexpr int kMinimumStartRating = 300;
inline constexpr int kMaximumStartRating = 3000;

// ---- Services ----------------------------------------------------------------

// What the dialogs call in the layers around them; each entry may be empty.
struct LoginServices {
  // Ends the program after "Exit Now?" was answered Yes. Empty: the orderly
  // quit of the main window (engines stopped, online game left, user logged
  // off, main window destroyed).
  std::function<void()> quitProgram;
  // Plays a sound file once. Empty: the sound layer's PlaySoundEffect.
  std::function<void(const std::string& path, float volume)> playSound;
  // The beginner recommender's option and its tutorial panels (rooms 1 and 4;
  // empty: the play rooms' tutorial-panel service).
  std::function<void(int value)> setRecommenderOption;
  std::function<void(int room, int on)> setTutorialPanel;
  // The avatar page's "&Load": imports a bitmap into the avatar list and
  // answers its key (0 when nothing was imported). Empty: "&Load" is disabled.
  std::function<int(QWidget* page)> importAvatar;
};
void SetLoginServices(LoginServices services);
LoginServices& TheLoginServices();
void VisitSlots(const LoginServices& table, const SlotVisit& visit);

// Sees every login dialog and wizard page once it is up (tests drive them).
void SetLoginDialogObserver(std::function<void(QDialog&)> observer);

// The orderly end of the program, as the main window's own close after its
// question: engines stopped, online game left, user logged off, main window
// destroyed (its end posts the quit message).
void QuitProgramOrderly();

// ---- The dialogs ---------------------------------------------------------------

// Dialog 105, "Player Login".
class LoginDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LoginDialog(QWidget* owner);

  QListWidget* list() const { return list_; }
  QPushButton* button(int id) const;
  // True once "Exit Now?" was answered Yes.
  bool quitRequested() const { return quitRequested_; }

  void UpdateLoginButtons();
  void Login();
  void NewPlayer();
  void DeletePlayer();
  void CancelOrQuit(int id);

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  void reject() override;

 private:
  void FillList();
  QListWidget* list_;
  QPushButton* login_;
  QPushButton* newPlayer_;
  QPushButton* delete_;
  QPushButton* cancel_;
  QPushButton* quit_;
  bool quitRequested_ = false;
  bool shownOnce_ = false;
};

// The frame the wizard's pages share: a title, the page's own controls, and
// "&Back" and "&Next" (or "&Create Player"). done() answers kPageNext,
// kPageBack or kPageClosed.
class NewPlayerPage : public QDialog {
  Q_OBJECT
 public:
  NewPlayerPage(QWidget* owner, NewPlayerAnswers& answers, bool hasBack,
                const QString& nextText = QStringLiteral("&Next"));

  QPushButton* nextButton() const { return next_; }
  QPushButton* backButton() const { return back_; }
  NewPlayerAnswers& answers() const { return answers_; }

  // A warning box owned by the page.
  void Complain(const std::string& text);

 protected:
  // Next: store and answer true to close the page with kPageNext.
  virtual bool AcceptNext() = 0;
  // Back: store what may be stored.
  virtual void StoreBack() {}
  QWidget* body() const { return body_; }
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  void reject() override;

 private:
  NewPlayerAnswers& answers_;
  QWidget* body_;
  QPushButton* back_ = nullptr;
  QPushButton* next_;
  bool shownOnce_ = false;
};

// Page 185: the name.
class NewPlayerNamePage : public NewPlayerPage {
  Q_OBJECT
 public:
  NewPlayerNamePage(QWidget* owner, NewPlayerAnswers& answers);
  QLineEdit* nameEdit() const { return edit_; }
  // The note under the field: the longest name, and a warning once typing or
  // a paste went past it.
  QLabel* limitNote() const { return limit_; }
  bool limitReached() const { return limitReached_; }

 protected:
  bool AcceptNext() override;

 private:
  QLineEdit* edit_;
  QLabel* limit_;
  bool limitReached_ = false;
};

// Pages 186 and 187: one of a row of radio buttons.
class NewPlayerChoicePage : public NewPlayerPage {
  Q_OBJECT
 public:
  NewPlayerChoicePage(QWidget* owner, NewPlayerAnswers& answers, const QString& question,
                      const std::vector<QString>& choices, int& field);
  QButtonGroup* choices() const { return group_; }

 protected:
  bool AcceptNext() override;
  void StoreBack() override;

 private:
  void Store();
  QButtonGroup* group_;
  int& field_;
};

// Page 188: the official rating.
class NewPlayerRatingPage : public NewPlayerPage {
  Q_OBJECT
 public:
  NewPlayerRatingPage(QWidget* owner, NewPlayerAnswers& answers);
  QLineEdit* ratingEdit() const { return edit_; }

 protected:
  bool AcceptNext() override;
  void StoreBack() override;

 private:
  QLineEdit* edit_;
};

// Page 246: the avatar, with its preview.
class NewPlayerAvatarPage : public NewPlayerPage {
  Q_OBJECT
 public:
  NewPlayerAvatarPage(QWidget* owner, NewPlayerAnswers& answers);
  QListWidget* avatarList() const { return list_; }
  QLabel* preview() const { return preview_; }
  QPushButton* loadButton() const { return load_; }
  // True while the preview shows a picture (false: filled black).
  bool previewShown() const { return previewShown_; }

 protected:
  bool AcceptNext() override;
  void StoreBack() override;

 private:
  void Fill(int key);
  void DrawPreview(bool force);
  void StoreKey();
  QListWidget* list_;
  QLabel* preview_;
  QPushButton* load_;
  int previewedRow_ = -1;
  bool previewShown_ = false;
};

// Page 189: the summary and "&Create Player".
class NewPlayerSummaryPage : public NewPlayerPage {
  Q_OBJECT
 public:
  NewPlayerSummaryPage(QWidget* owner, NewPlayerAnswers& answers);
  QCheckBox* logInBox() const { return logIn_; }

 protected:
  bool AcceptNext() override;
  void StoreBack() override;

 private:
  QCheckBox* logIn_;
};

// Each page run modally; the answers are edited in place.
int NewPlayerNamePageProc(QWidget* owner, NewPlayerAnswers& answers);
int NewPlayerAgePageProc(QWidget* owner, NewPlayerAnswers& answers);
int NewPlayerLevelPageProc(QWidget* owner, NewPlayerAnswers& answers);
int NewPlayerRatingPageProc(QWidget* owner, NewPlayerAnswers& answers);
int NewPlayerAvatarPageProc(QWidget* owner, NewPlayerAnswers& answers);
int NewPlayerSummaryPageProc(QWidget* owner, NewPlayerAnswers& answers);

// A 76 x 97 avatar bitmap of 24 bits per pixel, uncompressed, as an image
// (the bitmap reader's rules, the same as the avatar dialog's "&Load"); a
// null image for anything else.
QImage ReadAvatarPicture(const std::string& path);

}  // namespace qv
