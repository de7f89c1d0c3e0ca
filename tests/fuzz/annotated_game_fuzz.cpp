// An annotated lesson game as the Move List viewer reads it: PGN whose move
// comments carry the commentary text and, in brace groups, its script.
#include <string>

#include "fuzz_entry.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "lessons/tutorials/move_list_stops.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::GameRecord* game =
      qv::CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, qv::kWhite, 1, 0);
  if (game == nullptr) return 0;
  if (qv::ReadPgnText(std::string(FuzzText(data, size)), game) != 0) {
    qv::DestroyGame(game);
    return 0;
  }
  qv::MoveListStops stops(qv::ReadGameCommentary(game));
  qv::DestroyGame(game);
  // Stops begin at plies of the game, in order, each one the stop of its own
  // first ply, and each speaks a clip.
  int previous = 0;
  for (int stop = 0; stop < stops.StopCount(); ++stop) {
    const int ply = stops.FirstPly(stop);
    FuzzCheck(ply > previous && ply <= stops.PlyCount());
    FuzzCheck(stops.StopOfPly(ply) == stop);
    FuzzCheck(!qv::FirstVoiceClip(stops.StopScript(stop)).empty());
    previous = ply;
  }
  // Every stop, and the start, shows a part of the game and its commentary
  // without trailing blanks.
  for (int stop = -1; stop < stops.StopCount(); ++stop) {
    stops.SetCurrent(stop);
    FuzzCheck(stops.Current() == stop);
    FuzzCheck(stops.VisibleEnd() >= 0 && stops.VisibleEnd() <= stops.PlyCount());
    for (const std::string& text : {stops.CourseText(), stops.CourseScripts()})
      FuzzCheck(text.empty() || (text.back() != ' ' && text.back() != '\n' && text.back() != '\r'));
  }
  return 0;
}
