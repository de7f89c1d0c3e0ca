#include "mentor/ui/practice/practice_dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/users.h"
#include "chess/notation.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "gui/skin/skin_files.h"
#include "lessons/room_games.h"
#include "mentor/ui/practice/demo_script.h"
#include "mentor/ui/practice/opening_tree.h"
#include "mentor/ui/practice/practice_state.h"
#include "mentor/ui/practice/practice_windows.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"
#include "reference/opening_book.h"
#include "shell/library_room_hooks.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"

namespace qv {
namespace {

constexpr const char* kCaption = "Practice Openings";
constexpr int kSearchLength = 31;
constexpr int kEcoLength = 3;
// Time-control type of the practice's players: no clock.
constexpr int kNoClockTimeControl = 7;

BookSlot* ReferenceBook() {
  BookSlot* book = BookInSlot(kReferenceBookSlot);
  return book != nullptr && book->Loaded() ? book : nullptr;
}

std::string OpeningName(int index) {
  BookSlot* book = ReferenceBook();
  return book != nullptr ? BookOpeningName(*book, index) : std::string();
}

std::vector<MoveRecord> OpeningMoves(int index) {
  BookSlot* book = ReferenceBook();
  if (book == nullptr) return {};
  std::vector<MoveRecord> moves = BookOpeningMoves(*book, index);
  if (moves.size() > static_cast<std::size_t>(kMaxPracticeMoves))
    moves.resize(static_cast<std::size_t>(kMaxPracticeMoves));
  return moves;
}

std::string LineEco(const std::vector<MoveRecord>& moves) {
  BookSlot* book = ReferenceBook();
  BookLineTexts texts;
  if (book == nullptr || moves.empty() ||
      !BookLookupLine(*book, moves.data(), static_cast<int>(moves.size()), &texts))
    return {};
  return texts.eco.substr(0, kEcoLength);
}

QString ColourName(SkinColor colour) {
  return ToQColor(colour).name();
}

// A move text as the control shows it: the chess font's figurine codes
// (single bytes) as the chess symbols of the character set.
QString MoveTextForDisplay(const std::string& text) {
  static const char16_t kSymbols[6] = {u'\u2654', u'\u2655', u'\u2656',
                                       u'\u2657', u'\u2658', u'\u2659'};
  QString out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    int kind = -1;
    for (int k = 0; k < 6; ++k)
      if (kFigurineCodes[k] == byte) kind = k;
    out += kind >= 0 ? QChar(kSymbols[kind]) : QChar::fromLatin1(c);
  }
  return out;
}

// A skin without its own red and green text colours leaves them black, which
// no dark skin can show: those read as these.
constexpr SkinColor kDefaultRedText = 0x5050D8;
constexpr SkinColor kDefaultGreenText = 0x60C060;

SkinColor OrDefault(SkinColor colour, SkinColor fallback) {
  return colour != 0 ? colour : fallback;
}

// --- the preparation dialog ---

class PrepareDialog : public QDialog {
 public:
  explicit PrepareDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(kCaption);
    setObjectName("preparePractice");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Building Opening Variation Names...", this));
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cancel");
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, &PrepareDialog::reject);
  }

  int state = 0;

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (started_) return;
    started_ = true;
    if (QWidget* frame = TheMainFrame()) CenterWindow(this, frame);
    QTimer::singleShot(0, this, [this] { Build(); });
  }
  void reject() override {
    state = -1;
    QDialog::reject();
  }

 private:
  // The index is built in steps; between them the dialog answers its Cancel.
  static std::uint16_t BuildStep(void* data) {
    QCoreApplication::processEvents();
    return static_cast<PrepareDialog*>(data)->state == -1 ? 1 : 0;
  }

  void Build() {
    SelectBookSlot(kReferenceBookSlot);
    if (BookSlot* book = ReferenceBook()) BuildBookIndexWithHook(*book, BuildStep, this);
    if (state == -1) return;
    state = OpeningName(0).empty() ? -1 : 1;
    done(state == 1 ? 1 : 0);
  }

  bool started_ = false;
};

// --- the set-up dialog ---

class TreeSink : public OpeningTreeSink {
 public:
  explicit TreeSink(QTreeWidget* tree) : tree_(tree) {}
  void* Insert(void* parent, const std::string& text, int index) override {
    auto* item = parent != nullptr ? new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(parent))
                                   : new QTreeWidgetItem(tree_);
    item->setText(0, QString::fromStdString(text));
    item->setData(0, Qt::UserRole, index);
    return item;
  }
  void Select(void* item) override { selected = static_cast<QTreeWidgetItem*>(item); }

  QTreeWidgetItem* selected = nullptr;

 private:
  QTreeWidget* tree_;
};

class SetUpDialog : public QDialog {
 public:
  explicit SetUpDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(kCaption);
    setObjectName("setUpPractice");
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("openingTree");
    tree_->setHeaderLabel("Practice Opening");
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->installEventFilter(this);
    controls_.name = new QLineEdit(this);
    controls_.name->setObjectName("name");
    controls_.name->setReadOnly(true);
    controls_.moves = new QTextEdit(this);
    controls_.moves->setObjectName("moves");
    controls_.moves->setReadOnly(true);
    controls_.eco = new QLineEdit(this);
    controls_.eco->setObjectName("eco");
    controls_.eco->setMaxLength(kEcoLength);
    controls_.eco->setMaximumWidth(60);
    search_ = new QLineEdit(this);
    search_->setObjectName("search");
    search_->setMaxLength(kSearchLength);
    auto* searchButton = new QPushButton("&Search", this);
    searchButton->setObjectName("searchButton");
    auto* clearButton = new QPushButton("Cl&ear", this);
    clearButton->setObjectName("clearButton");
    white_ = new QCheckBox("Play White", this);
    black_ = new QCheckBox("Play Black", this);
    // The sides come from the last colour question of the demonstration.
    white_->hide();
    black_->hide();
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("ok");
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("cancel");
    for (QPushButton* button : {searchButton, clearButton, ok, cancel})
      button->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(tree_, 0, 0, 6, 1);
    layout->addWidget(controls_.name, 0, 1, 1, 3);
    layout->addWidget(controls_.moves, 1, 1, 1, 3);
    layout->addWidget(new QLabel("ECO:", this), 2, 1);
    layout->addWidget(controls_.eco, 2, 2);
    layout->addWidget(new QLabel("Search:", this), 3, 1);
    layout->addWidget(search_, 3, 2, 1, 2);
    auto* searchRow = new QHBoxLayout;
    searchRow->addStretch(1);
    searchRow->addWidget(searchButton);
    searchRow->addWidget(clearButton);
    layout->addLayout(searchRow, 4, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(white_);
    buttons->addWidget(black_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 6, 0, 1, 4);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(3, 2);
    resize(720, 440);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (!ready_ || item == nullptr) return;
      tree_->scrollToItem(item);
      ThePractice().selected = item->data(0, Qt::UserRole).toInt();
      ShowSelected();
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { Ok(); });
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
      QMenu menu(this);
      QAction* help = menu.addAction("Help");
      if (menu.exec(tree_->viewport()->mapToGlobal(at)) == help)
        if (MainFrame* frame = TheMainFrame()) PostCommand(frame, kCommandHelpContents);
    });
    connect(searchButton, &QPushButton::clicked, this, [this] { Search(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { Search(); });
    connect(clearButton, &QPushButton::clicked, this, [this] { Clear(); });
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel, &QPushButton::clicked, this, &SetUpDialog::reject);

    PracticeState& practice = ThePractice();
    ready_ = false;
    if (QWidget* frame = TheMainFrame()) CenterWindow(this, frame);
    white_->setChecked(practice.playWhite);
    black_->setChecked(practice.playBlack);
    search_->setText(QString::fromStdString(practice.search));
    Fill();
    ready_ = true;
    ShowSelected();
  }

  // Actions a test or a key press runs.
  void Search() {
    if (tree_->hasFocus()) return;
    ThePractice().search = search_->text().toStdString();
    Fill();
    if (tree_->topLevelItemCount() == 0) {
      controls_.name->clear();
      controls_.moves->clear();
      controls_.eco->clear();
      ShowMessageBoxFor("Your search found no Openings.", kMbOk | kMbIconWarning, this);
      Clear();
      return;
    }
    SelectFirst();
  }

  void Clear() {
    PracticeState& practice = ThePractice();
    practice.selected = 0;
    practice.search.clear();
    search_->clear();
    Fill();
    SelectFirst();
  }

  void Ok() {
    PracticeState& practice = ThePractice();
    practice.playWhite = white_->isChecked();
    practice.playBlack = black_->isChecked();
    if (!practice.playWhite && !practice.playBlack) {
      ShowMessageBoxFor("You must practice as White, Black or both.", kMbOk | kMbIconWarning, this);
      return;
    }
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) return;
    const int index = item->data(0, Qt::UserRole).toInt();
    practice.selected = index;
    BuildDemoScript(index);
    ClearPracticeMoves();
    practice.title = OpeningName(index);
    practice.moves = OpeningMoves(index);
    practice.eco = controls_.eco->text().left(kEcoLength).toStdString();
    accept();
  }

  QTreeWidget* Tree() const { return tree_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Ok();
        return true;
      }
    }
    return QDialog::eventFilter(watched, event);
  }

 private:
  void Fill() {
    const bool wasReady = ready_;
    ready_ = false;
    tree_->clear();
    PracticeState& practice = ThePractice();
    TreeSink sink(tree_);
    OpeningTreeFill fill;
    fill.nameOf = OpeningName;
    fill.search = practice.search;
    fill.selected = practice.selected;
    FillOpeningTree(sink, fill);
    if (sink.selected != nullptr) {
      tree_->setCurrentItem(sink.selected);
      tree_->scrollToItem(sink.selected);
    }
    ready_ = wasReady;
  }

  void SelectFirst() {
    QTreeWidgetItem* first = tree_->topLevelItem(0);
    if (first == nullptr) return;
    const bool wasReady = ready_;
    ready_ = false;
    tree_->setCurrentItem(first);
    ready_ = wasReady;
    ThePractice().selected = first->data(0, Qt::UserRole).toInt();
    ShowSelected();
  }

  void ShowSelected() {
    const int index = ThePractice().selected;
    controls_.name->setText(QString::fromStdString(OpeningName(index)));
    std::vector<MoveRecord> moves = OpeningMoves(index);
    controls_.eco->setText(QString::fromStdString(LineEco(moves)));
    controls_.moves->setHtml(PracticeMovesHtml(moves, -1));
  }

  QTreeWidget* tree_;
  PracticeLineControls controls_;
  QLineEdit* search_;
  QCheckBox* white_;
  QCheckBox* black_;
  bool ready_ = false;
};

// The practice game: two local players without clocks, White to move from the
// initial position, marked as an opening practice whose engines wait.
bool StartPracticeGame() {
  EngineSlot white;
  white.name = CurrentUserName();
  white.kind = kHumanPlayer;
  white.timeControl.type = kNoClockTimeControl;
  EngineSlot black = white;
  GameRecord* record = CreateGame(kPracticeGame | kEnginesWait, nullptr, &white, &black, nullptr,
                                  nullptr, nullptr, kWhite, 1, 0);
  if (record == nullptr) return false;
  GameRecord* game = StartLibraryRoomGame(record);
  DestroyGame(record);
  if (game == nullptr) return false;
  SetCurrentGame(game);
  return true;
}

}  // namespace

QString PracticeMovesHtml(std::vector<MoveRecord>& moves, int count) {
  PanelColors colours;
  LoadPanelColors(colours);
  const PracticeState& practice = ThePractice();
  const int shown =
      count < 0 ? static_cast<int>(moves.size()) : std::min(count, static_cast<int>(moves.size()));
  const int style = NotationStyle();
  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  QString html;
  for (int i = 0; i < static_cast<int>(moves.size()); ++i) {
    MoveRecord& move = moves[static_cast<std::size_t>(i)];
    const std::string text = MoveToText(board, move, side, style);
    SetMoveText(move, text);
    if (i < shown) {
      if (side == kWhite)
        html += QString("<span style=\"color:%1\">%2.</span>")
                    .arg(ColourName(colours.moveNumber))
                    .arg(i / 2 + 1);
      const int status = i < kMaxPracticeMoves ? practice.status[static_cast<std::size_t>(i)] : 0;
      // A move nobody has to play yet keeps the control's own text colour.
      const QString escaped = MoveTextForDisplay(text).toHtmlEscaped();
      if (status == kPracticeMissed || status == kPracticeToPlay)
        html += QString("<span style=\"color:%1\">%2</span> ")
                    .arg(ColourName(status == kPracticeMissed
                                        ? OrDefault(colours.redText, kDefaultRedText)
                                        : OrDefault(colours.greenText, kDefaultGreenText)))
                    .arg(escaped);
      else
        html += escaped + " ";
    }
    MakeMove(move, board);
    side = OtherSide(side);
  }
  return html;
}

void ShowPracticeLine(const PracticeLineControls& controls, int count) {
  PracticeState& practice = ThePractice();
  if (controls.name != nullptr) controls.name->setText(QString::fromStdString(practice.title));
  if (controls.eco != nullptr) controls.eco->setText(QString::fromStdString(practice.eco));
  if (controls.moves != nullptr) controls.moves->setHtml(PracticeMovesHtml(practice.moves, count));
}

int RunPreparePracticeDialog(QWidget* owner) {
  auto* dialog = new PrepareDialog(owner);
  const int result = RunModalDialog(dialog, false);
  delete dialog;
  return result == 1 ? 1 : 0;
}

int RunSetUpPracticeDialog(QWidget* owner) {
  auto* dialog = new SetUpDialog(owner);
  const int result = RunModalDialog(dialog, false);
  delete dialog;
  return result == QDialog::Accepted ? 1 : 0;
}

int StartPracticeOpenings(QWidget* owner, bool skipSetup) {
  if (owner == nullptr) owner = TheMainFrame();
  if (!skipSetup) {
    if (RunPreparePracticeDialog(owner) == 0 || RunSetUpPracticeDialog(owner) == 0) {
      ThePractice().search.clear();
      ShowLibraryLauncher(true);
      return 0;
    }
  }
  if (CurrentRoomId() != kRoomLibrary) return 0;
  if (!StartPracticeGame()) {
    ShowLibraryLauncher(true);
    return 0;
  }
  OpenDemonstrationWindow();
  return 0;
}

}  // namespace qv
