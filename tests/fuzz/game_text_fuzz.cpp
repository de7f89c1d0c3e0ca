// Game text in any notation language as it comes from a file or a paste:
// score sheets, annotated texts, PGN and the program's own column export.
// The first byte picks the language (modulo the language count), the second
// the reader's options in its low five bits (tolerant, header blocks, column
// text, full parsing, placeholders) and in the next bit a file instead of a
// pasted text; the rest is the text, read game after game.
//
// Every move handed out is legal where it is played. A game's moves written
// as game text in the three layouts read back to the same moves; the game
// texts are also written with the comments read.
#include <string>
#include <vector>

#include "chess/files/game_text_reader.h"
#include "chess/language.h"
#include "fuzz_entry.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_text.h"
#include "pgn_fuzz_support.h"
#include "platform/text_encoding.h"

namespace {

bool SameMove(const qv::MoveRecord& a, const qv::MoveRecord& b) {
  return a.from == b.from && a.to == b.to && a.flags == b.flags;
}

// Moves handed out by the reader, each checked against the legal moves of the
// position it is played in.
struct PlayedMoves {
  qv::Board88 board;
  int side = qv::kWhite;
  std::vector<qv::MoveRecord> moves;
  PlayedMoves() { qv::SetInitialPosition(board); }
  void Play(const qv::MoveRecord& move) {
    qv::MoveList legal;
    qv::GenerateLegalMoves(board, legal, side);
    bool found = false;
    for (const qv::MoveRecord& candidate : qv::MovesOf(legal))
      found = found || SameMove(candidate, move);
    FuzzCheck(found);
    qv::MoveRecord copy = move;
    qv::MakeMove(copy, board);
    side = qv::OtherSide(side);
    moves.push_back(move);
  }
};

// A comment and the number of moves handed out before it.
struct Comment {
  std::size_t ply;
  std::string text;
};

struct GameRead {
  int answer = 0;
  qv::ImportError error;
  qv::ImportGameInfo info;
  PlayedMoves played;
  std::vector<Comment> comments;
};

GameRead ReadOne(int language, const qv::ImportOptions& options, bool first,
                 qv::PgnLineSource& source) {
  GameRead read;
  read.answer = qv::ReadGameTextMultiLang(
      language, read.info, options, first, source,
      [&read](const std::string& text) {
        read.comments.push_back({read.played.moves.size(), text});
        return 0;
      },
      [&read](const qv::MoveRecord& move) { read.played.Play(move); }, read.error);
  // 79 characters of the files' text, whole characters only.
  FuzzCheck(qv::ToFileText(read.info.title).size() <= 79);
  return read;
}

// The game read, its comments on the moves they follow: the result named by
// the last comment is taken, and the game is written as game text in each
// layout with its comments. Without them, the text of each layout (the
// PGN-like one with English letters) reads again to the same moves.
void CheckWrittenTextReadsBack(int language, const GameRead& read) {
  const std::vector<qv::MoveRecord>& moves = read.played.moves;
  qv::GameRecord* game = qv::CreateGame(qv::kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, qv::kWhite, 1, 0);
  FuzzCheck(game != nullptr);
  std::size_t comment = 0;
  for (std::size_t ply = 0; ply <= moves.size(); ++ply) {
    qv::MoveRecord* added = ply == 0 ? nullptr : qv::AddMove(game, &moves[ply - 1]);
    FuzzCheck(ply == 0 || added != nullptr);
    for (; comment < read.comments.size() && read.comments[comment].ply == ply; ++comment) {
      const std::string& text = read.comments[comment].text;
      if (added == nullptr)
        game->header.SetStartComment(0, text);
      else
        qv::SetGameMoveComment(game, added, text.c_str(), 0, true);
    }
  }
  qv::ResultFromLastComment(game);
  struct Layout {
    bool tabbed, pgnLike;
  };
  for (const Layout layout : {Layout{false, false}, Layout{true, false}, Layout{false, true}}) {
    std::string text;
    {
      qv::ScopedNotationLanguage letters(language);
      qv::GameNotationText(game, text, layout.tabbed, layout.pgnLike, 0);
      qv::GameNotationText(game, text, layout.tabbed, layout.pgnLike, -1);
    }
    qv::ImportOptions options;
    options.columnText = !layout.tabbed && !layout.pgnLike ? 1 : 0;
    qv::PgnTextSource source(text);
    const GameRead again = ReadOne(layout.pgnLike ? qv::kEnglish : language, options, true, source);
    FuzzCheck(again.error.code == 0);
    FuzzCheck(again.played.moves.size() == moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i)
      FuzzCheck(SameMove(again.played.moves[i], moves[i]));
  }
  qv::DestroyGame(game);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int language = data[0] % qv::kLanguageCount;
  qv::ImportOptions options;
  options.tolerant = data[1] & 1;
  options.headerBlocks = (data[1] >> 1) & 1;
  options.columnText = (data[1] >> 2) & 1;
  options.fullParsing = (data[1] >> 3) & 1;
  options.placeholders = (data[1] >> 4) & 1;
  const bool fromFile = (data[1] & 0x20) != 0;
  const std::string_view text = FuzzText(data + 2, size - 2);

  qv::PgnTextSource pasted(text);
  qv::PgnFileSource file;
  qv::PgnLineSource* source = &pasted;
  if (fromFile) {
    const std::string path = FuzzFolder() + "/games.txt";
    WriteFuzzFile(path, data + 2, size - 2);
    FuzzCheck(file.Open(path));
    source = &file;
  }
  for (bool first = true;; first = false) {
    const GameRead read = ReadOne(language, options, first, *source);
    if (read.error.code == 0 && !read.played.moves.empty())
      CheckWrittenTextReadsBack(language, read);
    if (read.answer != 0 || read.error.code != 0) break;
  }
  return 0;
}
