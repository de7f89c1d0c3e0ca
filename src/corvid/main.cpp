// Corvid: the program's own XBoard engine. Every line goes to standard output
// and is flushed at once; standard error stays silent because the host reads it too.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "corvid/xboard.h"

int main() {
  // Hosts may interrupt the engine to wake it; the command loop needs no signal.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  corvid::XboardSession session([](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  return session.Run(std::cin);
}
