// The small boards' piece set "PIECESET25" as a skin's library hands it over:
// any picture Qt decodes from the file, prepared into cells and masks and
// drawn onto a board.
#include <QApplication>
#include <QImage>

#include "database/ui/sboard.h"
#include "fuzz_entry.h"
#include "fuzz_widget_app.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureWidgetApplication();
  const QImage source = QImage::fromData(
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  qv::db::PreparedPieceSet set;
  const bool ok = qv::db::PreparePieceSet(source, set);
  FuzzCheck(ok == set.Loaded());
  if (!ok) return 0;
  FuzzCheck(set.cell >= 1 && set.cell <= 100 && set.border >= 0 && set.border <= set.cell);
  FuzzCheck(set.image.width() == 9 * set.cell && set.image.height() == 12 * set.cell);
  // A board drawn from it: every square, the border strips and a slide's image.
  qv::db::SBoard board(nullptr, qv::db::kFrameModal);
  FuzzCheck(board.SetPieceSetImage(source));
  qv::db::SBoardSquares squares{};
  for (int square = 0; square < 64; ++square)
    squares[static_cast<std::size_t>(square)] = static_cast<std::uint8_t>(square % 16);
  qv::db::ShowBoardPosition(&board, squares);
  FuzzCheck(!board.grab().isNull());
  FuzzCheck(board.PieceImage(13).size() == QSize(set.cell, set.cell));
  return 0;
}
