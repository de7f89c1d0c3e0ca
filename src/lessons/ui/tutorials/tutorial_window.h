// The "Tutorial" window: the page's narration or question in one of six
// panes, the page buttons along the bottom, and the page's script played on
// the room's board. Page changes wait for the voice through 0-ms timers
// rather than blocking. See tutorial_player.h for how it is started.
#pragma once

#include <QDialog>
#include <QPointer>

#include <string>

#include "lessons/tutorials/tutorial_questions.h"
#include "lessons/tutorials/tutorial_state.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QTimer;

namespace qv {

class BoardView;
struct ScriptCommand;
struct VoiceRequest;

class TutorialWindow : public QDialog {
 public:
  // forEditor: the question side of the tutorial editor, shown only while a
  // question tried there waits for its answer; the editor stays the state's
  // window.
  TutorialWindow(TutorialState* state, int room, QWidget* owner, bool forEditor = false);
  ~TutorialWindow() override;

  // Reads the file and shows the first page; false when it is no tutorial.
  bool Open();
  TutorialState* State() const { return state_; }
  bool ForEditor() const { return forEditor_; }
  int Room() const { return room_; }

  // The buttons.
  void Next();
  void Back();
  void Replay();
  void Go(int page);
  void Hint();
  // "Back to Game", shown while the tutorial was reached from the play room.
  void BackToGame();
  // Reached from the play room by the recommender's jump.
  bool JumpedFromPlayRoom() const { return jumped_; }
  // Plays the recommender's proposal (reached from the play room or by the
  // academy's guided tutorials): its pages only, "Finish" on its last.
  bool PlaysProposal() const;
  // Commands of the page's script.
  bool RunCommand(const ScriptCommand& command);
  // The board's events while the tutorial shows (lParam: a mouse event's
  // point).
  int BoardEvent(std::uint32_t event, std::intptr_t lParam);

  // Ends the tutorial (CloseTutorial).
  void Finish(bool programClosing);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  BoardView* View() const;
  GameRecord* Game() const;
  void BuildPanes();
  void ShowPane(int pane, int mode);
  void UpdateButtons();
  void EnableButtons(bool on);
  void SetNarration(const std::string& text);
  void ShowCurrentPage();
  void PlayPage();
  void PageVoiceEvent(int event, const std::string& text);
  void QuestionVoiceEvent(int event, const std::string& text);
  bool PlayScript(const std::string& script, bool page);
  // Waits for the voice to be gone, then calls done.
  void AfterVoice(QTimer* timer, void (TutorialWindow::*done)());
  void ChangePageForward();
  void FinishProposal();
  int ProposalEnd() const;
  void HoldRoomMenu(bool hold);
  void ChangePageBack();
  void TakeSnapshot(TutorialPage& page);
  void RestoreSnapshot(int index);
  void RebuildHistory(int index);
  void Orient(int colourAtBottom);
  void RemovePicture();
  void ShowPicture(const std::string& name);
  void SetLabels(const std::string& text);
  void SavePage();
  void RetryPage();
  void AskQuestion(const ScriptCommand& command);
  void Jump(const std::string& text);
  void React(const TutorialReaction& reaction);
  void JudgeButton(int button);
  void BrowseButton(int button);
  void DoneSquares();
  void TypedAnswer();
  void ListAnswer();
  void ApplyScriptNow(const std::string& script);
  std::vector<int> MarkedSquares() const;
  void SquareClicked(int square);
  void MoveOnBoard(const MoveRecord& move);
  bool DropMovedPiece(int x, int y);
  void DropSetUpPiece(int x, int y);
  void KnightPath(int square);
  bool YesNo(const std::string& text);

  TutorialState* state_;
  int room_;
  bool forEditor_ = false;
  QStackedWidget* panes_ = nullptr;
  QTextEdit* narration_ = nullptr;
  QTextEdit* choiceQuestion_ = nullptr;
  QPushButton* choices_[4] = {};
  QLabel* typedQuestion_ = nullptr;
  QLineEdit* typedAnswer_ = nullptr;
  QTextEdit* browseQuestion_ = nullptr;
  QTextEdit* browseReply_ = nullptr;
  QPushButton* browse_[4] = {};
  QTextEdit* squaresQuestion_ = nullptr;
  QLabel* listQuestion_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* hint_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* replay_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* go_ = nullptr;
  QPushButton* backToGame_ = nullptr;
  QLineEdit* goPage_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QTimer* pageTimer_ = nullptr;  // waits before a page's passage plays (10)
  QTimer* backTimer_ = nullptr;  // waits for the voice before Back (30)
  QTimer* nextTimer_ = nullptr;  // waits for the voice before Next (40)
  VoiceRequest* pageVoice_ = nullptr;
  std::string knightText_;
  bool closing_ = false;
  bool jumped_ = false;
  bool proposal_ = false;
};

}  // namespace qv
