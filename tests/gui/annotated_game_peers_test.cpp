// Real mentors analyse a short game and the annotator writes its comments:
// our own engine, and stockfish through the polyglot adapter. The game saved
// with its annotations must be read by pgn-extract without a warning and give
// the same moves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "chess/notation.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_player.h"
#include "game/engine/game_analysis.h"
#include "game/engine/mentor_services.h"
#include "game/engine/mentor_tasks.h"
#include "game/engine_answer.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/pgn_writer.h"
#include "game/submit_move.h"
#include "gui/data/text_tables.h"
#include "mentor/annotator.h"
#include "mentor/commentary/message_table.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the same test for two mentors, a `Peer` telling whether the mentor is stockfish behind
// polyglot. It builds a scratch program folder, sets up the shared services, enters a seven-ply
// game and pumps engine output until the analysis reports that it is done. The comments are
// checked in memory first, then in the saved file, which pgn-extract reads once for warnings and
// once for the moves. Tables, services and queue are shared state, so they are set up before the
// analysis starts and put back at the end for the next parameter.
struct Peer {
  const char* name;
  bool stockfish;
};

// The command goes through a shell, so callers quote their paths, and only standard output is
// caught unless they redirect the rest. `status` becomes -1 when the pipe cannot be opened,
// otherwise the wait status from pclose, which is 0 only for a normal exit with code 0.
std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string word; in >> word;)
    tokens.push_back(word);
  return tokens;
}

class AnnotatedGamePeers : public ::testing::TestWithParam<Peer> {};

TEST_P(AnnotatedGamePeers, SavedAnnotationsReadBackWithoutWarnings) {
  const Peer peer = GetParam();
  const std::string pgnExtract = std::string(QV_GAMES_DIR) + "/pgn-extract";
  const std::string polyglot = std::string(QV_GAMES_DIR) + "/polyglot";
  const std::string stockfish = std::string(QV_GAMES_DIR) + "/stockfish";
  const std::string corvid = std::string(QV_PROGRAM_DIR) + "/Corvid350";
  std::vector<std::string> needed = {pgnExtract, corvid};
  if (peer.stockfish) needed.insert(needed.end(), {polyglot, stockfish});
  // Runs before anything is created, so a skip leaves nothing to tear down. Polyglot and stockfish
  // are looked for only in their own case; the Corvid case runs without them.
  for (const std::string& program : needed)
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not installed";

  const fs::path dir = fs::temp_directory_path() /
                       ("qv_annotated_" + std::string(peer.name) + "_" + std::to_string(getpid()));
  // A folder left by an earlier process with the same id must go first: copy_file and
  // create_symlink both throw when their target exists.
  fs::remove_all(dir);
  fs::create_directories(dir / "Data" / "Personalities");
  fs::copy_file(fs::path(QV_SOURCE_DIR) / "data" / "Personalities" / "Quorvane.QVP",
                dir / "Data" / "Personalities" / "Quorvane.QVP");
  fs::create_symlink(corvid, dir / "Corvid350");
  ASSERT_EQ(CreateAppState(dir.string()), 1);
  SetProgramFolder(dir.string());
  // Only the stockfish case names a mentor. The personality is written as Peer.QVP and then chosen
  // in the user's ini by that name without its extension.
  if (peer.stockfish) {
    Personality p;
    FillDefaultPersonality(p);
    p.kind = kKindXboardEngine;
    p.pondering = 0;
    SetFieldText(p.engineProgram, polyglot);
    SetFieldText(p.engineArguments, "-noini -ec " + stockfish);
    ASSERT_TRUE(WritePersonalityFile((dir / "Data" / "Personalities" / "Peer.QVP").string(), p));
    WriteProfileString(UserIniPath(), "mentor", "personality", "Peer");
  }
  {
    // The table is asked for by bare name, so the working directory is moved to the shipped data
    // for this one load.
    const fs::path old = fs::current_path();
    fs::current_path(fs::path(QV_SOURCE_DIR) / "data" / "program");
    ASSERT_EQ(LoadTextTable("ENGMESS"), 1);
    fs::current_path(old);
  }
  SetCommentaryLookup([](const std::string& table, int id, int k1, int k2) {
    return GetNamedTableText(table, id, k1, k2);
  });
  CreateEngineAnswerQueue();
  // Assigning fresh values drops callbacks left by an earlier test, so the hooks this test needs
  // are set after the resets.
  TheEngineServices() = EngineServices{};
  // The imported engine is the test's own choice: nobody is asked.
  TheEngineServices().confirmEngineProgram = [](const std::string&, const std::string&,
                                                const std::string&) { return true; };
  Services() = GameServices{};
  TheMentorServices() = MentorServices{};
  TheAnalysisServices() = AnalysisServices{};
  InstallAnnotator();
  std::vector<int> codes;
  // Only the address matters: it is the handle given to StartGameAnalysis, and the progress
  // callback ignores its pointer.
  int window = 0;
  TheAnalysisServices().postProgress = [&](void*, int code, int) { codes.push_back(code); };

  EngineSlot white, black;
  white.name = "Ann";
  black.name = "Bob";
  GameRecord* game =
      CreateGame(kPlainGame, nullptr, &white, &black, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(RegisterGame(game, 1));
  SetCurrentGame(game);
  // Black walks into the quickest mate: a blunder, a mate allowed and given.
  const std::vector<std::string> moves = {"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"};
  // Each text is resolved against the game's present board and side to move, so a move must be
  // added before the next one is read.
  for (const std::string& text : moves) {
    MoveRecord move;
    ASSERT_TRUE(LegalMoveFromText(move, text, game->board, game->sideToMove)) << text;
    ASSERT_NE(AddMove(game, &move), nullptr);
  }
  const int plies = static_cast<int>(moves.size());
  // Set to agree with the board: ply 7 is White's Qxf7#, so Black is the side mated.
  game->result = kBlackCheckmated;
  GoToPly(game, plies);

  ASSERT_EQ(StartGameAnalysis(game, 1, &window), 1);
  // The wait ends at the done code or after 120 seconds. A timeout is not reported here but by the
  // checks below, which want at least one code and the done code last.
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (std::find(codes.begin(), codes.end(), kAnalysisDone) == codes.end() &&
         std::chrono::steady_clock::now() < end) {
    // No event loop runs in this test, so the loop itself hands queued engine output to the
    // dispatcher and then gives the mentor tasks their turn.
    DrainEngineAnswers(DispatchEngineOutput);
    PollMentorTasks();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), kAnalysisDone);

  // Every move has its annotation, in words and without display commands,
  // and the game its summary.
  for (int ply = 1; ply <= plies; ++ply) {
    const char* comment = GameMoveComment(game, MoveAt(game, ply), kCommentAnnotation);
    ASSERT_NE(comment, nullptr) << ply;
    EXPECT_FALSE(std::string(comment).empty()) << ply;
    EXPECT_EQ(std::string(comment).find('{'), std::string::npos) << comment;
  }
  // Both mentors see the mate that Nf6 allows, and the game's end.
  const std::string blunder = GameMoveComment(game, MoveAt(game, 6), kCommentAnnotation);
  EXPECT_NE(blunder.find("This allows a forced mate."), std::string::npos) << blunder;
  const std::string mate = GameMoveComment(game, MoveAt(game, 7), kCommentAnnotation);
  EXPECT_NE(mate.find("White won by checkmate."), std::string::npos) << mate;
  const auto& summary = game->header.StartComment(kCommentAnnotation);
  ASSERT_TRUE(summary.has_value());
  EXPECT_NE(summary->find("Summary"), std::string::npos) << *summary;

  const fs::path pgn = dir / "annotated.pgn";
  ASSERT_EQ(SavePgnFile(pgn.string(), game, 0, kCommentAnnotation), kPgnWritten);
  int status = 0;
  // The games go to /dev/null and standard error joins standard output, so whatever is caught here
  // is a complaint.
  const std::string warnings =
      RunCommand("'" + pgnExtract + "' -s -o /dev/null '" + pgn.string() + "' 2>&1", status);
  EXPECT_EQ(status, 0);
  std::ifstream file(pgn);
  const std::string written((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(warnings, "") << warnings << written;
  // This time tags, comments, NAGs and variations are left out, so that little more than the moves
  // remains.
  const std::string read = RunCommand(
      "'" + pgnExtract + "' -s --notags -C -N -V -w 1000 '" + pgn.string() + "' 2>/dev/null",
      status);
  std::vector<std::string> played;
  // Drops move numbers and results, which start with a digit, and the "*" of an open game: "1. e4
  // e5 2. Qh5" gives e4, e5, Qh5. Check and mate signs stay, so "Qxf7#" must come back in full.
  for (const std::string& token : Tokens(read))
    if (!token.empty() && !std::isdigit(static_cast<unsigned char>(token[0])) && token != "*")
      played.push_back(token);
  EXPECT_EQ(played, moves) << read;

  // Engines stop before their game is destroyed, and the lookup is cleared before the tables it
  // reads are freed.
  StopGameEngines(game);
  DestroyAllGames();
  DestroyEngineAnswerQueue();
  TheAnalysisServices() = AnalysisServices{};
  TheMentorServices() = MentorServices{};
  TheEngineServices() = EngineServices{};
  SetCommentaryLookup(nullptr);
  FreeTextTables();
  FreeAppState();
  // With an error code remove_all does not throw, so a folder that cannot be deleted does not fail
  // the test.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

// The names become part of the test names, where gtest accepts only letters, digits and
// underscores, and of the scratch folder's name.
INSTANTIATE_TEST_SUITE_P(Mentors, AnnotatedGamePeers,
                         ::testing::Values(Peer{"Corvid", false}, Peer{"Stockfish", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
