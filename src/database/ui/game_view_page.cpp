/*
 * Shows one game as a board, a move text and header fields, and steps through it. ShowGame stores
 * the game and puts the cursor at 0; buttons and links then go through GoToPly, which brings
 * current_, the board, the highlighted move and the hooks into line with cursor_. The cursor
 * counts words: 0 is the start, 1 to moveCount the main line, higher values moves inside
 * variations. shown_ changes with each game shown or cleared, so a step interrupted during its
 * slide can tell that its game is gone.
 */
#include "database/ui/game_view_page.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QUrl>

#include "app/command_ids.h"
#include "app/text_table.h"
#include "database/ui/board_animation.h"
#include "database/ui/sboard.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"

namespace qv {

namespace {

QString IdName(int id) {
  return QStringLiteral("id%1").arg(id);
}

// The colours of the move list's runs: the moves in the text colour of the
// skin's palette, the rest in quieter tones that read on light and dark
// backgrounds alike.
struct RunColours {
  QColor move, number, symbol, comment, result;
};

RunColours ColoursOf(const QPalette& palette) {
  QColor text = palette.color(QPalette::Text);
  QColor base = palette.color(QPalette::Base);
  // Qt's lightness runs from 0 to 255, so 128 splits the range in half: a base of 40 takes the
  // pale tones, one of 240 the deep ones.
  bool dark = base.lightness() < 128;
  RunColours c;
  c.move = text;
  c.number = dark ? QColor(170, 170, 170) : QColor(100, 100, 100);
  c.symbol = dark ? QColor(120, 200, 120) : QColor(0, 120, 0);
  c.comment = dark ? QColor(130, 180, 240) : QColor(20, 70, 150);
  c.result = dark ? QColor(240, 150, 120) : QColor(150, 30, 20);
  return c;
}

QString Html(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped();
}

// Runs are parted by a blank, except that a number or "(" pulls the next run against itself and
// ")" clings to the run before: "1.", "e4", "(", "1.", "d4", ")" read "1.e4 (1.d4)".
QString MoveListHtml(const std::vector<db::MoveListRun>& runs, const RunColours& colours,
                     int selected, const QColor& selectBack, const QColor& selectText) {
  QString html;
  bool joinNext = true;
  for (const db::MoveListRun& run : runs) {
    bool closing = run.kind == db::RunKind::kParenthesis && run.text == ")";
    if (!joinNext && !closing) html += QLatin1Char(' ');
    joinNext = false;
    QColor colour = colours.move;
    switch (run.kind) {
      case db::RunKind::kMove: {
        // The current move in the selection's colours, so that it reads on any skin.
        QColor text = run.id == selected ? selectText : colours.move;
        QString style = QStringLiteral("color:%1;text-decoration:none;").arg(text.name());
        if (run.id == selected) {
          style += QStringLiteral("background-color:%1;").arg(selectBack.name());
        }
        // The name "m5" is what SelectMove scrolls to, the href "5" what a click hands to GoToPly.
        // Style and text go in through one two-argument call, so a "%1" inside the text is not
        // taken for a placeholder.
        html += QStringLiteral("<a name=\"m%1\" href=\"%1\" style=\"%2\">%3</a>")
                    .arg(run.id)
                    .arg(style, Html(run.text));
        continue;
      }
      case db::RunKind::kNumber:
        colour = colours.number;
        joinNext = true;
        break;
      case db::RunKind::kParenthesis:
        colour = colours.move;
        joinNext = run.text == "(";
        break;
      case db::RunKind::kSymbol:
        colour = colours.symbol;
        break;
      case db::RunKind::kComment:
        colour = colours.comment;
        break;
      case db::RunKind::kResult:
        colour = colours.result;
        break;
    }
    html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour.name(), Html(run.text));
  }
  return html;
}

}  // namespace

// ClearGameView has to come last, as it writes to the board, the status line and the fields;
// hooks_ is still empty then, so gameCleared is not called.
GameViewPage::GameViewPage(QWidget* parent) : QWidget(parent) {
  setObjectName(IdName(kGameViewPageId));
  board_ = new db::SBoard(this, db::kFrameModal);
  board_->setObjectName(IdName(1601));

  auto button = [this](int id, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(IdName(id));
    buttons_[id] = b;
    return b;
  };
  connect(button(kGameViewFirstButton, QStringLiteral("<<")), &QPushButton::clicked, this, [this] {
    if (cursor_ > 0) GoToPly(0);
  });
  connect(button(kGameViewBackButton, QStringLiteral("<")), &QPushButton::clicked, this, [this] {
    if (cursor_ > 0) GoToPly(static_cast<int>(cursor_) - 1);
  });
  connect(button(kGameViewNextButton, QStringLiteral(">")), &QPushButton::clicked, this,
          [this] { StepForward(true); });
  connect(button(kGameViewLastButton, QStringLiteral(">>")), &QPushButton::clicked, this, [this] {
    // Compared with != rather than <, because the cursor may stand beyond moveCount in a
    // variation: from 47 with 40 main moves the button goes back to 40.
    if (cursor_ != game_.moveCount) GoToPly(static_cast<int>(game_.moveCount));
  });
  connect(button(kResetGameListId, QStringLiteral("Reset game list")), &QPushButton::clicked, this,
          [this] {
            if (hooks_.resetGameList) hooks_.resetGameList();
          });
  connect(button(kSearchThisPositionId, QStringLiteral("Search this position")),
          &QPushButton::clicked, this, [this] {
            if (hooks_.searchPosition) hooks_.searchPosition(current_);
          });
  connect(button(kSendToTrainingId, QStringLiteral("Send to training")), &QPushButton::clicked,
          this, [this] {
            if (hooks_.sendToTraining) {
              hooks_.sendToTraining();
            } else {
              SendGameToTraining(!status_->text().isEmpty());
            }
          });

  moves_ = new QTextBrowser(this);
  moves_->setObjectName(IdName(kMoveListId));
  // With links open the browser would try to load "12" as a document and replace the move text;
  // anchorClicked is emitted either way.
  moves_->setOpenLinks(false);
  moves_->setReadOnly(true);
  connect(moves_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    bool ok = false;
    int id = url.toString().toInt(&ok);
    if (ok) GoToPly(id);
  });

  status_ = new QLabel(this);
  status_->setObjectName(IdName(kGameViewStatusId));

  header_ = new QWidget(this);
  auto* grid = new QGridLayout(header_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  // Two player rows (name, title, rating, country and one more), then the
  // game's fields two to a row.
  int index = 0;
  for (const GameViewField& f : kGameViewFields) {
    auto* edit = new QLineEdit(header_);
    edit->setObjectName(IdName(f.control));
    edit->setReadOnly(true);
    edit->setMinimumWidth(30);
    fields_[f.control] = edit;
    // The first ten fields fill rows 0 and 1, five behind one label. The others take half a row,
    // with the text over two columns: index 13 lands in row 3, its label in column 3, its text in
    // columns 4 and 5.
    if (index < 10) {
      int row = index / 5;
      int column = index % 5;
      if (column == 0) grid->addWidget(new QLabel(QString::fromLatin1(f.label), header_), row, 0);
      grid->addWidget(edit, row, 1 + column);
    } else {
      int row = 2 + (index - 10) / 2;
      int column = (index - 10) % 2 == 0 ? 0 : 3;
      grid->addWidget(new QLabel(QString::fromLatin1(f.label), header_), row, column);
      grid->addWidget(edit, row, column + 1, 1, 2);
    }
    ++index;
  }
  for (int c = 0; c < 6; ++c)
    grid->setColumnStretch(c, c == 0 ? 0 : (c == 1 ? 3 : 1));
  setAutoFillBackground(true);
  ClearGameView();
}

QLineEdit* GameViewPage::Field(int control) const {
  auto it = fields_.find(control);
  return it != fields_.end() ? it->second : nullptr;
}

QPushButton* GameViewPage::Button(int id) const {
  auto it = buttons_.find(id);
  return it != buttons_.end() ? it->second : nullptr;
}

bool GameViewPage::ShowsVariations() const {
  return hooks_.options ? hooks_.options().variations : true;
}

// Main line and variations share one word array, so this bound also lets a click reach a move in a
// variation. With extendedCount 0 the main line's count is the limit.
std::uint32_t GameViewPage::Highest() const {
  if (ShowsVariations() && game_.extendedCount != 0) return game_.extendedCount;
  return game_.moveCount;
}

void GameViewPage::ShowGame(const db::ViewGame& game, const std::map<int, std::string>& texts,
                            const std::string& status) {
  loaded_ = true;
  ++shown_;
  game_ = game;
  std::uint32_t words = static_cast<std::uint32_t>(game_.words.size());
  // The counts are cut to the words there are, since GoToPly and StepForward index words by them:
  // a moveCount of 50 with 48 words becomes 48.
  game_.moveCount = std::min(game_.moveCount, words);
  game_.extendedCount = std::min(game_.extendedCount, words);
  // The cursor goes to 0 before WriteMoveList, which highlights the move at cursor_.
  cursor_ = 0;
  current_ = game_.start;
  WriteMoveList();
  status_->setText(QString::fromStdString(status));
  for (const GameViewField& f : kGameViewFields) {
    auto it = texts.find(f.field);
    fields_[f.control]->setText(it != texts.end() ? QString::fromStdString(it->second) : QString());
    fields_[f.control]->setCursorPosition(0);
  }
  ShowCurrent();
  if (hooks_.selectKeyOfPly) hooks_.selectKeyOfPly(0);
}

void GameViewPage::ClearGameView() {
  // With loaded_ false, GoToPly, StepForward and RefreshGameViewText return at once.
  loaded_ = false;
  ++shown_;
  game_ = db::ViewGame{};
  game_.start.squares.fill(0);
  runs_.clear();
  // The browser may have been deleted with another parent; the QPointer is then null.
  if (moves_ != nullptr) moves_->clear();
  cursor_ = 0;
  current_ = game_.start;
  db::ShowBoardPosition(board_, current_.squares);
  status_->clear();
  for (auto& [control, edit] : fields_)
    edit->clear();
  if (hooks_.gameCleared) hooks_.gameCleared();
}

void GameViewPage::WriteMoveList() {
  db::MoveListOptions options = hooks_.options ? hooks_.options() : db::MoveListOptions{};
  runs_ = db::WriteMoveList(game_, options);
  SelectMove(static_cast<int>(cursor_));
}

bool GameViewPage::RefreshGameViewText() {
  if (!loaded_) return false;
  WriteMoveList();
  return true;
}

// The highlight is part of the HTML, so a new current move means setting the whole text again.
// That loses the scroll position, hence it is saved and put back before the anchor is sought; id
// 0, the start, highlights no move.
void GameViewPage::SelectMove(int id) {
  if (moves_ == nullptr) return;
  int scroll = moves_->verticalScrollBar()->value();
  const QPalette& palette = moves_->palette();
  moves_->setHtml(MoveListHtml(runs_, ColoursOf(palette), id, palette.color(QPalette::Highlight),
                               palette.color(QPalette::HighlightedText)));
  moves_->verticalScrollBar()->setValue(scroll);
  if (id > 0) moves_->scrollToAnchor(QStringLiteral("m%1").arg(id));
}

void GameViewPage::ShowCurrent() {
  db::ShowBoardPosition(board_, current_.squares);
}

// A negative n counts as 0, and one beyond Highest becomes the end of the main line: with 40 main
// moves and 55 words in all, 47 is a move in a variation and 60 becomes 40.
void GameViewPage::GoToPly(int n) {
  if (!loaded_) return;
  if (n < 0) n = 0;
  std::uint32_t target = static_cast<std::uint32_t>(n);
  if (target > Highest()) target = game_.moveCount;
  if (target == cursor_) return;
  if (target > game_.moveCount) {
    // A move of a variation: the position through its branch.
    current_ = db::PositionAfter(game_, target);
  } else {
    // Moves are played forward and not taken back. From 10 to 12 just words 10 and 11 are played;
    // from 10 to 7, or out of a variation, the replay begins at the start position.
    if (target < cursor_ || cursor_ > game_.moveCount) {
      current_ = game_.start;
      cursor_ = 0;
    }
    for (std::uint32_t i = cursor_; i < target; ++i)
      db::PlayViewMove(current_, game_.words[i]);
  }
  cursor_ = target;
  ShowCurrent();
  SelectMove(static_cast<int>(cursor_));
  // The hooks come last, so one that reads the page finds cursor, position, board and text in
  // agreement.
  if (hooks_.seekRoomGame) hooks_.seekRoomGame(static_cast<int>(cursor_));
  if (hooks_.selectKeyOfPly) hooks_.selectKeyOfPly(static_cast<int>(cursor_));
}

void GameViewPage::StepForward(bool animate) {
  // The slide runs the event loop: a second ">" meanwhile is not a step.
  if (!loaded_ || stepping_) return;
  int next = static_cast<int>(cursor_) + 1;
  if (cursor_ >= game_.moveCount) {
    // With variations hidden GoToPly cuts next back to moveCount: nothing happens at the end of
    // the main line, and a cursor left inside a variation returns there.
    if (!ShowsVariations()) {
      GoToPly(next);
      return;
    }
    if (cursor_ >= Highest()) return;
    // After the last move of a line the next word starts another branch:
    // no slide from this position.
    if (cursor_ > 0 && (game_.words[cursor_ - 1] & db::kClosesBranch) != 0) {
      GoToPly(next);
      return;
    }
  }
  if (cursor_ >= game_.words.size()) return;
  if (animate && !board_->AnimationBusy(false)) {
    std::uint16_t move = db::PlainMove(game_.words[cursor_]);
    // The piece is read while it still stands on its from-square, before GoToPly plays the move;
    // an empty square gets the step without a slide.
    int piece = current_.squares[static_cast<std::size_t>(db::MoveFrom(move))];
    if (piece != 0) {
      // Compared again after the slide: otherwise GoToPly(next) would put a newly shown game at
      // the old game's ply.
      std::uint64_t shown = shown_;
      stepping_ = true;
      db::AnimateBoardMove(this, board_, move, piece);
      stepping_ = false;
      // Another game may have come meanwhile: it starts at its beginning.
      if (shown != shown_) return;
    }
  }
  GoToPly(next);
}

// Lays the page out from a third of the width and half of the height. At 1000 by 700, third is 330
// and side is min(310, 306) = 306, so the board sits at x 12 and the step buttons at y 318, each
// 75 wide.
void GameViewPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  const int third = static_cast<int>(0.33 * w);
  // The board and the step buttons in the upper left, beside the game list.
  const int navHeight = 24;
  int side = std::max(40, std::min(third - 20, h / 2 - 20 - navHeight));
  board_->setGeometry(10 + std::max(0, (third - 20 - side) / 2), 10, side, side);
  const int navY = 10 + side + 2;
  const int navWidth = std::max(20, (third - 20) / 4);
  int x = 10;
  for (int id :
       {kGameViewFirstButton, kGameViewBackButton, kGameViewNextButton, kGameViewLastButton}) {
    buttons_[id]->setGeometry(x, navY, navWidth - 2, navHeight);
    x += navWidth;
  }
  status_->setGeometry(10, h / 2 + 10, w / 2 - 10, 20);
  // A browser lent to another parent is left alone, since these coordinates are the page's own.
  if (moves_ != nullptr && moves_->parentWidget() == this) {
    moves_->setGeometry(10, h / 2 + 30, std::max(20, third - 10),
                        std::max(20, h - 10 - h / 2 - 30));
  }
  const int buttonHeight = 24;
  header_->setGeometry(third, h / 2 + 33, std::max(20, w - third - 10),
                       std::max(20, h - buttonHeight - 6 - (h / 2 + 33)));
  int bx = third + 50;
  for (int id : {kResetGameListId, kSearchThisPositionId, kSendToTrainingId}) {
    QPushButton* b = buttons_[id];
    int bw = std::max(b->sizeHint().width(), 150);
    b->setGeometry(bx, h - buttonHeight - 2, bw, buttonHeight);
    bx += 200;
  }
}

void GameViewPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The move list may come back from the key page.
  QResizeEvent again(size(), size());
  resizeEvent(&again);
}

// Refuses with a message unless the database room has a game and the status line shows one. It
// asks first when the game room already holds moves; a room without a game counts as empty.
void SendGameToTraining(bool statusShown) {
  GameRecord* game = GameOfRoom(kRoomDatabase);
  if (game == nullptr || !statusShown) {
    ShowMessageBox(LoadText(48407), kMbOk);
    return;
  }
  GameRecord* training = GameOfRoom(kRoomGame);
  if (training != nullptr && MoveCount(training) > 0) {
    if (ShowMessageBox(LoadText(48406), kMbYesNo | kMbIconQuestion) != kIdYes) return;
  }
  // The game room takes the game through its Copy Game From > Database Room.
  SwitchRoom(kRoomGame);
  if (MainFrame* frame = TheMainFrame()) PostCommand(frame, kCommandCopyFromDatabaseRoom);
}

}  // namespace qv
