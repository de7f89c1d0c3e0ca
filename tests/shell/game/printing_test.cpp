// Printing: the markup the program writes for a game score, a diagram and
// streamed text, the certificate's fields and background, and real jobs
// printed to PDF files that poppler's tools read back (the text, and the
// diagram's squares as pixels).
#include "shell/game/printing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDate>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "chess/notation.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "gui/clipboard/annotation_type.h"
#include "gui/print/print_job.h"
#include "gui/print/print_markup.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The diagram rows of a diagram's markup, as byte values.
std::vector<std::vector<int>> DiagramRows(const std::string& markup) {
  const std::string begin = "\n .D B\n";
  const std::string end = "\n .D E\n";
  const std::size_t from = markup.find(begin);
  const std::size_t to = markup.find(end);
  std::vector<std::vector<int>> rows;
  if (from == std::string::npos || to == std::string::npos) return rows;
  std::string body = markup.substr(from + begin.size(), to - from - begin.size());
  const std::string lineEnd = "\n.n l\n";
  std::size_t start = 0;
  for (std::size_t at; (at = body.find(lineEnd, start)) != std::string::npos;
       start = at + lineEnd.size()) {
    std::vector<int> row;
    for (std::size_t k = start; k < at; ++k)
      row.push_back(static_cast<unsigned char>(body[k]));
    rows.push_back(row);
  }
  return rows;
}

TEST(PrintMarkupTest, StartPositionDiagram) {
  Board88 board;
  SetInitialPosition(board);
  const std::string markup = BoardDiagramMarkup(board);
  EXPECT_EQ(markup.rfind("\n.f QuorvaneX 24\n\n .D B\n", 0), 0u) << markup;
  EXPECT_EQ(markup.substr(markup.size() - 7), "\n .D E\n");
  const auto rows = DiagramRows(markup);
  ASSERT_EQ(rows.size(), 8u);
  // Black's pieces from a8 (light) to h8, White's from a1 (dark) to h1.
  EXPECT_EQ(rows[0], (std::vector<int>{167, 152, 158, 175, 179, 185, 151, 168}));
  EXPECT_EQ(rows[1], (std::vector<int>{131, 159, 131, 159, 131, 159, 131, 159}));
  for (int r = 2; r < 6; ++r) {
    const int light = r % 2 == 0 ? 143 : 144;
    const int dark = light == 143 ? 144 : 143;
    EXPECT_EQ(rows[static_cast<std::size_t>(r)],
              (std::vector<int>{light, dark, light, dark, light, dark, light, dark}))
        << "row " << r;
  }
  EXPECT_EQ(rows[6], (std::vector<int>{253, 255, 253, 255, 253, 255, 253, 255}));
  EXPECT_EQ(rows[7], (std::vector<int>{166, 149, 157, 170, 178, 155, 150, 164}));
  // Every code reads back as the square it stands for.
  for (int row = 0; row < 8; ++row) {
    for (int file = 0; file < 8; ++file) {
      const DiagramSquare square = DecodeDiagramCode(static_cast<unsigned char>(
          rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(file)]));
      EXPECT_TRUE(square.valid);
      EXPECT_EQ(square.dark, (row + file) % 2 == 1);
      EXPECT_EQ(square.piece, board[SquareOf(row, file)]);
    }
  }
}

TEST(PrintMarkupTest, TextsAndFields) {
  // A game score's line ends become line commands, carriage returns go.
  EXPECT_EQ(GameScoreMarkup("1.\te4\te5\r\n2.\tNf3"),
            "\n.f QuorvaneX 11\n1.\te4\te5\n.n l\n2.\tNf3");
  EXPECT_EQ(GameScoreText("Title", "1.\te4"), "\n.j C\nTitle\n.j L\n.t 5 15 10\n1.\te4");
  // A streamed line: at most 127 bytes, without the bytes of value 1.
  EXPECT_EQ(PrintLinePiece(std::string(200, 'x')), std::string(127, 'x'));
  EXPECT_EQ(PrintLinePiece("\x01"
                           "a\x01"
                           "b"),
            "ab");
  EXPECT_EQ(PrintLinePiece(std::string(126, 'x') + "\x01"
                                                   "yz"),
            std::string(126, 'x'));

  struct Background {
    bool passed;
    int score;
    int id;
  };
  for (const Background& c : {Background{true, 24, 501},
                              {true, 25, 502},
                              {true, 49, 502},
                              {true, 50, 503},
                              {true, 99, 503},
                              {true, 100, 504},
                              {false, 0, 404},
                              {false, 100, 404}})
    EXPECT_EQ(CertificateBackground(c.passed, c.score), c.id) << c.passed << " " << c.score;
  EXPECT_EQ(CertificateName(std::string(40, 'n')), std::string(28, 'n'));
  EXPECT_EQ(CertificateDate(2026, 3, 7), "3/7/2026");
}

// Runs a command and answers its output; nothing when it could not run.
std::optional<std::string> Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qv_print_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    pdf_ = (dir_ / "out.pdf").string();
    SetPrintOutputFile(pdf_);
    SetPrintJobObserver([this](const PrintJob& job) { jobs_.push_back(job); });
    SetAnnotationTypeAsker([](QWidget*) { return kAnnotationNone; });
  }
  void TearDown() override {
    SetPrintOutputFile("");
    SetPrintJobObserver({});
    SetPrintLineObserver({});
    SetCertificateFolder("");
    SetAnnotationTypeAsker({});
    for (GameRecord* game : games_)
      DestroyGame(game);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  GameRecord* Game(const std::vector<const char*>& moves) {
    GameRecord* game =
        CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    games_.push_back(game);
    game->white.name = "Ann";
    game->black.name = "Bob";
    for (const char* text : moves) {
      MoveRecord move;
      EXPECT_TRUE(LegalMoveFromText(move, text, game->board, game->sideToMove)) << text;
      AddMove(game, &move);
    }
    return game;
  }

  std::string PdfText() {
    const auto text = Output("pdftotext -enc UTF-8 '" + pdf_ + "' -");
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
  }

  fs::path dir_;
  std::string pdf_;
  std::vector<PrintJob> jobs_;
  std::vector<GameRecord*> games_;
};

// "START", lines, "DONE": one job with the stream's font line and the lines
// as given (cut and cleaned), printed; the next job starts empty.
TEST_F(PrintJobTest, StreamedLinesMakeOneJob) {
  const std::string longLine = std::string(130, 'w');
  const std::vector<std::string> lines = {
      "START", "Advice\x01 for White", "\n.n L\n", longLine, "\n.n L\n", "DONE"};
  // A test's observer takes the lines in place of the printer.
  std::vector<std::string> seen;
  SetPrintLineObserver([&](const std::string& line) { seen.push_back(line); });
  for (const std::string& line : lines)
    EXPECT_EQ(PrintLine(line), 1);
  EXPECT_EQ(seen, lines);
  EXPECT_TRUE(jobs_.empty());
  SetPrintLineObserver({});

  for (const std::string& line : lines)
    EXPECT_EQ(PrintLine(line), 1);
  ASSERT_EQ(jobs_.size(), 1u);
  EXPECT_EQ(jobs_[0].kind, kPrintTextJob);
  EXPECT_EQ(jobs_[0].title, "Quorvane Printout");
  EXPECT_EQ(jobs_[0].text,
            "\n.f QuorvaneX 12\nAdvice for White\n.n L\n" + std::string(127, 'w') + "\n.n L\n");
  if (HaveTool("pdftotext")) {
    const std::string text = PdfText();
    EXPECT_NE(text.find("Advice for White"), std::string::npos) << text;
    // A line without blanks wider than the page is broken, not lost.
    std::string letters;
    for (char c : text)
      if (c == 'w') letters += c;
    EXPECT_EQ(letters.size(), 127u) << text;
  }
  PrintLine("DONE");
  ASSERT_EQ(jobs_.size(), 2u);
  EXPECT_TRUE(jobs_[1].text.empty());
}

TEST_F(PrintJobTest, CertificateFieldsAndBackground) {
  // One background picture in the folder: only its certificate gets it.
  QImage picture(40, 50, QImage::Format_RGB32);
  picture.fill(Qt::yellow);
  ASSERT_TRUE(picture.save(QString::fromStdString((dir_ / "Cert502.png").string())));
  SetCertificateFolder(dir_.string());
  struct Case {
    bool passed;
    int score;
    int kind, background;
    bool loaded;
  };
  for (const Case& c : {Case{true, 30, kPrintCertificatePassed, 502, true},
                        Case{true, 100, kPrintCertificatePassed, 504, false},
                        Case{false, 0, kPrintCertificateNoPass, 404, false}}) {
    jobs_.clear();
    PrintCertificate(nullptr, "Annabel Wrenna Tidewater-Longcoast", c.passed, c.score);
    ASSERT_EQ(jobs_.size(), 1u);
    const PrintJob& job = jobs_[0];
    EXPECT_EQ(job.kind, c.kind);
    EXPECT_EQ(job.name, "Annabel Wrenna Tidewater-Lon");
    EXPECT_EQ(job.score, std::to_string(c.score));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(job.date, CertificateDate(today.year(), today.month(), today.day()));
    EXPECT_EQ(job.background, c.background);
    EXPECT_EQ(job.backgroundLoaded, c.loaded);
    ASSERT_TRUE(fs::exists(pdf_));
    if (HaveTool("pdftotext")) {
      const std::string text = PdfText();
      EXPECT_NE(text.find("Annabel Wrenna Tidewater-Lon"), std::string::npos) << text;
      EXPECT_EQ(text.find("coast"), std::string::npos) << text;
    }
    fs::remove(pdf_);
  }
}

// The score sheet: the title, the moves in the game's style (figurines for
// the pieces here), with the comment set the user picked.
TEST_F(PrintJobTest, GameScoreToPdf) {
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  GameRecord* game = Game({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7"});
  game->notationStyle = kStyleFigurine;
  SetGameMoveComment(game, MoveAt(game, 3), "Developing.", kCommentAnnotation, false);
  int asked = 0;
  SetAnnotationTypeAsker([&](QWidget*) {
    ++asked;
    return kCommentAnnotation;
  });
  PrintGameScore(nullptr, game);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(jobs_.size(), 1u);
  EXPECT_EQ(
      jobs_[0].text.rfind("\n.f QuorvaneX 11\n\n.n l\n.j C\n.n l\nQuorvane: Tidewater Edition", 0),
      0u)
      << jobs_[0].text;
  EXPECT_EQ(jobs_[0].text.find('\r'), std::string::npos);
  const std::string text = PdfText();
  for (const char* expected : {"Quorvane: Tidewater Edition", "e4", "e5", "\u2658f3", "\u2658c6",
                               "\u2657b5", "a6", "O-O", "\u2657e7", "Developing."})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;

  // A cancelled question prints nothing; no game, nothing either.
  jobs_.clear();
  fs::remove(pdf_);
  SetAnnotationTypeAsker([](QWidget*) { return kAnnotationCancelled; });
  PrintGameScore(nullptr, game);
  PrintGameScore(nullptr, nullptr);
  PrintBoardDiagram(nullptr, nullptr);
  EXPECT_TRUE(jobs_.empty());
  EXPECT_FALSE(fs::exists(pdf_));
}

// A comment printed in a game score may hold anything: commands out of range,
// a long word, stray bytes. All of it prints, within the page.
TEST_F(PrintJobTest, OddMarkupPrintsWhatItCan) {
  const std::string word(3000, 'z');
  const std::string markup =
      "\n.f QuorvaneX 99999\n.t 2000000000 -5 x\nalpha\tbeta\tgamma\n.n L 1000\n" + word +
      "\n.n l\n.j\n.\n .D B\nnot a row\n.n l\n .D E\nbyte \xff\x85 end\n";
  InitZOVPrint();
  SetQVMoveList(markup, 1);
  StartPrint("odd", 0, kPrintTextJob);
  ASSERT_EQ(jobs_.size(), 1u);
  ASSERT_TRUE(fs::exists(pdf_));
  if (!HaveTool("pdftotext")) return;
  const std::string text = PdfText();
  for (const char* expected : {"alpha", "beta", "gamma", "end"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), 'z')), word.size());
}

// Reads a binary PGM (P5, 8 bits) as written by pdftoppm -gray.
bool ReadPgm(const std::string& path, int& width, int& height, std::vector<unsigned char>& pixels) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  if (magic != "P5" || width <= 0 || height <= 0 || maximum != 255) return false;
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  return static_cast<std::size_t>(in.gcount()) == pixels.size();
}

// The diagram of the current position: its figures as text, and 64 squares
// that alternate light and dark from a light a8.
TEST_F(PrintJobTest, BoardDiagramToPdf) {
  if (!HaveTool("pdftotext") || !HaveTool("pdftoppm"))
    GTEST_SKIP() << "pdftotext or pdftoppm (poppler-utils) is not installed";
  GameRecord* game = Game({"e4", "e5", "Nf3"});
  PrintBoardDiagram(nullptr, game);
  ASSERT_EQ(jobs_.size(), 1u);
  EXPECT_EQ(jobs_[0].text, BoardDiagramMarkup(game->board));
  const std::string text = PdfText();
  for (const char* figure : {"\u265C", "\u265E", "\u265D", "\u265B", "\u265A", "\u265F", "\u2659",
                             "\u2656", "\u2658", "\u2657", "\u2655", "\u2654"})
    EXPECT_NE(text.find(figure), std::string::npos) << figure << " in\n" << text;

  const std::string stem = (dir_ / "page").string();
  ASSERT_TRUE(Output("pdftoppm -gray -r 40 -f 1 -l 1 '" + pdf_ + "' '" + stem + "'").has_value());
  std::string pgm;
  for (const auto& entry : fs::directory_iterator(dir_))
    if (entry.path().extension() == ".pgm") pgm = entry.path().string();
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  ASSERT_TRUE(ReadPgm(pgm, width, height, pixels)) << pgm;
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; };
  // The board is what is not white paper.
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (at(x, y) < 245) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GT(right, left);
  const double cellX = (right - left + 1) / 8.0;
  const double cellY = (bottom - top + 1) / 8.0;
  EXPECT_NEAR(cellX, cellY, 1.5);
  EXPECT_GT(cellX, 8.0);
  int light = 0, dark = 0;
  for (int row = 0; row < 8; ++row) {
    for (int file = 0; file < 8; ++file) {
      // Near the square's corner, where no figure reaches.
      const int value = at(left + static_cast<int>((file + 0.18) * cellX),
                           top + static_cast<int>((row + 0.18) * cellY));
      if ((row + file) % 2 == 0) {
        EXPECT_GT(value, 180) << "row " << row << " file " << file;
        light += value > 180;
      } else {
        EXPECT_LT(value, 160) << "row " << row << " file " << file;
        dark += value < 160;
      }
    }
  }
  EXPECT_EQ(light + dark, 64);
}

}  // namespace
}  // namespace qv
