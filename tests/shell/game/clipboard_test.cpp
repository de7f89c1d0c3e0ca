// Copy and paste through the system clipboard (offscreen platform): every
// copy form, the two pastes and their round trips.
#include "shell/game/clipboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QWidget>
#include <QtEndian>

#include "chess/fen.h"
#include "chess/language.h"
#include "chess/notation.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/game_text.h"
#include "gui/clipboard/annotation_type.h"

namespace qv {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "clipboard_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
  return *app;
}

std::string ClipboardText() {
  return QGuiApplication::clipboard()->text().toStdString();
}

void SetClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    QGuiApplication::clipboard()->clear();
    Services() = GameServices{};
    Services().ShowMessageBox = [this](const std::string& text, unsigned) {
      boxes_.push_back(text);
      return kIdOk;
    };
    // The comment question answered as OK on its first choice, "None"
    // (the dialog itself is tested on its own).
    SetAnnotationTypeAsker([](QWidget*) { return -1; });
  }
  void TearDown() override {
    for (GameRecord* game : games_)
      DestroyGame(game);
    SetAnnotationTypeAsker({});
    Services() = GameServices{};
  }

  GameRecord* Own(GameRecord* game) {
    if (game != nullptr) games_.push_back(game);
    return game;
  }

  GameRecord* Game(const std::string& moves, const std::string& fen = "") {
    Board88 board;
    int side = kWhite, number = 1;
    if (!fen.empty()) {
      EXPECT_EQ(ParseFen(fen, board, side, number), kFenOk);
    }
    GameRecord* game = Own(CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr,
                                      fen.empty() ? nullptr : &board, nullptr, side, number, 0));
    game->white.name = "Ann";
    game->black.name = "Bob";
    for (const std::string& word : Words(moves)) {
      MoveRecord move;
      EXPECT_TRUE(LegalMoveFromText(move, word, game->board, game->sideToMove)) << word;
      AddMove(game, &move);
    }
    return game;
  }

  static std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
      if (c == ' ') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    return words;
  }

  std::vector<GameRecord*> games_;
  std::vector<std::string> boxes_;
};

TEST_F(ClipboardTest, PgnRoundTrip) {
  GameRecord* game = Game("e4 e5 Nf3 Nc6 Bb5");
  SetGameMoveComment(game, MoveAt(game, 3), "main idea", 0, false);
  SetAnnotationTypeAsker([](QWidget*) { return 0; });
  ASSERT_TRUE(CopyPgnToClipboard(nullptr, game));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->formats(), QStringList{"text/plain"});
  EXPECT_NE(ClipboardText().find("{main idea}"), std::string::npos);

  GameRecord* pasted = Own(PastePgnGame(nullptr));
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(MoveCount(pasted), 5);
  GoToPly(pasted, 5);
  EXPECT_EQ(pasted->board, game->board);
  EXPECT_EQ(pasted->white.name, "Ann");

  // "None" leaves every comment out; Cancel copies nothing.
  SetAnnotationTypeAsker([](QWidget*) { return -1; });
  ASSERT_TRUE(CopyPgnToClipboard(nullptr, game));
  EXPECT_EQ(ClipboardText().find('{'), std::string::npos);
  SetAnnotationTypeAsker([](QWidget*) { return -2; });
  SetClipboardText("kept");
  EXPECT_FALSE(CopyPgnToClipboard(nullptr, game));
  EXPECT_FALSE(CopyGameTextToClipboard(nullptr, game, true, false));
  EXPECT_EQ(ClipboardText(), "kept");
  EXPECT_FALSE(CopyPgnToClipboard(nullptr, nullptr));
}

// The clipboard carries the program's text: names and comments beyond ASCII
// go and come back as written, and a pasted text from elsewhere reads so too.
TEST_F(ClipboardTest, NamesBeyondAsciiCopyAndPasteAsWritten) {
  const std::string zoe = "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m";
  const std::string lukasz = "\xC5\x81ukasz";
  GameRecord* game = Game("e4 e5");
  game->white.name = zoe;
  game->black.name = lukasz;
  SetGameMoveComment(game, MoveAt(game, 1), "tr\xC3\xA8s bien", 0, false);
  SetAnnotationTypeAsker([](QWidget*) { return 0; });
  ASSERT_TRUE(CopyPgnToClipboard(nullptr, game));
  EXPECT_EQ(QGuiApplication::clipboard()->text().count(QString::fromUtf8("\xC3\xAB")), 1);
  EXPECT_NE(ClipboardText().find("[White \"" + zoe + "\"]"), std::string::npos);
  EXPECT_NE(ClipboardText().find("{tr\xC3\xA8s bien}"), std::string::npos);

  GameRecord* pasted = Own(PastePgnGame(nullptr));
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->white.name, zoe);
  EXPECT_EQ(pasted->black.name, lukasz);
  EXPECT_STREQ(GameMoveComment(pasted, MoveAt(pasted, 1), 0), "tr\xC3\xA8s bien");

  ASSERT_TRUE(CopyGameTextToClipboard(nullptr, game, false, false));
  EXPECT_NE(ClipboardText().find(zoe), std::string::npos);
}

TEST_F(ClipboardTest, PasteReadsFrenchLettersAndRefusesBadText) {
  SetClipboardText("[Event \"x\"]\n\n1. e4 e5 2. Cf3 Cc6 3. Fb5 *\n");
  GameRecord* pasted = Own(PastePgnGame(nullptr));
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(MoveCount(pasted), 5);
  SetClipboardText("1. e4 e5 2. Qxf7 *\n");
  EXPECT_EQ(PastePgnGame(nullptr), nullptr);
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(PastePgnGame(nullptr), nullptr);
  EXPECT_EQ(PasteFenPosition(nullptr), nullptr);
  SetClipboardText("not a position");
  EXPECT_EQ(PasteFenPosition(nullptr), nullptr);
}

TEST_F(ClipboardTest, FenRoundTripAndMoveNumbers) {
  struct Case {
    const char* fen;
    const char* moves;
    const char* expected;
  };
  const Case cases[] = {
      {"", "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"", "e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
      {"", "e4 e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 30", "Kd7", "8/3k4/8/8/8/8/8/4K3 w - - 0 31"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 30", "Kd7 Kd2", "8/3k4/8/8/8/8/3K4/8 b - - 0 31"},
  };
  SetNotationLanguage(kGerman);  // FEN is written with English letters
  for (const Case& c : cases) {
    GameRecord* game = Game(c.moves, c.fen);
    ASSERT_TRUE(CopyFenToClipboard(nullptr, game));
    EXPECT_EQ(ClipboardText(), c.expected) << c.moves;
    GameRecord* pasted = Own(PasteFenPosition(nullptr));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->startBoard, game->board) << c.moves;
    EXPECT_EQ(pasted->board, pasted->startBoard);
    EXPECT_EQ(pasted->startSide, game->sideToMove);
    EXPECT_EQ(pasted->sideToMove, game->sideToMove);
    EXPECT_EQ(pasted->startMoveNumber, CurrentFenMoveNumber(game));
  }
  SetNotationLanguage(kEnglish);
}

TEST_F(ClipboardTest, BoardAndDiagramText) {
  GameRecord* game = Game("e4");
  ASSERT_TRUE(CopyBoardTextToClipboard(nullptr, game->board));
  EXPECT_EQ(ClipboardText(), BoardTextDump(game->board));
  EXPECT_TRUE(ClipboardText().starts_with("BR  BN  "));
  ASSERT_TRUE(CopyPositionTextToClipboard(nullptr, game->board));
  const QByteArray copied = QGuiApplication::clipboard()->text().toLatin1();
  EXPECT_EQ(std::string(copied.constData(), static_cast<std::size_t>(copied.size())),
            BoardDiagramText(game->board));
}

TEST_F(ClipboardTest, GameTextAndItsSizeLimit) {
  GameRecord* game = Game("e4 e5");
  ASSERT_TRUE(CopyGameTextToClipboard(nullptr, game, true, false));
  std::string expected;
  GameNotationText(game, expected, true, false, -1);
  EXPECT_EQ(ClipboardText(), expected);

  // A text over the clipboard's limit: the message, and the clipboard keeps
  // what it held.
  SetAnnotationTypeAsker([](QWidget*) { return 0; });
  SetGameMoveComment(game, MoveAt(game, 1), std::string(70000, 'a').c_str(), 0, false);
  SetClipboardText("kept");
  EXPECT_FALSE(CopyGameTextToClipboard(nullptr, game, false, false));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "The move list is too large for the clipboard.");
  EXPECT_EQ(ClipboardText(), "kept");
}

// A game in figurine notation goes to the clipboard with the Unicode chess
// figures, which any other program reads.
TEST_F(ClipboardTest, FigurinesAreCopiedAsTheUnicodeFigures) {
  GameRecord* game = Game("e4 e5 Nf3 Nc6");
  game->notationStyle = kStyleFigurine;
  ASSERT_TRUE(CopyGameTextToClipboard(nullptr, game, false, false));
  const std::string copied = ClipboardText();
  EXPECT_NE(copied.find("\u2658f3"), std::string::npos) << copied;
  EXPECT_NE(copied.find("\u2658c6"), std::string::npos) << copied;
  for (const unsigned char code : kFigurineCodes)
    EXPECT_EQ(copied.find(static_cast<char>(code)), std::string::npos);
}

TEST_F(ClipboardTest, BoardPictureLeavesOutTheLastColumnAndBottomRows) {
  QWidget window;
  window.resize(120, 100);
  window.setStyleSheet("background-color: rgb(10, 200, 30);");
  window.setAutoFillBackground(true);
  ASSERT_TRUE(CopyBoardImageToClipboard(&window));
  const QImage image = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width() * 100 / image.height(), 119 * 100 / 75);

  QImage small(3, 2, QImage::Format_RGB32);
  small.fill(qRgb(1, 2, 3));
  small.setPixel(0, 1, qRgb(9, 8, 7));  // bottom-left pixel: first in the DIB
  const QByteArray dib = DibFromBitmap(small);
  ASSERT_EQ(dib.size(), 40 + 3 * 2 * 4);
  const auto* bytes = reinterpret_cast<const uchar*>(dib.constData());
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes), 40u);
  EXPECT_EQ(qFromLittleEndian<qint32>(bytes + 4), 3);
  EXPECT_EQ(qFromLittleEndian<qint32>(bytes + 8), 2);
  EXPECT_EQ(qFromLittleEndian<quint16>(bytes + 14), 32);
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes + 40), 0x090807u);
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes + 44), 0x010203u);
}

}  // namespace
}  // namespace qv
