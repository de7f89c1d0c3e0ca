// Plays games between two XBoard engines through the program's own engine
// layer (player slots, clocks, answer queue; no window) and prints the first
// engine's wins, draws and losses, its score and the Elo difference with its
// 95 % error margin.
//
//   match --first "<command>" --second "<command>" --games N
//         --tc <moves>/<seconds>[+<increment>] [--openings <file>] [--concurrency K]
//         [--pgn <file>] [--program-folder <dir>] [--sprt <elo0> <elo1>]
//
// Commands are split into arguments (double quotes group blanks) and never
// given to a shell. Each opening is played from both sides. With --sprt the
// match is a sequential test (alpha = beta = 0.05, sprt.h) that stops once it
// accepts elo0 or elo1, or after N games undecided. An engine command may be
// a path, so a build of our engine plays an older copy of itself: --first
// build/bin/Corvid350 --second /somewhere/Corvid350. A command of the
// form "qvp:<file.QVP>" plays that personality on our own engine, which is
// looked for in --program-folder (default: the bin folder beside this
// program's folder), with the personality's parameter lines.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "chess/fen.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_player.h"
#include "game/engine_answer.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/pgn_writer.h"
#include "game/submit_move.h"
#include "platform/child_process.h"
#include "sprt.h"

namespace qv {
namespace {

struct Opening {
  Board88 board;
  int side = kWhite;
  int moveNumber = 1;
  std::vector<MoveRecord> moves;
  std::string text;
};

struct Options {
  std::string first, second, openings, pgn, programFolder;
  int games = 2;
  int concurrency = 1;
  TimeControl control{kTimeMovesInMinutes, 10000, 40, 0};
  std::string tcText = "40/10";
  bool sprt = false;
  double elo0 = 0, elo1 = 0;
};

struct Engine {
  std::string program;
  std::string arguments;
  std::string name;
  std::string personalityFile;  // set: a personality on our own engine
};

struct Running {
  GameRecord* game = nullptr;
  int index = 0;
  bool firstIsWhite = true;
};

int Usage(const char* message) {
  if (message) std::fprintf(stderr, "match: %s\n", message);
  std::fprintf(stderr,
               "usage: match --first \"<command>\" --second \"<command>\" --games N\n"
               "             --tc <moves>/<seconds>[+<increment>] [--openings <file>]"
               " [--concurrency K] [--pgn <file>] [--program-folder <dir>]\n"
               "             [--sprt <elo0> <elo1>]\n"
               "             an engine command \"qvp:<file.QVP>\" plays that personality\n");
  return 2;
}

// "40/10": 40 moves in 10 s, repeating; "0/60+1" or "60+1": 60 s and 1 s a move;
// "0/300": 300 s for the game.
bool ParseTimeControl(const std::string& text, TimeControl& out) {
  int moves = 0;
  double seconds = 0, increment = 0;
  std::string rest = text;
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    moves = std::atoi(rest.substr(0, slash).c_str());
    rest = rest.substr(slash + 1);
  }
  const size_t plus = rest.find('+');
  if (plus != std::string::npos) {
    increment = std::atof(rest.substr(plus + 1).c_str());
    rest = rest.substr(0, plus);
  }
  seconds = std::atof(rest.c_str());
  if (moves < 0 || seconds <= 0 || increment < 0) return false;
  if (moves > 0 && increment > 0) return false;  // the clocks have no such control
  if (moves > 0)
    out = {kTimeMovesInMinutes, static_cast<int>(seconds * 1000), moves, 0};
  else if (increment > 0)
    out = {kTimeFischer, static_cast<int>(seconds * 1000), static_cast<int>(increment * 1000), 0};
  else
    out = {kTimeMinutesPerGame, static_cast<int>(seconds * 1000), 0, 0};
  return true;
}

std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

bool ParseEngine(const std::string& command, Engine& out) {
  if (command.rfind("qvp:", 0) == 0) {
    out.personalityFile = command.substr(4);
    std::string name = BaseFileName(out.personalityFile);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    out.name = name;
    Personality probe;
    return !name.empty() && ReadPersonalityFile(out.personalityFile, probe);
  }
  const std::vector<std::string> words = SplitArgumentText(command);
  if (words.empty()) return false;
  out.program = FindProgram(words[0]);
  out.name = BaseFileName(words[0]);
  for (size_t i = 1; i < words.size(); ++i) {
    const bool quote = words[i].find_first_of(" \t") != std::string::npos || words[i].empty();
    out.arguments += (i > 1 ? " " : "") + (quote ? "\"" + words[i] + "\"" : words[i]);
  }
  return out.program.size() < 260 && out.arguments.size() < 260;
}

// Tokens of PGN movetext: comments, variations, move numbers and NAGs left out.
std::vector<std::string> MoveTokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::string token;
  int comment = 0, variation = 0;
  auto flush = [&] {
    if (!token.empty() && comment == 0 && variation == 0) {
      size_t start = 0;
      while (start < token.size() &&
             (std::isdigit(static_cast<unsigned char>(token[start])) || token[start] == '.'))
        ++start;
      const std::string move = token.substr(start);
      if (!move.empty() && move[0] != '$') tokens.push_back(move);
    }
    token.clear();
  };
  for (char c : text) {
    if (c == '{') {
      flush();
      ++comment;
    } else if (c == '}') {
      comment = std::max(0, comment - 1);
    } else if (comment > 0) {
      continue;
    } else if (c == '(') {
      flush();
      ++variation;
    } else if (c == ')') {
      variation = std::max(0, variation - 1);
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      flush();
    } else {
      token += c;
    }
  }
  flush();
  return tokens;
}

bool IsResultToken(const std::string& t) {
  return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*";
}

bool OpeningFromMoves(const std::string& text, Opening& out) {
  out = Opening{};
  SetInitialPosition(out.board);
  out.text = text;
  Board88 board = out.board;
  int side = kWhite;
  for (const std::string& token : MoveTokens(text)) {
    if (IsResultToken(token)) break;
    MoveRecord move;
    if (!LegalMoveFromText(move, token, board, side)) return false;
    MakeMove(move, board);
    out.moves.push_back(move);
    side = OtherSide(side);
  }
  return true;
}

// FEN lines, or PGN: tag lines, and movetext lines of which one starting with
// "1." or following a result begins the next opening.
bool LoadOpenings(const std::string& path, std::vector<Opening>& out) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line, movetext;
  auto finish = [&]() -> bool {
    if (movetext.find_first_not_of(" \t\r\n") == std::string::npos) {
      movetext.clear();
      return true;
    }
    Opening opening;
    if (!OpeningFromMoves(movetext, opening)) {
      std::fprintf(stderr, "match: cannot read the opening \"%s\"\n", movetext.c_str());
      return false;
    }
    out.push_back(opening);
    movetext.clear();
    return true;
  };
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '%' || line[first] == ';') {
      if (!finish()) return false;
      continue;
    }
    if (line[first] == '[') {
      if (!finish()) return false;
      continue;
    }
    if (std::count(line.begin(), line.end(), '/') == 7) {
      if (!finish()) return false;
      Opening opening;
      if (ParseFen(line.substr(first), opening.board, opening.side, opening.moveNumber) != kFenOk) {
        std::fprintf(stderr, "match: cannot read the position \"%s\"\n", line.c_str());
        return false;
      }
      opening.text = line.substr(first);
      out.push_back(opening);
      continue;
    }
    if (line.compare(first, 2, "1.") == 0 && !finish()) return false;
    movetext += line + "\n";
    const std::vector<std::string> tokens = MoveTokens(line);
    if (!tokens.empty() && IsResultToken(tokens.back()) && !finish()) return false;
  }
  return finish();
}

Personality* EnginePersonality(const Engine& engine) {
  auto* p = new Personality;
  if (!engine.personalityFile.empty()) {
    ReadPersonalityFile(engine.personalityFile, *p);  // checked when the options were read
    // No thinking on the opponent's time: the games share their processors,
    // and a pondering engine would take the other one's.
    p->pondering = 0;
    return p;
  }
  p->kind = kKindXboardEngine;
  p->pondering = 0;
  SetFieldText(p->engineProgram, engine.program);
  SetFieldText(p->engineArguments, engine.arguments);
  return p;
}

GameRecord* StartGame(const Options& options, const Engine& white, const Engine& black,
                      const Opening* opening) {
  EngineSlot w, b;
  w.kind = b.kind = kEnginePlayer;
  w.name = white.name;
  b.name = black.name;
  w.timeControl = b.timeControl = options.control;
  Board88 initial;
  SetInitialPosition(initial);
  const Board88& board = opening ? opening->board : initial;
  GameRecord* game =
      CreateGame(kPlainGame | kBindingClock, nullptr, nullptr, nullptr, nullptr, &board, nullptr,
                 opening ? opening->side : kWhite, opening ? opening->moveNumber : 1, 0);
  if (game == nullptr) return nullptr;
  // The slots are filled here: these engines have no personality files.
  SetUpPlayer(game, &w, kRoleWhite);
  SetUpPlayer(game, &b, kRoleBlack);
  delete game->white.personality;
  delete game->black.personality;
  game->white.personality = EnginePersonality(white);
  game->black.personality = EnginePersonality(black);
  game->white.name = w.name;
  game->black.name = b.name;
  if (opening)
    for (const MoveRecord& move : opening->moves)
      AddMove(game, &move);
  ResetClocks(*game);
  if (!RegisterGame(game, 1)) {
    DestroyGame(game);
    return nullptr;
  }
  SetCurrentGame(game);
  if (StartGameEngines(game) == 0) {
    StopGameEngines(game);
    FinishGame(game, kGameAborted);
    std::fprintf(stderr, "match: %s\n", kFailedToAttachPersonalityText);
  }
  return game;
}

double EloOf(double score) {
  return -400.0 * std::log10(1.0 / score - 1.0);
}

void PrintElo(int wins, int draws, int losses) {
  const int n = wins + draws + losses;
  if (n == 0) return;
  const double score = (wins + 0.5 * draws) / n;
  std::printf("Score of first: %.1f/%d = %.1f %%\n", wins + 0.5 * draws, n, 100.0 * score);
  if (score <= 0.0 || score >= 1.0) {
    std::printf("Elo difference: %s (no margin: the score is %s)\n", score <= 0 ? "-inf" : "+inf",
                score <= 0 ? "0" : "100 %");
    return;
  }
  const double w = double(wins) / n, d = double(draws) / n, l = double(losses) / n;
  const double variance =
      w * std::pow(1 - score, 2) + d * std::pow(0.5 - score, 2) + l * std::pow(0 - score, 2);
  const double deviation = std::sqrt(variance / n);
  const double low = std::max(1e-6, score - 1.96 * deviation);
  const double high = std::min(1 - 1e-6, score + 1.96 * deviation);
  std::printf("Elo difference: %+.1f +/- %.1f (95 %%)\n", EloOf(score),
              (EloOf(high) - EloOf(low)) / 2);
}

int Run(const Options& options) {
  Engine first, second;
  if (!ParseEngine(options.first, first) || !ParseEngine(options.second, second))
    return Usage("an engine command is empty or too long");
  if (first.name == second.name) {
    first.name += " (1)";
    second.name += " (2)";
  }
  std::vector<Opening> openings;
  if (!options.openings.empty() && !LoadOpenings(options.openings, openings)) {
    std::fprintf(stderr, "match: cannot read openings from %s\n", options.openings.c_str());
    return 1;
  }

  CreateEngineAnswerQueue();
  Services().ShowMessageBox = [](const std::string& text, unsigned) {
    std::fprintf(stderr, "match: %s\n", text.c_str());
    return kIdOk;
  };
  Services().ShowStatusText = [](int, const std::string& text) {
    // The result of each game is printed below; other status texts are the
    // engines' refusals.
    for (int code = 1; code <= kBlackLostOnTime2; ++code)
      if (const char* result = GameResultText(code); result != nullptr && text == result) return;
    if (!text.empty()) std::fprintf(stderr, "match: %s\n", text.c_str());
  };
  // The engines are the ones named on the command line: they may run.
  TheEngineServices().confirmEngineProgram = [](const std::string&, const std::string&,
                                                const std::string&) { return true; };
  if (std::getenv("QV_MATCH_TRACE") != nullptr) {
    TheEngineServices().appendMonitorText = [](int side, const std::string& text) {
      std::fprintf(stderr, "[%d] %s", side, text.c_str());
    };
  }

  if (!options.pgn.empty()) {
    // The games of this match replace whatever the file held.
    std::FILE* out = std::fopen(options.pgn.c_str(), "wb");
    if (out == nullptr) {
      std::fprintf(stderr, "match: cannot create %s\n", options.pgn.c_str());
      return 1;
    }
    std::fclose(out);
  }

  const auto started = std::chrono::steady_clock::now();
  int wins = 0, draws = 0, losses = 0, aborted = 0, restarts = 0, next = 0, done = 0;
  std::vector<Running> running;
  // The sequential test: each game's result for the first engine (0 lost, 1
  // drawn, 2 won, -1 not over, -2 aborted), pairs by their score, and the
  // decision once a bound is crossed.
  std::vector<int> outcome(static_cast<size_t>(options.games), -1);
  PairCounts pairs{};
  const SprtBounds bounds = WaldBounds(0.05, 0.05);
  const char* decision = nullptr;
  double llr = 0;
  int limit = options.games;
  const EngineAnswerDispatcher dispatch = [](EngineAnswer& answer) {
    // Each game is the current game while its answers are handled.
    if (GameRecord* game = GameByGuid(answer.guid)) SetCurrentGame(game);
    return DispatchEngineOutput(answer);
  };

  while (done < limit) {
    while (next < limit && static_cast<int>(running.size()) < options.concurrency) {
      const bool firstIsWhite = next % 2 == 0;
      const Opening* opening = openings.empty() ? nullptr : &openings[(next / 2) % openings.size()];
      GameRecord* game = firstIsWhite ? StartGame(options, first, second, opening)
                                      : StartGame(options, second, first, opening);
      if (game == nullptr) {
        std::fprintf(stderr, "match: cannot create game %d\n", next + 1);
        return 1;
      }
      running.push_back({game, next, firstIsWhite});
      ++next;
    }
    DrainEngineAnswers(dispatch);
    // As the room timer does: an engine that never answers its first "go"
    // is restarted once, and loses on time when it is silent again.
    WatchSilentEngines();
    for (size_t i = 0; i < running.size();) {
      GameRecord* game = running[i].game;
      if (game->result == 0) UpdateClocks(game, SystemTickCount());
      if (game->result == 0) {
        ++i;
        continue;
      }
      for (const EngineSlot* slot : {&game->white, &game->black})
        if (slot->restartedSilentEngine) ++restarts;
      const int code = game->result;
      const int forWhite = ResultForSide(code, 1);
      const int forFirst = running[i].firstIsWhite ? forWhite : ResultForSide(code, 0);
      const char* text = GameResultText(code);
      const int index = running[i].index;
      if (code == kGameAborted || (forFirst != 0 && forFirst != 1 && forFirst != 2)) {
        ++aborted;
        outcome[static_cast<size_t>(index)] = -2;
      } else {
        if (forFirst == 1)
          ++wins;
        else if (forFirst == 0)
          ++losses;
        else
          ++draws;
        // ResultForSide: 1 won, 0 lost, 2 drawn.
        outcome[static_cast<size_t>(index)] = forFirst == 1 ? 2 : forFirst == 0 ? 0 : 1;
      }
      std::printf("Game %d (%s - %s, %d plies): %s\n", index + 1, game->white.name.c_str(),
                  game->black.name.c_str(), MoveCount(game), text ? text : "?");
      const size_t partner = static_cast<size_t>(index ^ 1);
      if (options.sprt && partner < outcome.size() && outcome[partner] >= 0 &&
          outcome[static_cast<size_t>(index)] >= 0) {
        ++pairs[static_cast<size_t>(
            PairIndex(outcome[static_cast<size_t>(index)], outcome[partner]))];
        llr = PentanomialLlr(pairs, options.elo0, options.elo1);
        std::printf("SPRT: LLR %.2f (%.2f, %.2f) after %d pairs\n", llr, bounds.lower, bounds.upper,
                    pairs[0] + pairs[1] + pairs[2] + pairs[3] + pairs[4]);
        if (decision == nullptr && (llr <= bounds.lower || llr >= bounds.upper)) {
          decision = llr >= bounds.upper ? "H1 accepted" : "H0 accepted";
          limit = next;  // the games under way end; no new one starts
        }
      }
      std::fflush(stdout);
      if (!options.pgn.empty()) {
        const int saved = SavePgnFile(options.pgn, game, 1, kCommentPlayer);
        if (saved != kPgnWritten)
          std::fprintf(stderr, "match: %s\n", PgnSaveErrorText(saved, options.pgn).c_str());
      }
      StopGameEngines(game);
      UnregisterGame(game);
      DestroyGame(game);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      ++done;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  DestroyEngineAnswerQueue();

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%s vs %s, %d games at %s, concurrency %d: %.1f s\n", first.name.c_str(),
              second.name.c_str(), done, options.tcText.c_str(), options.concurrency, seconds);
  std::printf("Wins %d, draws %d, losses %d of the first engine", wins, draws, losses);
  if (aborted > 0) std::printf(" (%d aborted)", aborted);
  std::printf("\n");
  std::printf("Silent engines restarted: %d\n", restarts);
  PrintElo(wins, draws, losses);
  if (options.sprt) {
    std::printf("SPRT elo0 %g elo1 %g, alpha 0.05 beta 0.05: %s, LLR %.2f (%.2f, %.2f)\n",
                options.elo0, options.elo1, decision ? decision : "no decision", llr, bounds.lower,
                bounds.upper);
    std::printf("Pairs (0, 1/4, 1/2, 3/4, 1): %d %d %d %d %d\n", pairs[0], pairs[1], pairs[2],
                pairs[3], pairs[4]);
  }
  return aborted > 0 ? 3 : 0;
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  qv::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return qv::Usage(("missing value after " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "--first") {
      options.first = value;
    } else if (arg == "--second") {
      options.second = value;
    } else if (arg == "--games") {
      options.games = std::atoi(value.c_str());
    } else if (arg == "--tc") {
      options.tcText = value;
      if (!qv::ParseTimeControl(value, options.control))
        return qv::Usage("bad time control (moves/seconds or seconds+increment)");
    } else if (arg == "--openings") {
      options.openings = value;
    } else if (arg == "--pgn") {
      options.pgn = value;
    } else if (arg == "--program-folder") {
      options.programFolder = value;
    } else if (arg == "--sprt") {
      if (i + 1 >= argc) return qv::Usage("--sprt needs elo0 and elo1");
      char* end0 = nullptr;
      char* end1 = nullptr;
      options.elo0 = std::strtod(value.c_str(), &end0);
      options.elo1 = std::strtod(argv[++i], &end1);
      if (end0 == value.c_str() || *end0 != '\0' || end1 == argv[i] || *end1 != '\0' ||
          !(options.elo1 > options.elo0) || std::abs(options.elo0) > 1000 ||
          std::abs(options.elo1) > 1000)
        return qv::Usage("--sprt needs two Elo numbers, elo0 below elo1");
      options.sprt = true;
    } else if (arg == "--concurrency") {
      options.concurrency = std::max(1, std::atoi(value.c_str()));
    } else {
      return qv::Usage(("unknown option " + arg).c_str());
    }
  }
  if (options.first.empty() || options.second.empty() || options.games < 1)
    return qv::Usage("--first, --second and --games are needed");
  if (options.programFolder.empty()) {
    // Our engine is installed in the program folder: <build>/bin beside <build>/bench.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    for (int up = 0; up < 2 && !folder.empty(); ++up)
      folder.resize(folder.rfind('/'));
    options.programFolder = folder + "/bin";
  }
  qv::CreateAppState(options.programFolder);
  return qv::Run(options);
}
