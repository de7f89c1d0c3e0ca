#include "mentor/postgame/ui/post_game_window.h"
#include "app/command_ids.h"
#include "app/room_ids.h"
#include "mentor/postgame/ui/player_statistics_window.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "board/board_view.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "game/ui/game_analysis_dialogs.h"
#include "game/ui/game_commands.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "gui/skin/gui_skin.h"
#include "mentor/postgame/postgame_report.h"
#include "mentor/postgame/postgame_services.h"
#include "mentor/postgame/ui/game_chart.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/window_slots.h"

namespace qv {

namespace {
// The rooms whose suggestion is played as a rated game.
}  // namespace

namespace {

constexpr int kAnalyzeId = 5434;
constexpr int kPlayId = 5435;
constexpr int kStatisticsId = 5436;
constexpr int kReportId = 5437;
constexpr int kChartId = 5438;
constexpr int kGoToStartCommand = 20005;
constexpr int kAnalysisCompleted = 5;
constexpr int kAnalysisClosed = 6;

QPointer<PostGameAnalysisWindow>& TheWindow() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<PostGameAnalysisWindow> window;
  return window;
}

QPushButton* Button(const char* text, int id, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::number(id));
  button->setAutoDefault(false);
  return button;
}

// The report's paragraphs end in CR LF; the edit breaks lines on LF alone.
QString ReportText(const std::string& report) {
  QString text = QString::fromStdString(report);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace

PostGameAnalysisWindow::PostGameAnalysisWindow(const std::string& report,
                                               const std::string& suggestion, GameRecord* game,
                                               QWidget* owner)
    : QDialog(owner), suggestion_(suggestion) {
  setObjectName("192");
  setWindowTitle("Post Game Analysis");
  setAttribute(Qt::WA_DeleteOnClose);
  if (game != nullptr) game_ = game->guid;

  auto* layout = new QVBoxLayout(this);
  report_ = new QPlainTextEdit(this);
  report_->setObjectName(QString::number(kReportId));
  report_->setReadOnly(true);
  report_->setFont(TheGuiFonts().defaultFont);
  report_->setPlainText(ReportText(report));
  report_->setMinimumSize(460, 300);
  layout->addWidget(report_, 1);

  analyze_ = Button("Analyze Game", kAnalyzeId, this);
  play_ = Button("Play Suggested Opponent", kPlayId, this);
  statistics_ = Button("Player Statistics", kStatisticsId, this);
  chart_ = Button("Game Chart", kChartId, this);
  auto* close = Button("Close", 2, this);
  play_->setEnabled(!suggestion_.empty());
  auto* row = new QHBoxLayout;
  for (QPushButton* button : {analyze_, play_, statistics_, chart_})
    row->addWidget(button);
  row->addStretch();
  row->addWidget(close);
  layout->addLayout(row);

  connect(analyze_, &QPushButton::clicked, this, &PostGameAnalysisWindow::AnalyzeGame);
  connect(play_, &QPushButton::clicked, this, &PostGameAnalysisWindow::PlaySuggestedOpponent);
  connect(statistics_, &QPushButton::clicked, this, [] { ShowPlayerStatistics(); });
  connect(chart_, &QPushButton::clicked, this, [this] { ShowGameChart(Game(), this); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
}

PostGameAnalysisWindow::~PostGameAnalysisWindow() = default;

GameRecord* PostGameAnalysisWindow::Game() const {
  return GameByGuid(game_);
}

void PostGameAnalysisWindow::AnalyzeGame() {
  GameRecord* game = Game();
  if (game == nullptr) return;
  SetAnalysisWaitingWindow(this);
  plyBeforeAnalysis_ = CurrentPly(game);
  GoToMove(game, TreeMainLineLength(game->tree), true);
  // The command goes to the main frame, which hands it to the room.
  PostCommand(WindowBySlot(kMainFrameSlot), kCommandGameAnalysis);
}

void PostGameAnalysisWindow::PlaySuggestedOpponent() {
  if (suggestion_.empty()) return;
  const int room = PlayOptions().currentRoom;
  const std::string name = suggestion_;
  // The rooms of rated games offer a rated game against the suggestion.
  if (room == kRoomKids || room == kRoomTournament) {
    const auto& play = ThePostGameServices().playRatedGame;
    if (play && play(name) != 0) close();
    return;
  }
  // The game rooms start a new game against the suggestion; the other rooms
  // have their own ways to pick an opponent.
  if (room != 1 && room != 15) return;
  if (NewGame(name.c_str()) != nullptr) close();
}

bool PostGameAnalysisWindow::event(QEvent* event) {
  if (event->type() == AppMessageEvent::EventType()) {
    auto* message = static_cast<AppMessageEvent*>(event);
    if (message->id() == WM_QV_ANALYSISPROGRESS &&
        (message->wParam() == kAnalysisCompleted || message->wParam() == kAnalysisClosed)) {
      if (message->wParam() == kAnalysisCompleted)
        PostCommand(WindowBySlot(kGameStatusSlot), kGoToStartCommand);
      if (GameRecord* game = Game()) GoToMove(game, plyBeforeAnalysis_, true);
      message->setResult(1);
      return true;
    }
  }
  return QDialog::event(event);
}

PostGameAnalysisWindow* PostGameAnalysisWindowNow() {
  return TheWindow().data();
}

PostGameAnalysisWindow* ShowPostGameAnalysis(GameRecord* game, UserRecord* user, int outcome,
                                             int ratingChange, std::string& suggestion, bool rated,
                                             const std::string& ratingDetail) {
  PostGameReport report;
  if (!BuildPostGameReport(game, user, outcome, ratingChange, rated, ratingDetail, report))
    return nullptr;
  if (BoardView* view = CurrentBoardView()) view->CancelPieceDrag();
  suggestion = report.suggestion;
  ClosePostGameAnalysis();
  // Owned by the main frame, so that it stays above it.
  QWidget* owner = WindowBySlot(kMainFrameSlot);
  auto* window = new PostGameAnalysisWindow(report.text, report.suggestion, game, owner);
  TheWindow() = window;
  window->show();
  CenterWindow(window, owner);
  return window;
}

void ClosePostGameAnalysis() {
  if (PostGameAnalysisWindow* window = TheWindow().data()) {
    TheWindow() = nullptr;
    window->close();
  }
}

}  // namespace qv
