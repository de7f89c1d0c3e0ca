/*
 * Builds small games, exports them as PGN to a string or a file, and compares the result with
 * exact expected text. Several tests then feed the text to the PGN reader, so writer and reader
 * are held to the same format. Each test starts from a game with fixed header tags, which lets
 * whole exports or long runs of tags be written out literally. The file tests work in a scratch
 * directory and also cover replacing, appending, failed writes and the choice of encoding.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "chess/fen.h"
#include "chess/files/pgn_lines.h"
#include "chess/language.h"
#include "game/game_text.h"
#include "game/pgn_reader.h"
#include "game/pgn_writer.h"
#include "game_fixture.h"
#include "platform/text_encoding.h"
#include "support/command_output.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Adds a scratch directory and export helpers to the game fixture. Tests that save files can count
// the directory's entries, because nothing but their own output goes there.
class PgnWriterTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The process id keeps test processes that run at the same time out of each other's directory.
    // Tests within one process reuse the name, which works because TearDown removes the directory.
    dir_ = fs::temp_directory_path() / ("qv_pgnw_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    // The notation language outlives a single test, so it is put back here even when a test that
    // switched it stops early.
    SetNotationLanguage(kEnglish);
    GameFixture::TearDown();
  }
  // Gives the header fixed values, so expected texts can be literal. The date is stored month
  // first: "11-27-2007" is exported as "2007.11.27".
  GameRecord* Game(const std::string& fen = "") {
    GameRecord* game = NewGame(kPlainGame, fen);
    game->header.SetDateTag("11-27-2007");
    game->header.SetEventTag("Club");
    game->header.SetSiteTag("Here");
    game->header.SetRoundTag("3");
    return game;
  }
  // Exports through a string sink. The status is checked with EXPECT, so a failed export still
  // returns whatever text was written for the caller's messages.
  std::string Text(GameRecord* game, int set = 0, bool variations = true) {
    std::string out;
    PgnStringSink sink(out);
    EXPECT_EQ(ExportPgn(sink, game, set, variations ? 1 : 0), kPgnWritten);
    return out;
  }
  // Cuts off the tag section at the first blank line; the + 2 skips both newlines. The text must
  // contain a blank line. When a start comment is written, the result itself begins with a
  // newline.
  static std::string MoveText(const std::string& pgn) { return pgn.substr(pgn.find("\n\n") + 2); }
  // Reads in binary mode, so line ends and code page bytes are compared exactly as stored. A file
  // that cannot be opened gives an empty string.
  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

// Compares the whole export, which also fixes the order of the tags. A game without a stored ECO
// code still gets the tag, with a single blank as its value.
TEST_F(PgnWriterTest, GameWithoutMovesHasTagsBlankLineResultAndEmptyLine) {
  GameRecord* game = Game();
  EXPECT_EQ(Text(game),
            "[Event \"Club\"]\n[Site \"Here\"]\n[Date \"2007.11.27\"]\n[Round \"3\"]\n"
            "[White \"Ann\"]\n[Black \"Bob\"]\n[TimeControl \"-\"]\n[Result \"*\"]\n"
            "[ECO \" \"]\n\n*\n\n");
}

TEST_F(PgnWriterTest, OptionalTagsStoredEcoAndEscapedValues) {
  GameRecord* game = Game();
  game->header.SetEcoTag("C42");
  // Index 1 is White and index 0 is Black, as the expected WhiteELO and BlackCountry tags below
  // show.
  game->header.SetEloTag(1, "2100");
  game->header.SetCountryTag(0, "NOR");
  game->white.name = "Ann \"the rook\" C:\\games";
  // Times are held in milliseconds and written in seconds: 300000 and 2000 become "300+2".
  game->white.timeControl = {kTimeFischer, 300000, 2000, 0};
  const std::string text = Text(game);
  EXPECT_NE(text.find("[White \"Ann \\\"the rook\\\" C:\\\\games\"]\n"), std::string::npos);
  // Searching for the tags as one run checks their order too, and that the optional ones come
  // after ECO and end the tag section.
  EXPECT_NE(text.find("[TimeControl \"300+2\"]\n[Result \"*\"]\n[ECO \"C42\"]\n[WhiteELO "
                      "\"2100\"]\n[BlackCountry \"NOR\"]\n\n"),
            std::string::npos)
      << text;
  // An optional tag without a value is left out, unlike the roster tags.
  EXPECT_EQ(text.find("BlackELO"), std::string::npos);

  // The escaped value reads back as it was.
  GameRecord* back = NewGame();
  ASSERT_EQ(ReadPgnText(text, back), kPgnReadOk);
  EXPECT_EQ(back->white.name, game->white.name);
  EXPECT_EQ(back->header.EcoTag(), "C42");
}

// The seven tags every game carries are never empty: an unknown Event, Site or
// Round is the format's "?", which reads back as the empty text it stood for.
// The ECO tag keeps its blank.
TEST_F(PgnWriterTest, UnknownRosterValuesAreQuestionMarks) {
  struct Case {
    const char* event;
    const char* site;
    const char* round;
    const char* written;
  };
  const Case cases[] = {
      {"", "", "", "[Event \"?\"]\n[Site \"?\"]\n[Date \"2007.11.27\"]\n[Round \"?\"]\n"},
      {"Club", "", "3", "[Event \"Club\"]\n[Site \"?\"]\n[Date \"2007.11.27\"]\n[Round \"3\"]\n"},
      {"", "Here", "", "[Event \"?\"]\n[Site \"Here\"]\n[Date \"2007.11.27\"]\n[Round \"?\"]\n"},
  };
  for (const Case& c : cases) {
    GameRecord* game = Game();
    game->header.SetEventTag(c.event);
    game->header.SetSiteTag(c.site);
    game->header.SetRoundTag(c.round);
    const std::string text = Text(game);
    // Compares just the part before the White tag, which holds the four tags that vary or sit
    // between the varying ones.
    EXPECT_EQ(text.substr(0, text.find("[White")), c.written);
    EXPECT_NE(text.find("[ECO \" \"]\n"), std::string::npos);

    GameRecord* back = NewGame();
    ASSERT_EQ(ReadPgnText(text, back), kPgnReadOk);
    EXPECT_EQ(back->header.EventTag(), c.event);
    EXPECT_EQ(back->header.SiteTag(), c.site);
    EXPECT_EQ(back->header.RoundTag(), c.round);
  }
}

TEST_F(PgnWriterTest, DatesResultsAndTimeControls) {
  struct DateCase {
    const char* header;
    const char* pgn;
  };
  // The parts are reordered without padding, so "1-5-2008" becomes "2008.1.5". In "13-01-2007" the
  // first number cannot be a month, and the text is passed through unchanged.
  for (const DateCase& c : {DateCase{"11-27-2007", "2007.11.27"},
                            {"1-5-2008", "2008.1.5"},
                            {"13-01-2007", "13-01-2007"},
                            {"????.??.??", "????.??.??"}})
    EXPECT_EQ(PgnDate(c.header), c.pgn) << c.header;
  // For an empty date the test asks for a dotted form and leaves the actual value open.
  EXPECT_NE(PgnDate("").find('.'), std::string::npos);

  // Several codes share one result text: 1, 10, 12 and 22 are Black wins, 2, 11, 13 and 23 White
  // wins, 3 and 9 draws. The others listed, including the negative one, give "*".
  const std::pair<int, const char*> results[] = {
      {0, "*"},    {1, "0-1"},  {2, "1-0"},  {3, "1/2-1/2"}, {9, "1/2-1/2"},
      {10, "0-1"}, {11, "1-0"}, {12, "0-1"}, {13, "1-0"},    {15, "*"},
      {17, "*"},   {21, "*"},   {22, "0-1"}, {23, "1-0"},    {-1, "*"}};
  for (const auto& [code, text] : results)
    EXPECT_EQ(PgnResult(code), text) << code;

  GameRecord* game = Game();
  // Each control starts with its kind and a time in milliseconds. Fractions of a second are cut,
  // not rounded: an increment of 1500 gives "60+1", and 900 alone leaves no full second, so the
  // text is "?". Kind 1 puts its move count in front, as in "40/7200".
  const std::pair<TimeControl, const char*> controls[] = {{{1, 7200000, 40, 0}, "40/7200"},
                                                          {{2, 5000, 0, 0}, "1/5"},
                                                          {{2, 900, 0, 0}, "?"},
                                                          {{4, 600000, 0, 0}, "600"},
                                                          {{5, 60000, 1500, 0}, "60+1"},
                                                          {{6, 90000, 0, 0}, "*90"},
                                                          {{7, 0, 0, 0}, "-"},
                                                          {{9, 0, 0, 0}, "?"}};
  for (const auto& [control, text] : controls) {
    game->white.timeControl = control;
    EXPECT_EQ(PgnTimeControl(game), text);
  }
}

TEST_F(PgnWriterTest, SetUpGamesWriteEnglishFenAndBlackMoveNumbers) {
  // German letters in force: the file still carries English FEN and moves.
  SetNotationLanguage(kGerman);
  // White's rooks make the language check meaningful, since German notation would use T for them.
  // Black moves first at move 12, so the text opens with "12..." and White's reply gets 13.
  GameRecord* game = Game("4k3/8/8/8/8/8/4P3/R3K2R b KQ - 0 12");
  Add(game, "Kd7 O-O");
  const std::string text = Text(game);
  EXPECT_NE(text.find("[Setup \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/R3K2R b KQ - 0 12\"]\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(MoveText(text), "12...Kd7 13.O-O *\n\n");

  // The initial position with Black to move counts as set up.
  SetNotationLanguage(kEnglish);
  // Differs from the normal starting position in nothing but the side to move, which is enough to
  // require the Setup tag.
  GameRecord* black = Game("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_NE(Text(black).find("[Setup \"1\"]"), std::string::npos);
}

// A FEN move number past any game is read as the largest one; the numbers
// counted on from it stay in range in the PGN and in the notation text, and
// the PGN reads back as written.
TEST_F(PgnWriterTest, HugeFenMoveNumbersCountOnFromTheLargest) {
  GameRecord* game = Game("4k3/8/8/8/8/8/4P3/4K3 b - - 0 2147483647");
  // The limit applies to the number read from the FEN, not to numbers counted on from it: Black's
  // move is 99999 and White's next is 100000, one above the limit.
  EXPECT_EQ(game->startMoveNumber, kMaxFenMoveNumber);
  Add(game, "Kd7 Kd2");
  const std::string text = Text(game);
  EXPECT_NE(text.find("[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 99999\"]"), std::string::npos) << text;
  EXPECT_EQ(MoveText(text), "99999...Kd7 100000.Kd2 *\n\n");

  GameRecord* read =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  loose_.push_back(read);
  ASSERT_EQ(ReadPgnText(text, read), kPgnReadOk);
  // Exporting the game that was read back shows that the reader took over the start number and
  // both moves.
  EXPECT_EQ(MoveText(Text(read)), MoveText(text));

  std::string notation;
  GameNotationText(game, notation, false, true, 0);
  // (the moves in the game's own style)
  EXPECT_NE(notation.find("\r\n99999... "), std::string::npos) << notation;
  EXPECT_NE(notation.find("\r\n100000. "), std::string::npos) << notation;
}

TEST_F(PgnWriterTest, VariationsAndCommentsRenumberBlackMoves) {
  GameRecord* game = Game();
  Add(game, "e4 e5 Nf3");
  // An alternative first move and a comment after White's second move.
  GoToPly(game, 0);
  MoveRecord d4;
  ASSERT_TRUE(LegalMoveFromText(d4, "d4", game->board, game->sideToMove));
  // Leaves the cursor inside the new variation, so the d5 added next continues 1.d4 and not the
  // main line.
  ASSERT_TRUE(AddMoveAsVariation(game, &d4));
  Add(game, "d5");
  // Returns to the start and walks three plies along the main line, which makes Nf3 the current
  // move when the comment is stored.
  GoToPly(game, 0);
  StepForward(game);
  StepForward(game);
  StepForward(game);
  SetGameMoveComment(game, CurrentMove(game), "develops", 2, false);
  game->header.SetStartComment(2, "start");
  // Parks the cursor in mid-game, so the last check can tell whether an export moved it.
  GoToPly(game, 1);

  // A Black move that follows a variation gets its number again, hence "1...e5". Without
  // variations the same move is written plainly, as in "1.e4 e5".
  EXPECT_EQ(MoveText(Text(game, 2)),
            "\n{start} \n1.e4 ( 1.d4 d5 ) 1...e5 2.Nf3 \n{develops} \n*\n\n");
  // Another set, no comments, main line only.
  EXPECT_EQ(MoveText(Text(game, 0)), "1.e4 ( 1.d4 d5 ) 1...e5 2.Nf3 *\n\n");
  EXPECT_EQ(MoveText(Text(game, -1, false)), "1.e4 e5 2.Nf3 *\n\n");
  // The game's own cursor has not moved.
  EXPECT_EQ(CurrentPly(game), 1);
}

TEST_F(PgnWriterTest, LinesWrapAt128WithoutSplittingWords) {
  GameRecord* game = Game();
  // The knights go out and back, which gives a long legal game from the starting position. The 37
  // plies need more than one line of 128 characters.
  Add(game, "Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nc3 Nc6 Nb1 Nb8 Nc3 Nc6 Nb1 Nb8 Nh3 Nh6 Ng1 Ng8");
  Add(game, "Nf3 Nf6 Ng1 Ng8 Nc3 Nc6 Nb1 Nb8 Nc3 Nc6 Nb1 Nb8 Nh3 Nh6 Ng1 Ng8 e4");
  // At 150 letters the word cannot fit any line, so it has to stand on a line of its own, followed
  // by the blank kept at the break. That line is left out of the length check.
  const std::string word(150, 'w');
  SetGameMoveComment(game, CurrentMove(game), ("short " + word + " tail").c_str(), 0, false);
  const std::string text = MoveText(Text(game));
  std::istringstream lines(text);
  std::string line;
  int longest = 0;
  bool wordAlone = false;
  while (std::getline(lines, line)) {
    if (line.find(word) != std::string::npos) {
      wordAlone = line == word + " ";
      continue;
    }
    longest = std::max(longest, static_cast<int>(line.size()));
  }
  EXPECT_LE(longest, 129);  // 128 and the blank kept at a break
  EXPECT_TRUE(wordAlone) << text;
}

TEST_F(PgnWriterTest, CountMatchesStringAndNullGame) {
  GameRecord* game = Game();
  Add(game, "d4 d5 c4 e6");
  SetGameMoveComment(game, CurrentMove(game), "solid", 1, false);
  std::string text;
  EXPECT_EQ(PgnToString(text, game, 1), kPgnWritten);
  // The count must equal the size of the string exported with the same comment set, comments
  // included.
  EXPECT_EQ(CountPgnText(game, 1), text.size());
  // The string still holds the previous export here, so the check after this one proves that a
  // call without a game clears it.
  EXPECT_EQ(PgnToString(text, nullptr, 1), kPgnNoGame);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(CountPgnText(nullptr, 0), 0u);
}

TEST_F(PgnWriterTest, CommentsKeepBalancedBracesOnly) {
  EXPECT_EQ(BalancedPgnComment("a {W:0 0 t}(t) b"), "a {W:0 0 t}(t) b");
  // A closing brace without a partner is dropped, leaving two blanks, while an opening one that is
  // never closed gets its partner at the end.
  EXPECT_EQ(BalancedPgnComment("x } y { z"), "x  y { z}");
}

// Another reader ends a comment at its first closing brace: every set but the
// scripts' is written without brace groups.
TEST_F(PgnWriterTest, CommentsLeaveOutBraceGroupsExceptTheScripts) {
  struct Case {
    const char* text;
    const char* written;
  };
  // A group goes as a whole, including nested ones, and the blanks on both sides stay. An
  // unmatched brace loses just itself: the words after an unclosed one are kept.
  const Case cases[] = {
      {"Good {H:e4 1}move{C}.", "Good move."},
      {"a {outer {inner} still} b", "a  b"},
      {"x } y", "x  y"},
      {"open { never closed", "open  never closed"},
      {"no commands", "no commands"},
  };
  for (const Case& c : cases) {
    for (int set = 0; set < kCommentSetCount; ++set) {
      // The hidden set keeps its groups and is merely balanced; the other sets must all give the
      // same stripped text.
      const std::string expected = set == kCommentHidden ? BalancedPgnComment(c.text) : c.written;
      EXPECT_EQ(PgnCommentText(c.text, set), expected) << c.text << " set " << set;
    }
  }
  GameRecord* game = Game();
  Add(game, "e4 e5");
  // Both groups and the stray closing brace disappear, so the blanks around them meet: "Fine
  // move" with two blanks.
  SetGameMoveComment(game, MoveAt(game, 1), "Fine {H:e4 1}{M:e2e4}} move", kCommentAnnotation,
                     false);
  SetGameMoveComment(game, MoveAt(game, 1), "{M:e2e4}", kCommentHidden, false);
  std::string text;
  ASSERT_EQ(PgnToString(text, game, kCommentAnnotation), kPgnWritten);
  EXPECT_NE(text.find("{Fine  move}"), std::string::npos) << text;
  EXPECT_EQ(text.find("H:e4"), std::string::npos) << text;
  ASSERT_EQ(PgnToString(text, game, kCommentHidden), kPgnWritten);
  // The outer pair delimits the PGN comment and the inner pair belongs to the stored script.
  EXPECT_NE(text.find("{{M:e2e4}}"), std::string::npos) << text;
}

TEST_F(PgnWriterTest, SaveReplacesAppendsAndReportsFailures) {
  GameRecord* game = Game();
  Add(game, "e4 c5");
  const fs::path path = dir_ / "games.pgn";
  // The third argument selects the mode: 0 replaces the file, 1 appends to it.
  ASSERT_EQ(SavePgnFile(path.string(), game, 0, 0), kPgnWritten);
  const std::string one = Slurp(path);
  EXPECT_EQ(one, Text(game));
  ASSERT_EQ(SavePgnFile(path.string(), game, 1, 0), kPgnWritten);
  EXPECT_EQ(Slurp(path), one + one);
  ASSERT_EQ(SavePgnFile(path.string(), game, 0, 0), kPgnWritten);
  EXPECT_EQ(Slurp(path), one);
  // One entry in the directory means that no helper file was left beside the saved one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);

  EXPECT_EQ(SavePgnFile(path.string(), nullptr, 0, 0), kPgnNoGame);
  // The directory "no" is never created, so the file cannot be opened.
  const std::string missing = (dir_ / "no" / "x.pgn").string();
  EXPECT_EQ(SavePgnFileReported(missing, game, 0, 0), kPgnFileNotOpened);
  // The earlier save without a game went through the plain function and showed no message; the
  // reported variant accounts for the single box.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Unable to open the file " + missing + ".");

  // A device that takes no bytes: the write error is reported.
  EXPECT_EQ(SavePgnFileReported("/dev/full", game, 1, 0), kPgnWriteFailed);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], "Cannot write file /dev/full.");
}

TEST_F(PgnWriterTest, FailedSaveLeavesThePreviousFile) {
  GameRecord* game = Game();
  Add(game, "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6");
  const fs::path path = dir_ / "keep.pgn";
  { std::ofstream(path) << "old games\n"; }
  // Files may not grow beyond 64 bytes while the save runs.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. With the signal ignored, the write that crosses the limit
  // returns an error that the save can report.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  // Copying the old limits and lowering just the soft one lets an unprivileged process raise it
  // again afterwards.
  struct rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int replace = SavePgnFile(path.string(), game, 0, 0);
  const int append = SavePgnFile(path.string(), game, 1, 0);
  // The limit and the signal handler apply to the whole process, so both are restored before any
  // result is checked or file read.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(replace, kPgnWriteFailed);
  EXPECT_EQ(append, kPgnWriteFailed);
  // Ten old bytes must survive both attempts, although the tags alone are longer than the 64 bytes
  // allowed.
  EXPECT_EQ(Slurp(path), "old games\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

// A file holds one encoding: the code page while every text fits it,
// otherwise UTF-8 throughout, also when a game is added to a file that was
// written in the other one. Our reader and Debian's PGN tool read the names
// back as they were saved.
TEST_F(PgnWriterTest, AFileIsWrittenInOneEncoding) {
  struct Player {
    const char* white;
    const char* black;
    const char* site;
  };
  // These letters all exist in code page 1252. The Cyrillic ones in the next entry do not and
  // force UTF-8, while the plain entry is ASCII, with the same bytes in either encoding.
  const Player latin{"Müller, Zoë Ångström", "Carlsen, Magnus", "Köln"};
  const Player cyrillic{"Müller, Zoë Ångström", "Nepomniachtchi, Ян", "Москва"};
  const Player plain{"Anand, Viswanathan", "Kramnik, Vladimir", "Bonn"};
  struct Case {
    const char* name;
    std::vector<Player> games;  // the first replaces the file, the others are appended
    bool utf8;                  // else code page 1252
  };
  // Appending Cyrillic to a Latin file must convert the games already there, and a Latin game
  // added to a UTF-8 file must not switch it back.
  const Case cases[] = {
      {"latin", {latin}, false},
      {"cyrillic", {cyrillic}, true},
      {"latin then cyrillic", {latin, cyrillic}, true},
      {"cyrillic then latin", {cyrillic, latin}, true},
      {"latin then plain", {latin, plain}, false},
      {"plain then cyrillic then plain", {plain, cyrillic, plain}, true},
  };
  const std::string tool = std::string(QV_GAMES_DIR) + "/pgn-extract";
  const bool haveTool = access(tool.c_str(), X_OK) == 0;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / ("mixed" + std::to_string(++n) + ".pgn");
    for (std::size_t i = 0; i < c.games.size(); ++i) {
      GameRecord* game = Game();
      game->white.name = c.games[i].white;
      game->black.name = c.games[i].black;
      game->header.SetSiteTag(c.games[i].site);
      Add(game, "e4 c5 Nf3");
      ASSERT_EQ(SavePgnFile(path.string(), game, i == 0 ? 0 : 1, 0), kPgnWritten);
    }
    const std::string bytes = Slurp(path);
    // A lone 0xFC byte is not valid UTF-8, so this check separates the encodings as long as a case
    // has at least one name with an umlaut.
    EXPECT_EQ(IsWellFormedUtf8(bytes), c.utf8) << bytes;
    // The letter ü is C3 BC in UTF-8 and FC in code page 1252. The hex escapes end properly
    // because "l" is not a hex digit.
    const std::string mueller = c.utf8 ? "M\xC3\xBCller" : "M\xFCller";
    EXPECT_NE(bytes.find("[White \"" + mueller + ", Zo"), std::string::npos) << bytes;

    // Every game reads back with its names, by us and by the PGN tool.
    std::vector<std::string> expected;
    for (const Player& player : c.games)
      expected.push_back(std::string(player.white) + "|" + player.black + "|" + player.site);
    // One source is kept open for the whole file; successive ReadPgnGame calls take the games in
    // order.
    PgnFileSource source;
    ASSERT_TRUE(source.Open(path.string()));
    std::vector<std::string> read;
    for (std::size_t i = 0; i < c.games.size(); ++i) {
      GameRecord* back = NewGame();
      ASSERT_EQ(ReadPgnGame(source, back), kPgnReadOk);
      read.push_back(back->white.name + "|" + back->black.name + "|" + back->header.SiteTag());
    }
    EXPECT_EQ(read, expected);
    if (!haveTool) continue;
    const fs::path copy = dir_ / ("copy" + std::to_string(n) + ".pgn");
    // Error output is joined to normal output, so any complaint from the tool makes the comparison
    // with the empty string fail.
    EXPECT_EQ(CommandOutput(tool + " -s -o " + copy.string() + " " + path.string() + " 2>&1"), "");
    const std::string copied = Slurp(copy);
    EXPECT_EQ(IsWellFormedUtf8(copied), c.utf8);
    std::vector<std::string> tags;
    // Collects all White values, then all Black ones, then all sites, so the expected list below
    // is built in that grouping and not game by game.
    for (const char* tag : {"[White \"", "[Black \"", "[Site \""})
      for (std::size_t at = copied.find(tag); at != std::string::npos;
           at = copied.find(tag, at + 1)) {
        const std::size_t start = at + std::strlen(tag);
        // The value ends at the next quote, which is enough because none of these names contains
        // an escaped quote.
        tags.push_back(FromFileText(copied.substr(start, copied.find('"', start) - start)));
      }
    std::vector<std::string> want;
    for (const Player& player : c.games)
      want.push_back(player.white);
    for (const Player& player : c.games)
      want.push_back(player.black);
    for (const Player& player : c.games)
      want.push_back(player.site);
    EXPECT_EQ(tags, want);
  }
  // Skipping comes last, after the checks with our own reader have run for every case, so a
  // missing tool is visible without losing those checks.
  if (!haveTool) GTEST_SKIP() << "no " << tool << ": read back by our reader only";
}

}  // namespace
}  // namespace qv
