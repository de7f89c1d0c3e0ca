// Writes the replayed corpus of the saved-game reader:
//   make_saved_game_corpus tests/fuzz/corpus/saved_game
// Version 9 files come from the program's own writer (SavedGameImage); the
// older versions, which the program only reads, from the hand-made files of
// the saved-game tests (tests/game/saved_game_files.h). Damaged copies of
// them follow, each refused for one reason.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/saved_game.h"
#include "saved_game_files.h"

namespace qv::testing {
namespace {

using Image = std::vector<std::uint8_t>;

std::string g_folder;
int g_failures = 0;

// Writes the file once the reader answers it as named: loaded or refused.
void Write(const std::string& name, const Image& bytes) {
  GameRecord* game =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  bool quoted = false;
  const bool loads = LoadSavedGameImage(bytes, name, game, quoted) == 0;
  DestroyGame(game);
  const bool refused = name.starts_with("bad_");
  if (loads == refused) {
    std::fprintf(stderr, "%s %s\n", name.c_str(), loads ? "loads" : "is refused");
    ++g_failures;
  }
  std::ofstream out(g_folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
    ++g_failures;
  }
}

GameRecord* Game(const std::string& fen = "") {
  Board88 board;
  int side = kWhite;
  int number = 1;
  if (!fen.empty() && ParseFen(fen, board, side, number) != kFenOk) {
    std::fprintf(stderr, "bad FEN %s\n", fen.c_str());
    ++g_failures;
  }
  return CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, fen.empty() ? nullptr : &board,
                    nullptr, side, number, 0);
}

void Add(GameRecord* game, const std::string& moves) {
  std::size_t start = 0;
  while (start < moves.size()) {
    std::size_t end = moves.find(' ', start);
    if (end == std::string::npos) end = moves.size();
    const std::string word = moves.substr(start, end - start);
    MoveRecord move;
    if (!LegalMoveFromText(move, word, game->board, game->sideToMove) ||
        AddMove(game, &move) == nullptr) {
      std::fprintf(stderr, "cannot play %s\n", word.c_str());
      ++g_failures;
      return;
    }
    start = end + 1;
  }
}

void AddVariation(GameRecord* game, const std::string& word) {
  MoveRecord move;
  if (!LegalMoveFromText(move, word, game->board, game->sideToMove) ||
      !AddMoveAsVariation(game, &move)) {
    std::fprintf(stderr, "cannot add %s\n", word.c_str());
    ++g_failures;
  }
}

// Players, comments in every set, start comments and variations.
Image RichGame() {
  GameRecord* game = Game();
  game->white.name = "Ann";
  game->black.name = "Bob";
  game->white.kind = kEnginePlayer;
  game->white.rating = 2400;
  game->white.timeControl = {kTimeFischer, 300000, 2000, 0};
  game->white.lastLine = {"d12", 12, 35, 150, 123456, "e4 e5 Nf3"};
  game->black.blindfold = 1;
  game->header.SetTitleTag("Rich");
  game->header.SetStartComment(0, "Remarks");
  game->header.SetStartComment(4, "Opening");
  game->result = kDrawAgreement;
  Add(game, "e4 e5 Nf3");
  for (int set = 0; set < kCommentSetCount; ++set)
    SetGameMoveComment(game, MoveAt(game, 1), ("set " + std::to_string(set)).c_str(), set, false);
  GoToPly(game, 1);
  AddVariation(game, "c5");
  GoToPly(game, 1);
  AddVariation(game, "d5");
  Add(game, "exd5 Qxd5");
  GoToPly(game, 2);
  Image image = SavedGameImage(game);
  DestroyGame(game);
  return image;
}

// A set-up start with Black to move late in a game: en passant, a capturing
// promotion and castling.
Image SetUpGame() {
  GameRecord* game = Game("r3k3/1P6/8/3pP3/8/8/8/R3K2R w KQq d6 0 30");
  Add(game, "exd6 Kd7 bxa8=Q Kxd6 O-O");
  Image image = SavedGameImage(game);
  DestroyGame(game);
  return image;
}

// Names and texts beyond ASCII: the code page's letters stored as its bytes,
// a name the code page cannot hold stored as UTF-8.
Image NamesGame() {
  GameRecord* game = Game();
  game->white.name = "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m";
  game->black.name =
      "\xC5\x81ukasz \xC5\xBB"
      "ak";
  game->header.SetSiteTag("G\xC3\xB6teborg");
  game->header.SetStartComment(0, "Caf\xC3\xA9 \xE2\x82\xAC");
  Add(game, "e4 e5");
  SetGameMoveComment(game, MoveAt(game, 1), "tr\xC3\xA8s bien", 0, false);
  Image image = SavedGameImage(game);
  DestroyGame(game);
  return image;
}

Image Plain(const std::string& fen, const std::string& moves) {
  GameRecord* game = Game(fen);
  if (!moves.empty()) Add(game, moves);
  Image image = SavedGameImage(game);
  DestroyGame(game);
  return image;
}

Image Patched(Image image, std::size_t at, std::uint8_t value) {
  if (at < image.size()) image[at] = value;
  return image;
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
  using namespace qv;
  using namespace qv::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_saved_game_corpus <folder>\n");
    return 2;
  }
  g_folder = argv[1];

  const Image empty = Plain("", "");
  const Image rich = RichGame();
  const Image setUp = SetUpGame();
  const Image oneMove = Plain("", "e4");
  Write("v9_no_moves.qvg", empty);
  Write("v9_variations_comments.qvg", rich);
  Write("v9_setup_ep_promotion_castling.qvg", setUp);
  Image embedded = rich;
  embedded.insert(embedded.end(), {4, 0, 0, 0, 0xAB, 0xCD});  // a tournament's own bytes follow
  Write("v9_embedded_record.bin", embedded);
  GameRecord* record =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  std::size_t consumed = 0;
  if (DecodeSavedGameV9(record, embedded, true, &consumed) != 2 || consumed != rich.size()) {
    std::fprintf(stderr, "the embedded record does not read\n");
    ++g_failures;
  }
  DestroyGame(record);
  const Image names = NamesGame();
  Write("v9_names_beyond_ascii.qvg", names);
  // An earlier version wrote the program's UTF-8 into the name field.
  Image utf8Name = names;
  const std::string zoe = "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m";
  const std::string text = "Zo\xEB \xC5ngstr\xF6m";
  const Image stored(text.begin(), text.end());
  const auto at = std::search(utf8Name.begin(), utf8Name.end(), stored.begin(), stored.end());
  if (at == utf8Name.end()) {
    std::fprintf(stderr, "the stored name is not in the file\n");
    ++g_failures;
  } else {
    std::copy(zoe.begin(), zoe.end(), at);
  }
  Write("v9_name_in_utf8.qvg", utf8Name);
  Write("v8.qvg", VersionEight().b);
  Write("v7.qvg", VersionSeven(Initial()).b);
  Write("v6_setup_chunks.qvg", VersionSixSetUp().b);
  Write("v5_marked_stream.qvg", VersionFiveMarked().b);
  Write("v4_plain_list.qvg", VersionFourPlainList().b);

  // Damaged: one reason each.
  const std::size_t board = oneMove.size() - 4 - 88 - 4 - 128;  // one node: 64 + 20 + 4 bytes
  const std::size_t node = oneMove.size() - 4 - 88;
  Write("bad_v9_cut_in_stream.qvg", Image(rich.begin(), rich.end() - 30));
  Write("bad_v9_piece_byte.qvg", Patched(oneMove, board + 0x44, 0x37));
  Write("bad_v9_king_square.qvg", Patched(oneMove, board + kBlackKingIndex, 0x43));
  Write("bad_v9_illegal_move.qvg", Patched(oneMove, node + 1, 0x34));
  Image links = rich;
  PutU32LE(links, links.size() - 4 - 4, 3);  // the last node promises two more subtrees
  Write("bad_v9_links_past_the_end.qvg", links);
  Image comment = oneMove;
  PutU32LE(comment, node + 64, 0xFFFFFFF0u);  // a comment longer than the file
  Write("bad_v9_comment_length.qvg", comment);
  Image v8 = VersionEight().b;
  v8[788 + 4 + 8 + 16 + 1 + 4 + 9000 + 4 + 1 + kBlackKingIndex] = 250;
  Write("bad_v8_king_square.qvg", v8);
  Board88 cleared;
  ClearBoard(cleared);
  Write("bad_v7_empty_board.qvg", VersionSeven(cleared).b);
  Bytes v5 = OldHeader(5);
  v5.U8(0);
  v5.U8(255);
  v5.U16(1);
  v5.U16(0);
  v5.U16(Packed(Sq("e2"), Sq("e5")));
  v5.U16(0);
  Write("bad_v5_illegal_move.qvg", v5.b);
  Image v4 = VersionFourPlainList().b;
  v4.resize(v4.size() - 3);
  Write("bad_v4_cut_in_moves.qvg", v4);
  Write("bad_version_10.qvg", Patched(empty, 33, 10));
  Write("bad_too_short.qvg", Image(empty.begin(), empty.begin() + 33));
  return g_failures == 0 ? 0 : 1;
}
