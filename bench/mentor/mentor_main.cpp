// Asks the mentor for a Quick Hint and for a blunder check in every position
// of a file, through the program's own mentor tasks (no window), and prints
// the median and the worst latency of each: from the request to the end of
// the task, the start of the mentor's engine included, as the user waits
// for it.
//
//   mentor --mentor <name|qvp:file.QVP> --positions <file> [--program-folder <dir>]
//
// A name is a personality of the program's Data tree; "qvp:<file.QVP>" is a
// personality file (an imported engine's, or one of ours). Positions are PGN
// movetext lines from the initial position (each line starting with "1."),
// or FEN lines; lines starting with '%' or ';' are comments. Our own engine
// is looked for in --program-folder (default: the bin folder beside this
// program's folder).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/settings.h"
#include "chess/fen.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_tasks.h"
#include "game/engine_answer.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/submit_move.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kBenchMentor = "BenchMentor";

struct Position {
  Board88 board;
  int side = kWhite;
  int moveNumber = 1;
  std::vector<MoveRecord> moves;  // played from board
  std::string text;
};

struct Options {
  std::string mentor, positions, programFolder;
};

int Usage(const char* message) {
  if (message) std::fprintf(stderr, "mentor: %s\n", message);
  std::fprintf(stderr,
               "usage: mentor --mentor <name|qvp:file.QVP> --positions <file>"
               " [--program-folder <dir>]\n");
  return 2;
}

// The moves of a movetext line: move numbers, comments and results left out.
bool PositionFromMoves(const std::string& line, Position& out) {
  out = Position{};
  SetInitialPosition(out.board);
  out.text = line;
  Board88 board = out.board;
  int side = kWhite;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (word == "*" || word == "1-0" || word == "0-1" || word == "1/2-1/2") break;
    const size_t start = word.find_first_not_of("0123456789.");
    if (start == std::string::npos) continue;
    MoveRecord move;
    if (!LegalMoveFromText(move, word.substr(start), board, side)) return false;
    MakeMove(move, board);
    out.moves.push_back(move);
    side = OtherSide(side);
  }
  return true;
}

bool LoadPositions(const std::string& path, std::vector<Position>& out) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '%' || line[first] == ';' ||
        line[first] == '[')
      continue;
    Position position;
    if (std::count(line.begin(), line.end(), '/') == 7) {
      if (ParseFen(line.substr(first), position.board, position.side, position.moveNumber) !=
          kFenOk) {
        std::fprintf(stderr, "mentor: cannot read the position \"%s\"\n", line.c_str());
        return false;
      }
      position.text = line.substr(first);
    } else if (!PositionFromMoves(line.substr(first), position)) {
      std::fprintf(stderr, "mentor: cannot read the moves \"%s\"\n", line.c_str());
      return false;
    }
    out.push_back(position);
  }
  return true;
}

// The mentor's personality file: a file given, or a name of a Data tree.
std::string PersonalityFile(const Options& options) {
  if (options.mentor.rfind("qvp:", 0) == 0) return options.mentor.substr(4);
  for (const std::string& data :
       {options.programFolder + "/Data", std::string(QV_SOURCE_DATA_DIR)}) {
    const std::string path = data + "/Personalities/" + options.mentor + ".QVP";
    if (fs::exists(path)) return path;
  }
  return {};
}

GameRecord* GameAt(const Position& position) {
  EngineSlot white, black;
  white.name = "White";
  black.name = "Black";
  GameRecord* game = CreateGame(kPlainGame, nullptr, &white, &black, nullptr, &position.board,
                                nullptr, position.side, position.moveNumber, 0);
  if (game == nullptr) return nullptr;
  for (const MoveRecord& move : position.moves)
    AddMove(game, &move);
  if (!RegisterGame(game, 1)) {
    DestroyGame(game);
    return nullptr;
  }
  SetCurrentGame(game);
  return game;
}

// Runs the room timer's work until the task has ended; its latency in seconds.
double WaitForTask(GameRecord* game, std::uint32_t task, Clock::time_point started) {
  while ((game->mentorTasks & task) != 0) {
    DrainEngineAnswers(DispatchEngineOutput);
    PollMentorTasks();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::chrono::duration<double>(Clock::now() - started).count();
}

void PrintFigures(const char* what, std::vector<double> seconds, int failed) {
  if (seconds.empty()) {
    std::printf("%-14s no answer in %d positions\n", what, failed);
    return;
  }
  std::sort(seconds.begin(), seconds.end());
  const size_t n = seconds.size();
  const double median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
  std::printf("%-14s median %.3f s, worst %.3f s (%zu positions", what, median, seconds.back(), n);
  if (failed > 0) std::printf(", %d without an answer", failed);
  std::printf(")\n");
}

int Run(const Options& options) {
  std::vector<Position> positions;
  if (!LoadPositions(options.positions, positions) || positions.empty()) {
    std::fprintf(stderr, "mentor: cannot read positions from %s\n", options.positions.c_str());
    return 1;
  }
  const std::string source = PersonalityFile(options);
  Personality probe;
  if (source.empty() || !ReadPersonalityFile(source, probe)) {
    std::fprintf(stderr, "mentor: no personality %s\n", options.mentor.c_str());
    return 1;
  }

  // A scratch application folder whose user settings name the mentor.
  const fs::path scratch =
      fs::temp_directory_path() / ("qv_mentor_bench_" + std::to_string(getpid()));
  fs::create_directories(scratch / "Data" / "Personalities");
  fs::copy_file(source, scratch / "Data" / "Personalities" / (std::string(kBenchMentor) + ".QVP"),
                fs::copy_options::overwrite_existing);
  CreateAppState(scratch.string());
  SetProgramFolder(options.programFolder);
  WriteProfileString(UserIniPath(), "mentor", "personality", kBenchMentor);
  // The user's settings as the program reads them (the mentor's table size, the engine's threads).
  LoadSettings();
  CreateEngineAnswerQueue();
  // The mentor is the one named on the command line: it may run.
  TheEngineServices().confirmEngineProgram = [](const std::string&, const std::string&,
                                                const std::string&) { return true; };
  Services().ShowMessageBox = [](const std::string& text, unsigned) {
    std::fprintf(stderr, "mentor: %s\n", text.c_str());
    return kIdOk;
  };

  std::vector<double> hints, checks;
  int hintsFailed = 0, checksFailed = 0;
  for (const Position& position : positions) {
    GameRecord* game = GameAt(position);
    if (game == nullptr) {
      std::fprintf(stderr, "mentor: cannot make a game of \"%s\"\n", position.text.c_str());
      return 1;
    }
    ResetHintState();
    Clock::time_point started = Clock::now();
    if (RequestHint(game) == 1) {
      const double seconds = WaitForTask(game, kTaskHint, started);
      if (HintState() == 1)
        hints.push_back(seconds);
      else
        ++hintsFailed;
    } else {
      ++hintsFailed;
    }
    ResetHintState();

    started = Clock::now();
    CheckForBlunder(game);
    if ((game->mentorTasks & kTaskBlunderCheck) != 0) {
      const double seconds = WaitForTask(game, kTaskBlunderCheck, started);
      const MoveRecord* checked = CurrentMove(game);
      if (checked != nullptr && HasEvaluation(checked->tag))
        checks.push_back(seconds);
      else
        ++checksFailed;
    } else {
      ++checksFailed;
    }
    SetEngineAnswerPause(false);  // an alert would have held the answers
    StopGameEngines(game);
    UnregisterGame(game);
    DestroyGame(game);
  }
  DestroyEngineAnswerQueue();
  FreeAppState();
  std::error_code ignored;
  fs::remove_all(scratch, ignored);

  std::printf("Mentor %s, %zu positions of %s\n", options.mentor.c_str(), positions.size(),
              options.positions.c_str());
  PrintFigures("Quick Hint:", hints, hintsFailed);
  PrintFigures("Blunder check:", checks, checksFailed);
  return hintsFailed + checksFailed > 0 ? 3 : 0;
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  qv::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return qv::Usage(("missing value after " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "--mentor") {
      options.mentor = value;
    } else if (arg == "--positions") {
      options.positions = value;
    } else if (arg == "--program-folder") {
      options.programFolder = value;
    } else {
      return qv::Usage(("unknown option " + arg).c_str());
    }
  }
  if (options.mentor.empty() || options.positions.empty())
    return qv::Usage("--mentor and --positions are needed");
  if (options.programFolder.empty()) {
    // Our engine is installed in the program folder: <build>/bin beside <build>/bench.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    for (int up = 0; up < 2 && !folder.empty(); ++up)
      folder.resize(folder.rfind('/'));
    options.programFolder = folder + "/bin";
  }
  return qv::Run(options);
}
