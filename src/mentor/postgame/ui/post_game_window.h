// The Post Game Analysis window (dialog 192): the report of a finished game
// and the next steps from it: analyse the game, play the suggested opponent
// at once, open the player statistics, or look at the game chart. At most
// one exists; it belongs to the main window and closes with a new game.
#pragma once

#include <QDialog>
#include <QString>

#include <string>

#include "platform/guid.h"

class QPlainTextEdit;
class QPushButton;

namespace qv {

struct GameRecord;
struct UserRecord;

class PostGameAnalysisWindow : public QDialog {
  Q_OBJECT

 public:
  PostGameAnalysisWindow(const std::string& report, const std::string& suggestion, GameRecord* game,
                         QWidget* owner);
  ~PostGameAnalysisWindow() override;

  QPlainTextEdit* Report() const { return report_; }
  QPushButton* AnalyzeButton() const { return analyze_; }
  QPushButton* PlayButton() const { return play_; }
  QPushButton* StatisticsButton() const { return statistics_; }
  QPushButton* ChartButton() const { return chart_; }
  const std::string& Suggestion() const { return suggestion_; }

  void AnalyzeGame();
  void PlaySuggestedOpponent();

 protected:
  bool event(QEvent* event) override;

 private:
  GameRecord* Game() const;

  QPlainTextEdit* report_ = nullptr;
  QPushButton* analyze_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* statistics_ = nullptr;
  QPushButton* chart_ = nullptr;
  std::string suggestion_;
  GameGuid game_{};
  int plyBeforeAnalysis_ = 0;
};

// The open window, null when none.
PostGameAnalysisWindow* PostGameAnalysisWindowNow();

// Builds the report of a finished game and opens the window with it (closing
// an earlier one). Null, and no window, when the game gets no report. The
// suggested opponent's name goes to suggestion.
PostGameAnalysisWindow* ShowPostGameAnalysis(GameRecord* game, UserRecord* user, int outcome,
                                             int ratingChange, std::string& suggestion, bool rated,
                                             const std::string& ratingDetail);
void ClosePostGameAnalysis();

}  // namespace qv
