// A stand-in XBoard engine that loses input the way some outside engines do
// while they start up: it takes a while before it reads anything, and until
// it has answered a line, a read that brings several lines keeps only the
// first. It logs every line it handles (and "dropped: <line>" for each one it
// lost) in the file named by its first argument. Its second argument is its
// mode:
//   reply M    answers "move M" when told "go"
//   features M as reply, and answers "protover 2" with its features
// An optional fourth argument is how long it reads nothing, in milliseconds
// (2000 when not given). It greets with "# starting" once it has read its
// first line.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::ofstream log(argv[1]);
  const std::string mode = argv[2];
  const std::string reply = argv[3];
  const int deafMs = argc > 4 ? std::atoi(argv[4]) : 2000;
  std::this_thread::sleep_for(std::chrono::milliseconds(deafMs));

  bool answered = false;
  bool greeted = false;
  std::string pending;
  auto say = [](const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
  };
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) return 0;
    pending.append(buffer, static_cast<std::size_t>(n));
    bool first = true;
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!first && !answered) {
        log << "dropped: " << line << std::endl;
        continue;
      }
      first = false;
      log << line << std::endl;
      if (!greeted) {
        say("# starting");
        greeted = true;
      }
      if (line == "quit") return 0;
      if (line == "protover 2" && mode == "features") {
        say("feature myname=\"Lossy 1.0\" setboard=1 done=1");
        answered = true;
      }
      if (line == "go") {
        say("move " + reply);
        answered = true;
      }
    }
  }
}
