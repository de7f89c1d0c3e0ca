#include "database/ui/position_search_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "app/text_table.h"
#include "database/ui/sboard.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/app_event.h"

namespace qv::db {

namespace {

constexpr int kNotLegalText = 10101;
constexpr int kSearchForPositionText = 10102;

// The piece codes of the palette, in the order of its ids.
constexpr std::array<int, 12> kPalettePieces = {9, 10, 11, 12, 13, 14, 1, 2, 3, 4, 5, 6};

QPushButton* Button(QWidget* page, int id, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), page);
  button->setObjectName(QString::number(id));
  return button;
}

}  // namespace

PositionSearchPage::PositionSearchPage(QWidget* parent)
    : QWidget(parent), shown_(InitialPositionRecord()) {
  setObjectName(QString::number(kPositionSearchPageId));
  record_.type = kQueryPosition;
  record_.position = InitialPositionRecord();

  board_ = new SBoard(this, kFrameModal);
  board_->setObjectName(QString::number(kPositionBoardId));
  board_->SetEditable(true);

  auto* paletteGrid = new QGridLayout;
  paletteGrid->setSpacing(2);
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    auto* piece = new SPiece(QString::number(kPalettePieces[i]), this, kFrameStaticEdge);
    piece->setObjectName(QString::number(kPaletteIds[i]));
    palette_[i] = piece;
    paletteGrid->addWidget(piece, static_cast<int>(i / 6), static_cast<int>(i % 6));
  }
  whiteToMove_ = new QCheckBox(QStringLiteral("White to Move"), this);
  whiteToMove_->setObjectName(QString::number(kWhiteToMoveId));
  search_ = Button(this, kSearchButtonId, "Search");
  stop_ = Button(this, kStopButtonId, "Stop");
  auto* copyMoves = Button(this, kCopyFromMovesId, "Copy from Moves Tab");
  auto* clear = Button(this, kClearPositionId, "Clear Position");
  auto* initial = Button(this, kInitialPositionId, "Initial Position");
  auto* copyKey = Button(this, kCopyKeyPositionId, "Copy Key Position");
  // Search and Stop wait for the database window to say a search may run.
  search_->setEnabled(false);
  stop_->setEnabled(false);

  auto* side = new QVBoxLayout;
  side->addLayout(paletteGrid);
  side->addWidget(whiteToMove_);
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(search_);
  searchRow->addWidget(stop_);
  side->addLayout(searchRow);
  for (QPushButton* b : {copyMoves, clear, initial, copyKey})
    side->addWidget(b);
  side->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(board_, 0, Qt::AlignTop);
  layout->addLayout(side);
  layout->addStretch(1);

  connect(search_, &QPushButton::clicked, this, [this] { Search(); });
  connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
  connect(copyMoves, &QPushButton::clicked, this, [this] { CopyFromMoves(); });
  connect(clear, &QPushButton::clicked, this, [this] { ClearPosition(); });
  connect(initial, &QPushButton::clicked, this, [this] { InitialPosition(); });
  connect(copyKey, &QPushButton::clicked, this, [this] { CopyKeyPosition(); });

  // Each palette piece shows its picture on the dark square's background.
  for (SPiece* piece : palette_)
    piece->SetBitmap(board_->PieceBitmap(piece->Text().toInt(), kDarkBackground));
  ClearPosition();
}

void PositionSearchPage::ShowRecordPosition() {
  SBoardSquares squares;
  std::copy(record_.position.squares.begin(), record_.position.squares.end(), squares.begin());
  ShowBoardPosition(board_, squares);
  whiteToMove_->setChecked(record_.position.side == 1);
}

void PositionSearchPage::SetPosition(const PositionRecord& position) {
  record_.position = position;
  ShowRecordPosition();
}

bool PositionSearchPage::Search() {
  if (hooks_.clearGameView) hooks_.clearGameView();
  record_.type = kQueryPosition;
  record_.includeDeleted = hooks_.includeDeleted && hooks_.includeDeleted() ? 1 : 0;
  const SBoardSquares& squares = board_->Position();
  std::copy(squares.begin(), squares.end(), record_.position.squares.begin());
  record_.position.side = whiteToMove_->isChecked() ? 1 : 0;
  const bool occupied =
      std::any_of(squares.begin(), squares.end(), [](std::uint8_t s) { return s != 0; });
  if (occupied && hooks_.positionIsValid && hooks_.positionIsValid(record_.position)) {
    if (hooks_.runQuery) hooks_.runQuery(record_);
    return true;
  }
  if (hooks_.showWarning)
    hooks_.showWarning(kNotLegalText, kSearchForPositionText);
  else
    ShowMessageBoxFor(LoadText(kNotLegalText), kMbOk | kMbIconWarning, this);
  return false;
}

void PositionSearchPage::Stop() {
  if (hooks_.cancelQuery) hooks_.cancelQuery();
}

void PositionSearchPage::ClearPosition() {
  PositionRecord empty = InitialPositionRecord();
  empty.squares.fill(0);
  SetPosition(empty);
}

void PositionSearchPage::InitialPosition() {
  SetPosition(InitialPositionRecord());
}

void PositionSearchPage::CopyFromMoves() {
  PositionRecord position = InitialPositionRecord();
  if (hooks_.viewerPosition) hooks_.viewerPosition(position);
  SetPosition(position);
}

void PositionSearchPage::CopyKeyPosition() {
  PositionRecord position = InitialPositionRecord();
  if (hooks_.keyPosition) hooks_.keyPosition(position);
  SetPosition(position);
}

std::uint16_t PositionSearchPage::Dropped(std::uintptr_t word) {
  // Every piece lands where it is dropped; beside the board it is gone.
  const auto target = static_cast<std::uint16_t>((word >> 8) & 0xFF);
  const auto piece = static_cast<std::uint16_t>((word >> 16) & 0xFF);
  // A piece moved by hand makes the copied en passant and castling rights
  // meaningless: the search assumes none was lost.
  record_.position.enPassant = kNoEnPassant;
  record_.position.whiteQueenSide = record_.position.whiteKingSide = 1;
  record_.position.blackQueenSide = record_.position.blackKingSide = 1;
  return static_cast<std::uint16_t>((target << 8) | piece);
}

bool PositionSearchPage::event(QEvent* event) {
  if (event->type() != AppMessageEvent::EventType()) return QWidget::event(event);
  auto* message = static_cast<AppMessageEvent*>(event);
  switch (message->id()) {
    case SPN_CLICK: {
      auto* piece = reinterpret_cast<SPiece*>(message->wParam());
      const std::intptr_t l = message->lParam();
      const std::int32_t drag[4] = {-1000, -1000, static_cast<std::int16_t>(l & 0xFFFF),
                                    static_cast<std::int16_t>((l >> 16) & 0xFFFF)};
      if (piece != nullptr)
        SendAppMessage(board_, SBM_DRAGPIECE, static_cast<std::uintptr_t>(piece->Text().toInt()),
                       reinterpret_cast<std::intptr_t>(drag));
      message->setResult(0);
      return true;
    }
    case SBN_DROP: {
      auto* answer = reinterpret_cast<std::uint16_t*>(message->lParam());
      const std::uint16_t landing = Dropped(message->wParam());
      if (answer != nullptr) *answer = landing;
      message->setResult(1);
      return true;
    }
    case WM_QV_DBSHOWNPOSITION: {
      const auto* position = reinterpret_cast<const PositionRecord*>(message->lParam());
      shown_ = position != nullptr ? *position : InitialPositionRecord();
      message->setResult(0);
      return true;
    }
    default:
      return QWidget::event(event);
  }
}

}  // namespace qv::db
