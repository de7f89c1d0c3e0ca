/*
 * Runs short game texts through ReadGameTextMultiLang and checks the header fields, moves,
 * comments, result and error that come back. The fixture's callbacks replay the moves on a board
 * of their own and write them as English algebraic text, so sources in German, French, figurine or
 * numeric notation can be compared with one plain string. Several calls may read one source in
 * turn, each going on where the last stopped. In these tests the reader answers 1 at the end of
 * the source, and 0 when another game follows or an error ended the reading.
 */
#include "chess/files/game_text_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chess/language.h"
#include "chess/move_text.h"
#include "chess/notation.h"

namespace qv {
namespace {

// What the callbacks gather from one game. The board and side show the position before the next
// move, which is what writing that move needs.
struct Collected {
  std::vector<std::string> comments;
  std::vector<std::string> moves;  // English algebraic
  Board88 board;
  int side = kWhite;
  Collected() { SetInitialPosition(board); }
};

class GameTextReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { SetImportDefaults(); }
  // Reads one game of the source; returns the reader's answer.
  int Read(PgnLineSource& source, int language, ImportOptions options = {}, bool first = true) {
    // Clears the moves and the replay board, so a second game starts again from the initial
    // position. info_ and error_ are not cleared here: that a field is empty in a later game is
    // therefore the reader's own work.
    seen_ = Collected{};
    return ReadGameTextMultiLang(
        language, info_, options, first, source,
        [this](const std::string& text) {
          seen_.comments.push_back(text);
          return 0;
        },
        [this](const MoveRecord& move) {
          // The writer takes its piece letters from the current notation language. The switch
          // lasts until the callback returns, so the language in force outside it is untouched.
          ScopedNotationLanguage english(kEnglish);
          // Has to come before MakeMove, because the text is written from the position in which
          // the move is played.
          seen_.moves.push_back(MoveToText(seen_.board, move, seen_.side, kStyleAlgebraic));
          // The record handed in is const, so MakeMove gets a copy.
          MoveRecord copy = move;
          MakeMove(copy, seen_.board);
          seen_.side = OtherSide(seen_.side);
        },
        error_);
  }
  // Joins the moves with single blanks and without move numbers, as in "e4 e5 Nf3"; a game without
  // moves gives "".
  std::string Moves() const {
    std::string out;
    for (const std::string& m : seen_.moves)
      out += (out.empty() ? "" : " ") + m;
    return out;
  }
  ImportGameInfo info_;
  ImportError error_;
  Collected seen_;
};

TEST_F(GameTextReaderTest, GermanScoreSheet) {
  // The program's 8-bit text: "Wei\xDF" is the German word for White.
  PgnTextSource source(
      "Wei\xDF: Anna Schmidt\r\nSchwarz: Bernd Meier\r\nOrt: Berlin\r\nFreundschaftspartie\r\n\r\n"
      "1. e4 e5 2. Sf3 Sc6 3. Lb5 a6 4. Lxc6 dxc6 5. 0-0 Dd6 {Schwarz steht gut}\r\n"
      "6. d4 exd4 7. Dxd4 aufgegeben\r\n");
  ImportOptions options;
  options.tolerant = 1;
  options.headerBlocks = 1;
  EXPECT_EQ(Read(source, kGerman, options), 1);
  EXPECT_EQ(error_.code, 0);
  EXPECT_EQ(info_.white, "Anna Schmidt");
  EXPECT_EQ(info_.black, "Bernd Meier");
  EXPECT_EQ(info_.site, "Berlin");
  EXPECT_EQ(Moves(), "e4 e5 Nf3 Nc6 Bb5 a6 Bxc6 dxc6 O-O Qd6 d4 exd4 Qxd4");
  // In text order: the header line without a tag word, the remark in braces, and the loose word
  // after the last move.
  ASSERT_EQ(seen_.comments.size(), 3u);
  EXPECT_EQ(seen_.comments[0], "Freundschaftspartie");
  EXPECT_EQ(seen_.comments[1], "Schwarz steht gut");
  EXPECT_EQ(seen_.comments[2], "aufgegeben");
  EXPECT_EQ(info_.title, "Anna Schmidt vs Bernd Meier, Berlin");
}

// A file is read as the program's text whether it holds the code page's bytes
// or UTF-8: the German tag word and the names come out the same.
TEST_F(GameTextReaderTest, ScoreSheetFilesInEitherEncoding) {
  // A writable array, because mkdtemp replaces the six X in place.
  char pattern[] = "/tmp/qv-gametext-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  // The two headers hold the same names in different bytes. The literals are split after the
  // accented letter because a hex escape takes in every hex digit that follows and would swallow
  // the "e" of "Blanc".
  const std::pair<const char*, std::string> files[] = {
      {"code page",
       "Wei\xDF: J\xFCrgen M\xFCller\r\nSchwarz: Ren\xE9"
       "e Blanc\r\n\r\n"},
      {"UTF-8",
       "Wei\xC3\x9F: J\xC3\xBCrgen M\xC3\xBCller\r\nSchwarz: Ren\xC3\xA9"
       "e Blanc\r\n\r\n"},
  };
  for (const auto& [what, header] : files) {
    const std::string path = folder + "/sheet.txt";
    // The stream is a temporary: it is closed at the end of this statement, so the text is on disk
    // before Open. Binary mode keeps "\r\n" as written, and the second round overwrites the first
    // round's file.
    std::ofstream(path, std::ios::binary)
        << header << "1. e4 e5 2. Sf3 {gut f\xC3\xBCr Wei\xC3\x9F}\r\n";
    PgnFileSource source;
    ASSERT_TRUE(source.Open(path));
    ImportOptions options;
    options.headerBlocks = 1;
    EXPECT_EQ(Read(source, kGerman, options), 1) << what;
    // Both rounds expect UTF-8: the single byte \xFC of the code page file comes out as \xC3\xBC.
    EXPECT_EQ(info_.white, "J\xC3\xBCrgen M\xC3\xBCller") << what;
    EXPECT_EQ(info_.black,
              "Ren\xC3\xA9"
              "e Blanc")
        << what;
    EXPECT_EQ(Moves(), "e4 e5 Nf3") << what;
  }
  // The file goes first, since rmdir removes only an empty directory.
  std::remove((folder + "/sheet.txt").c_str());
  ::rmdir(folder.c_str());
}

TEST_F(GameTextReaderTest, FrenchScoreSheetWithCommentOverTwoLines) {
  PgnTextSource source(
      "Blancs : Jean Dupont\nNoirs : Paul Martin\nLieu : Paris\nDate: 1999\n\n"
      "1. e4 c5 2. Cf3 d6 3. d4 cxd4 4. Cxd4 Cf6 5. Cc3 a6 (une id\xE9"
      "e\nsur deux lignes)\n"
      "6. Fe2 e5 7. Cb3 Fe7 8. 0-0 0-0 1/2-1/2\n");
  ImportOptions options;
  options.headerBlocks = 1;
  EXPECT_EQ(Read(source, kFrench, options), 1);
  EXPECT_EQ(error_.code, 0);
  EXPECT_EQ(info_.white, "Jean Dupont");
  EXPECT_EQ(info_.black, "Paul Martin");
  EXPECT_EQ(info_.site, "Paris");
  EXPECT_EQ(info_.date, "1999");
  EXPECT_EQ(info_.result, kImportDraw);
  EXPECT_EQ(Moves(), "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be2 e5 Nb3 Be7 O-O O-O");
  ASSERT_EQ(seen_.comments.size(), 1u);
  // The line break inside the parentheses becomes one blank, and the parentheses themselves are
  // dropped.
  EXPECT_EQ(seen_.comments[0],
            "une id\xE9"
            "e sur deux lignes");
}

TEST_F(GameTextReaderTest, PgnFileGameByGame) {
  PgnTextSource source(
      "[Event \"Club\"]\n[Site \"Oslo\"]\n[White \"Ann\"]\n[Black \"Bob\"]\n[Result \"1-0\"]\n\n"
      "1.e4 e5 2.Qh5 Nc6 3.Bc4 Nf6 4.Qxf7# 1-0\n\n"
      "[Event \"Club\"]\n[White \"Bob\"]\n[Black \"Ann\"]\n\n1.d4 d5 {fine} 2.c4 {resigns}\n");
  // Answers 0 because a second game follows in the source.
  EXPECT_EQ(Read(source, kEnglish), 0);
  EXPECT_EQ(info_.event, "Club");
  EXPECT_EQ(info_.white, "Ann");
  EXPECT_EQ(info_.black, "Bob");
  EXPECT_EQ(info_.result, kImportWhiteWon);
  EXPECT_EQ(Moves(), "e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7#");

  EXPECT_EQ(Read(source, kEnglish, {}, false), 1);
  EXPECT_EQ(error_.code, 0);
  EXPECT_EQ(info_.white, "Bob");
  EXPECT_EQ(info_.site, "");  // emptied for each game
  EXPECT_EQ(Moves(), "d4 d5 c4");
  // There is no result mark here. White moved last with 2.c4, so the side that resigns is Black,
  // and White has won.
  EXPECT_EQ(info_.result, kImportWhiteWon);
  // The comment "resigns" went into the result and is not handed out as text.
  EXPECT_EQ(seen_.comments, std::vector<std::string>{"fine"});
}

// The program writes its game texts in the figurine style by default: piece
// codes in place of letters, also for the piece a pawn promotes to.
TEST_F(GameTextReaderTest, FigurineTextOfTheProgramReadsBack) {
  const std::string line = "e4 d5 exd5 c6 dxc6 Nf6 cxb7 Nbd7 bxa8=Q Qc7 Qxc8+";
  std::string text;
  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  int ply = 0;
  std::istringstream words(line);
  for (std::string word; words >> word;) {
    MoveList legal;
    GenerateLegalMoves(board, legal, side);
    // A view into legal, which has to live as long as the view is used.
    const std::span<const MoveRecord> moves = MovesOf(legal);
    const int index = FindMoveByText(word, board, moves, kStyleAlgebraic);
    // FindMoveByText answers the number of moves when nothing fits, so an index below it means the
    // word was found.
    ASSERT_LT(index, static_cast<int>(moves.size())) << word;
    MoveRecord move = moves[static_cast<std::size_t>(index)];
    // White's plies are the even ones: ply 0 writes "1. " and ply 8, the promotion on a8, writes
    // "5. ".
    if (ply % 2 == 0) text += std::to_string(ply / 2 + 1) + ". ";
    text += MoveToText(board, move, side, kStyleFigurine) + " ";
    MakeMove(move, board);
    side = OtherSide(side);
    ++ply;
  }
  ASSERT_NE(text.find(static_cast<char>(kFigurineCodes[kQueen])), std::string::npos) << text;
  PgnTextSource source(text + "*\n");
  // Read as German although the expected moves are English: the piece codes do not depend on the
  // language's letters.
  EXPECT_EQ(Read(source, kGerman), 1);
  EXPECT_EQ(error_.code, 0) << error_.text;
  EXPECT_EQ(Moves(), line);
}

TEST_F(GameTextReaderTest, ResultsFromCommentsAndNumericMoves) {
  PgnTextSource resigns("1. e4 e5 2. Qh5 {resigns}\n");
  EXPECT_EQ(Read(resigns, kEnglish), 1);
  // After 2. Qh5 Black is to move and resigns; in the next text it is White's turn after 1... e5,
  // so Black wins.
  EXPECT_EQ(info_.result, kImportWhiteWon);
  PgnTextSource black("1. e4 e5 {resigns}\n");
  Read(black, kEnglish);
  EXPECT_EQ(info_.result, kImportBlackWon);
  // Numeric moves give file and rank as digits: 5254 is e2-e4 and 5755 is e7-e5.
  PgnTextSource comment("1. 5254 5755 {0-1 was agreed}\n");
  EXPECT_EQ(Read(comment, kEnglish), 1);
  EXPECT_EQ(Moves(), "e4 e5");
  EXPECT_EQ(info_.result, kImportBlackWon);
  // A comment that begins with a result is used up by it, like the resignations above.
  EXPECT_TRUE(seen_.comments.empty());

  EXPECT_EQ(ImportResultFromText("Draw", 3), kImportDraw);
  EXPECT_EQ(ImportResultFromText("he resigns", 3), kImportUnknown);
  // A first move starts a game when it is White's; "1... e5" does not. With the flag on, move
  // number 1 no longer counts, but a tag word still does.
  EXPECT_TRUE(IsImportGameStart("1. e4", false));
  EXPECT_FALSE(IsImportGameStart("1... e5", false));
  EXPECT_FALSE(IsImportGameStart("1. ... e5", false));
  EXPECT_FALSE(IsImportGameStart("1. e4", true));
  EXPECT_TRUE(IsImportGameStart("White: Ann", true));
}

TEST_F(GameTextReaderTest, ErrorsWithoutTolerance) {
  struct Case {
    const char* text;
    int code;
    int position;
    const char* before;  // the moves handed out before the error
  };
  // Positions count from 0 within the line. In "1. e4 Ke3" the refused move covers places 6 to 8,
  // and the error points at its last character.
  const Case cases[] = {
      {"1. e4 e5 + 2. Nf3", 2, 9, "e4 e5"},
      {"1. e4 e5 < 2. Nf3", 3, 9, "e4 e5"},
      {"1. e4 Ke3", 4, 8, "e4"},
      {"1. e4 e5 3. Nf3", 5, 9, "e4 e5"},
  };
  for (const Case& c : cases) {
    PgnTextSource source(std::string("[Event \"x\"]\n") + c.text + "\n");
    EXPECT_EQ(Read(source, kEnglish), 0) << c.text;
    EXPECT_EQ(error_.code, c.code) << c.text;
    EXPECT_EQ(error_.line, 2) << c.text;
    EXPECT_EQ(error_.position, c.position) << c.text;
    EXPECT_EQ(error_.text, c.text);
    EXPECT_EQ(Moves(), c.before) << c.text;
  }
}

TEST_F(GameTextReaderTest, TagWordsLaterRowsDecideAndValuesStopAtOtherWords) {
  ImportGameInfo info;
  std::string text = "White: A B  Black: C D\nSite: X\nOrt: Y\nRound: 3 more";
  ParseImportTagWords(text, info);
  // The value ends where "Black:" begins, and the blanks before that word are cut off.
  EXPECT_EQ(info.white, "A B");
  EXPECT_EQ(info.black, "C D");
  EXPECT_EQ(info.site, "Y");  // "ort:" stands later in the table than "site:"
  EXPECT_EQ(info.round, "3 more");
  // The title takes the names, then the round, then the site; with none of them known it falls
  // back to a fixed text.
  EXPECT_EQ(ImportGameTitle(info), "A B vs C D, Round 3 more, Y");
  EXPECT_EQ(ImportGameTitle(ImportGameInfo{}), "Imported Game");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Random games written in the program's algebraic notation, some in forms a
// score sheet may show (check marks dropped, no "=" before a promotion
// piece), read back move for move: castling, promotions and under-promotions,
// captures, en passant and disambiguated piece moves.
TEST_F(GameTextReaderTest, RandomGamesReadBackMoveForMove) {
  // A fixed seed, so that each run plays the same games and a failure can be repeated.
  std::mt19937 random(5);
  int promotions = 0, castlings = 0;
  for (int game = 0; game < 60; ++game) {
    Board88 board;
    SetInitialPosition(board);
    int side = kWhite;
    std::vector<std::string> written;
    std::string text = "[Event \"r\"]\n\n";
    for (int ply = 0; ply < 160; ++ply) {
      MoveList legal;
      GenerateLegalMoves(board, legal, side);
      if (legal.count == 0) break;
      // The remainder lies between 0 and count - 1; the check for an empty list above keeps the
      // divisor from being zero.
      MoveRecord move = legal[static_cast<int>(random() % legal.count)];
      std::string san = MoveToText(board, move, side, kStyleAlgebraic);
      // Kept before the marks are taken out, because Moves() writes the replayed move in full
      // again.
      written.push_back(san);
      if ((move.flags & kMovePromotion) != 0) {
        ++promotions;
        // Games with an even number write "e8Q" for "e8=Q". Those divisible by 3 also lose "+" and
        // "#", so game 6 has both short forms and game 1 neither.
        if (const auto at = san.find('='); game % 2 == 0 && at != std::string::npos)
          san.erase(at, 1);
      }
      if ((move.flags & (kMoveKingCastle | kMoveQueenCastle)) != 0) ++castlings;
      if (game % 3 == 0)
        while (!san.empty() && (san.back() == '+' || san.back() == '#'))
          san.pop_back();
      if (side == kWhite) text += std::to_string(ply / 2 + 1) + ". ";
      text += san + " ";
      MakeMove(move, board);
      side = OtherSide(side);
    }
    PgnTextSource source(text + "*\n");
    Read(source, kEnglish);
    EXPECT_EQ(error_.code, 0) << text;
    std::string expected;
    for (const std::string& m : written)
      expected += (expected.empty() ? "" : " ") + m;
    EXPECT_EQ(Moves(), expected) << text;
  }
  // Without these counts the test could pass on games that never reached a promotion or castling.
  EXPECT_GT(promotions, 0);
  EXPECT_GT(castlings, 0);
}

TEST_F(GameTextReaderTest, MovesBeyondCountFromAreOnlyCounted) {
  ImportOptions options;
  // Plies are counted from 0 here: 0 to 2 are matched and handed out, and ply 3, "Zz9", is the
  // first that is not.
  options.countFrom = 3;
  // The fourth move is no move at all: it is counted, not matched.
  PgnTextSource source("[Event \"x\"]\n\n1. e4 e5 2. Nf3 Zz9 3. Bc4 Bc5 1-0\n");
  EXPECT_EQ(Read(source, kEnglish, options), 1);
  EXPECT_EQ(error_.code, 0);
  EXPECT_EQ(Moves(), "e4 e5 Nf3");
  // The result after the counted moves is still read.
  EXPECT_EQ(info_.result, kImportWhiteWon);
}

}  // namespace
}  // namespace qv
