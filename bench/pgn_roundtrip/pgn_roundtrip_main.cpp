// pgn_roundtrip <in.pgn> <out.pgn>
//
// Reads every game of the file with the PGN reader (each move matched against
// the legal moves), writes each game again with the PGN writer, and prints on
// its last line: games read, games failed, games per second of the reading
// (the writing is not timed).
#include <chrono>
#include <cstdio>
#include <string>

#include "../pgn_games.h"
#include "chess/files/pgn_lines.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "game/pgn_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pgn_roundtrip <in.pgn> <out.pgn>\n");
    return 2;
  }
  qv::PgnFileSource source;
  if (!source.Open(argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  qv::PgnFileSink sink(out);
  long read = 0, failed = 0;
  std::chrono::steady_clock::duration reading{};
  while (qv::bench::AnotherPgnGame(source)) {
    qv::GameRecord* game =
        qv::CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, qv::kWhite, 1, 0);
    const auto start = std::chrono::steady_clock::now();
    qv::PgnErrorPlace place;
    const int code = qv::ReadPgnGame(source, game, &place);
    reading += std::chrono::steady_clock::now() - start;
    ++read;
    if (code != qv::kPgnReadOk) {
      ++failed;
      std::fprintf(stderr, "game %ld: error %d at line %d char %d: %s\n", read, code, place.line,
                   place.position, place.text.c_str());
      qv::bench::SkipToNextPgnGame(source);
    } else if (qv::ExportPgn(sink, game, 0, 1) != qv::kPgnWritten) {
      std::fprintf(stderr, "writing game %ld failed\n", read);
    }
    qv::DestroyGame(game);
  }
  if (std::fclose(out) != 0 || sink.Failed()) {
    std::fprintf(stderr, "writing %s failed\n", argv[2]);
    return 1;
  }
  const double seconds = std::chrono::duration<double>(reading).count();
  std::printf("%ld %ld %.0f\n", read, failed,
              seconds > 0 ? static_cast<double>(read) / seconds : 0);
  return 0;
}
