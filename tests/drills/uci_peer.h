// stockfish over UCI as the oracle of the puzzle tests: one process for a
// whole test, its legal moves ("go perft 1"), its view of checks ("d") and
// its MultiPV searches.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qv::testing {

struct UciLine {
  std::string move;  // the principal variation's first move
  bool mate = false;
  int value = 0;  // centipawns, or moves to mate (negative: the side to move is mated)
};

class UciPeer {
 public:
  UciPeer() {
    const std::string program = std::string(QV_GAMES_DIR) + "/stockfish";
    if (access(program.c_str(), X_OK) != 0) return;
    // An engine that dies mid-test ends its answers; it must not end the test.
    signal(SIGPIPE, SIG_IGN);
    int toPeer[2];
    int fromPeer[2];
    if (pipe(toPeer) != 0) return;
    if (pipe(fromPeer) != 0) {
      close(toPeer[0]);
      close(toPeer[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toPeer[0], 0);
      dup2(fromPeer[1], 1);
      close(toPeer[1]);
      close(fromPeer[0]);
      execl(program.c_str(), "stockfish", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toPeer[0]);
    close(fromPeer[1]);
    in_ = fdopen(toPeer[1], "w");
    out_ = fdopen(fromPeer[0], "r");
    Send("uci");
    if (!WaitFor("uciok")) return;
    Send("setoption name Threads value 1");
    Send("setoption name Hash value 16");
    Send("isready");
    ready_ = WaitFor("readyok");
  }
  ~UciPeer() {
    if (in_ != nullptr) {
      Send("quit");
      std::fclose(in_);
    }
    if (out_ != nullptr) std::fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  UciPeer(const UciPeer&) = delete;
  UciPeer& operator=(const UciPeer&) = delete;

  bool Ready() const { return ready_; }

  // stockfish's "go perft": each legal move with the number of leaves below it.
  std::vector<std::pair<std::string, long long>> Divide(const std::string& fen,
                                                        const std::string& moves, int depth) {
    SetPosition(fen, moves);
    Send("go perft " + std::to_string(depth));
    std::vector<std::pair<std::string, long long>> list;
    std::string line;
    while (ReadLine(line)) {
      if (line.rfind("Nodes searched", 0) == 0) break;
      const auto colon = line.find(':');
      if (colon != std::string::npos && colon >= 4 && colon <= 5)
        list.emplace_back(line.substr(0, colon), std::atoll(line.c_str() + colon + 1));
    }
    return list;
  }

  // The legal moves of the position, in coordinate form.
  std::vector<std::string> LegalMoves(const std::string& fen, const std::string& moves = {}) {
    std::vector<std::string> list;
    for (const auto& entry : Divide(fen, moves, 1))
      list.push_back(entry.first);
    return list;
  }

  // The moves that mate: the opponent has no legal reply and is in check.
  std::vector<std::string> MatingMoves(const std::string& fen, const std::string& moves = {}) {
    std::vector<std::string> mates;
    for (const auto& [move, leaves] : Divide(fen, moves, 2)) {
      if (leaves != 0) continue;
      if (InCheck(fen, moves.empty() ? move : moves + " " + move)) mates.push_back(move);
    }
    return mates;
  }

  // Whether the side to move is in check.
  bool InCheck(const std::string& fen, const std::string& moves = {}) {
    SetPosition(fen, moves);
    Send("d");
    std::string line;
    bool check = false;
    while (ReadLine(line)) {
      if (line.rfind("Checkers:", 0) == 0) {
        check = line.find_first_not_of(' ', 9) != std::string::npos;
        break;
      }
    }
    Sync();
    return check;
  }

  // A MultiPV search to a fixed depth (or until a mate in mateIn moves is
  // found); the lines of the last depth searched, best first.
  std::vector<UciLine> Search(const std::string& fen, int depth, int multiPv,
                              const std::string& searchMoves = {}, int mateIn = 0) {
    Send("ucinewgame");
    Send("setoption name MultiPV value " + std::to_string(multiPv));
    SetPosition(fen, {});
    Send("go depth " + std::to_string(depth) +
         (mateIn > 0 ? " mate " + std::to_string(mateIn) : std::string()) +
         (searchMoves.empty() ? std::string() : " searchmoves " + searchMoves));
    std::vector<UciLine> lines(static_cast<std::size_t>(multiPv));
    int filled = 0;
    int lastDepth = 0;
    std::string line;
    while (ReadLine(line)) {
      if (line.rfind("bestmove", 0) == 0) break;
      if (line.rfind("info depth ", 0) != 0 || line.find(" pv ") == std::string::npos) continue;
      std::istringstream words(line);
      std::string word;
      int lineDepth = 0;
      int index = 1;
      UciLine parsed;
      while (words >> word) {
        if (word == "depth") words >> lineDepth;
        if (word == "multipv") words >> index;
        if (word == "score") {
          std::string type;
          words >> type >> parsed.value;
          parsed.mate = type == "mate";
        }
        if (word == "pv") {
          words >> parsed.move;
          break;
        }
      }
      if (index < 1 || index > multiPv) continue;
      // A new depth starts the lines again.
      if (lineDepth != lastDepth) filled = 0;
      lastDepth = lineDepth;
      lines[static_cast<std::size_t>(index - 1)] = parsed;
      if (index > filled) filled = index;
    }
    lines.resize(static_cast<std::size_t>(filled));
    return lines;
  }

 private:
  void Send(const std::string& command) {
    std::fprintf(in_, "%s\n", command.c_str());
    std::fflush(in_);
  }
  bool ReadLine(std::string& line) {
    char buffer[4096];
    if (std::fgets(buffer, sizeof buffer, out_) == nullptr) return false;
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    return true;
  }
  bool WaitFor(const std::string& word) {
    std::string line;
    while (ReadLine(line))
      if (line == word) return true;
    return false;
  }
  void Sync() {
    Send("isready");
    WaitFor("readyok");
  }
  void SetPosition(const std::string& fen, const std::string& moves) {
    Send("position fen " + fen + (moves.empty() ? std::string() : " moves " + moves));
  }

  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  bool ready_ = false;
};

}  // namespace qv::testing
