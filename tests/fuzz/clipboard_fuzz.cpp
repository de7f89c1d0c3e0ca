// The text a user pastes (a PGN game, move text, a FEN), through the Paste PGN
// and Paste FEN commands' own functions, with the text on the clipboard of an
// offscreen application. The bytes are the pasted text in UTF-8.
//
// A pasted game copies as PGN (its main line) that pastes again to the same
// moves, and its game text copies in every layout; a pasted position copies
// as FEN that pastes again to the same position. Both round trips are checked
// where the FEN reader keeps the position (see FenKeepsPosition).
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "fuzz_entry.h"
#include "game/game_cursor.h"
#include "gui/clipboard/annotation_type.h"
#include "pgn_fuzz_support.h"
#include "shell/game/clipboard.h"

namespace {

QClipboard* FuzzClipboard() {
  static int argc = 1;
  static char name[] = "fuzz_clipboard";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  return QGuiApplication::clipboard();
}

void Paste(const QString& text) {
  auto* data = new QMimeData;
  data->setText(text);
  FuzzClipboard()->setMimeData(data);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  Paste(text);
  if (qv::GameRecord* game = qv::PastePgnGame(nullptr)) {
    // Comments: set 0 for the game texts, none for the PGN round trip.
    qv::SetAnnotationTypeAsker([](QWidget*) { return 0; });
    for (const bool tabbed : {false, true})
      for (const bool pgnLike : {false, true})
        qv::CopyGameTextToClipboard(nullptr, game, tabbed, pgnLike);
    qv::SetAnnotationTypeAsker([](QWidget*) { return -1; });
    FuzzCheck(qv::CopyPgnToClipboard(nullptr, game));
    if (FenKeepsStart(game)) {
      qv::GameRecord* again = qv::PastePgnGame(nullptr);
      FuzzCheck(again != nullptr);
      FuzzCheck(again->startBoard == game->startBoard && again->startSide == game->startSide);
      FuzzCheck(MainLineText(again) == MainLineText(game));
      qv::DestroyGame(again);
    }
    qv::DestroyGame(game);
  }

  Paste(text);
  if (qv::GameRecord* game = qv::PasteFenPosition(nullptr)) {
    FuzzCheck(qv::CopyFenToClipboard(nullptr, game));
    if (FenKeepsPosition(game->board, game->sideToMove, qv::CurrentFenMoveNumber(game))) {
      qv::GameRecord* again = qv::PasteFenPosition(nullptr);
      FuzzCheck(again != nullptr);
      FuzzCheck(again->board == game->board && again->sideToMove == game->sideToMove);
      qv::DestroyGame(again);
    }
    qv::DestroyGame(game);
  }
  return 0;
}
