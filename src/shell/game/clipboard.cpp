#include "shell/game/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>
#include <QtEndian>

#include "app/text_table.h"
#include "chess/fen.h"
#include "chess/notation.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/game_text.h"
#include "game/pgn_reader.h"
#include "game/pgn_writer.h"
#include "gui/clipboard/annotation_type.h"
#include "platform/text_encoding.h"

namespace qv {
namespace {

QClipboard* Clipboard() {
  return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

bool PutText(const QString& text) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return false;
  auto* data = new QMimeData;
  data->setText(text);
  clipboard->setMimeData(data);
  return true;
}

// The program's text; a move text's figurines go as the Unicode figures,
// which every other program reads.
bool PutText(const std::string& text) {
  return PutText(QString::fromStdString(FigurineTextUtf8(text)));
}

// The clipboard's text as the program's text; nullopt when there is none.
std::optional<std::string> ClipboardText() {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return std::nullopt;
  const QMimeData* data = clipboard->mimeData();
  if (data == nullptr || !data->hasText()) return std::nullopt;
  const QString text = data->text();
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

GameRecord* FreshPasteGame() {
  return CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
}

}  // namespace

int CurrentFenMoveNumber(GameRecord* game) {
  if (game == nullptr) return 1;
  const int plies = TreeCursorPly(game->tree);
  return (PlyIndexOfMove(game->startMoveNumber, game->startSide) + plies) / 2 + 1;
}

bool CopyGameTextToClipboard(QWidget* owner, GameRecord* game, bool tabbed, bool pgnLike) {
  if (game == nullptr) return false;
  const int commentSet = AskAnnotationType(owner);
  if (commentSet == -2) return false;
  std::string text;
  GameNotationText(game, text, tabbed, pgnLike, commentSet);
  if (text.size() + 1 >= kGameTextClipboardLimit) {
    if (Services().ShowMessageBox) Services().ShowMessageBox(LoadText(kTextMoveListTooLarge), 0);
    return false;
  }
  return PutText(text);
}

bool CopyBoardTextToClipboard(QWidget*, const Board88& board) {
  return PutText(BoardTextDump(board));
}

bool CopyPositionTextToClipboard(QWidget*, const Board88& board) {
  // Codes of the diagram font, one byte each, not text.
  const std::string codes = BoardDiagramText(board);
  return PutText(QString::fromLatin1(codes.data(), static_cast<qsizetype>(codes.size())));
}

bool CopyBoardImageToClipboard(QWidget* boardWindow) {
  QClipboard* clipboard = Clipboard();
  if (boardWindow == nullptr || clipboard == nullptr) return false;
  const QRect area = boardWindow->rect();
  const int width = area.width() - 1;
  const int height = area.height() - 25;
  if (width <= 0 || height <= 0) return false;
  const QImage picture = boardWindow->grab(QRect(0, 0, width, height)).toImage();
  if (picture.isNull()) return false;
  clipboard->setImage(picture);
  return true;
}

bool CopyPgnToClipboard(QWidget* owner, GameRecord* game) {
  if (game == nullptr) return false;
  const int commentSet = AskAnnotationType(owner);
  if (commentSet == -2) return false;
  std::string text;
  if (PgnToString(text, game, commentSet) != kPgnWritten) return false;
  return PutText(text);
}

bool CopyFenToClipboard(QWidget*, GameRecord* game) {
  if (game == nullptr) return false;
  return PutText(WriteFen(game->board, game->sideToMove, CurrentFenMoveNumber(game), true));
}

GameRecord* PastePgnGame(QWidget*) {
  const std::optional<std::string> text = ClipboardText();
  if (!text) return nullptr;
  GameRecord* game = FreshPasteGame();
  if (game == nullptr) return nullptr;
  if (ReadPgnText(*text, game) != kPgnReadOk) {
    DestroyGame(game);
    return nullptr;
  }
  return game;
}

GameRecord* PasteFenPosition(QWidget*) {
  const std::optional<std::string> text = ClipboardText();
  if (!text) return nullptr;
  Board88 board;
  int side = kWhite;
  int number = 1;
  if (ParseFen(*text, board, side, number) != kFenOk) return nullptr;
  return CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, &board, nullptr, side, number,
                    0);
}

QByteArray DibFromBitmap(const QImage& image) {
  if (image.isNull()) return {};
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  const int width = pixels.width();
  const int height = pixels.height();
  const qsizetype rowBytes = static_cast<qsizetype>(width) * 4;
  QByteArray dib(40 + rowBytes * height, '\0');
  auto* out = reinterpret_cast<uchar*>(dib.data());
  qToLittleEndian<quint32>(40, out);         // header size
  qToLittleEndian<qint32>(width, out + 4);   // width
  qToLittleEndian<qint32>(height, out + 8);  // height: rows from the bottom up
  qToLittleEndian<quint16>(1, out + 12);     // planes
  qToLittleEndian<quint16>(32, out + 14);    // bits per pixel
  qToLittleEndian<quint32>(0, out + 16);     // no compression
  qToLittleEndian<quint32>(static_cast<quint32>(rowBytes * height), out + 20);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const quint32*>(pixels.constScanLine(height - 1 - y));
    uchar* target = out + 40 + rowBytes * y;
    for (int x = 0; x < width; ++x)
      qToLittleEndian<quint32>(row[x] & 0x00FFFFFFu, target + 4 * x);
  }
  return dib;
}

}  // namespace qv
