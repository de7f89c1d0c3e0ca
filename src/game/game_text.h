// Text forms of a game for the clipboard, printing and files: the board text
// of a position and the whole game as notation text in three layouts
// (PGN-like, tabbed, columns). Also the result of an old adjourned game read
// back from its last comment.
#pragma once

#include <string>

#include "chess/board.h"

namespace qv {

struct GameRecord;

enum GameTextLayout : int {
  kGameTextColumns = 0,
  kGameTextTabbed = 1,
  kGameTextPgnLike = 2,
};

// The size above which the game text does not go to the clipboard.
constexpr std::size_t kGameTextClipboardLimit = 65536;

// Eight lines, rank 8 first, files a to h: each square two characters and
// two blanks, each line ended by CR LF. An occupied square is the colour
// letter of the notation language and the piece letter; a language without
// side letters uses W and B; a byte of neither colour gives '?'. "--" for an
// empty square.
void BoardTextDump(const Board88& board, std::string& out);
std::string BoardTextDump(const Board88& board);

// Sets the game's result from the last main-line move's player comment when it
// names one: a draw (9), White lost (10) or Black lost (11). Returns the
// game's result afterwards; a game without moves or comment keeps its result.
int ResultFromLastComment(GameRecord* game);

// The game as text: header lines, the start comment of the comment set, the
// main line with the moves' comments (sets 0 to 2 only) and the result.
// commentSet -1 writes no comments. The PGN-like layout writes English move
// letters and gives a game without a title one made of the players, site and
// date. A game that starts with Black to move is numbered from its start
// move number, its first move written as Black's.
void GameNotationText(GameRecord* game, std::string& out, bool tabbed, bool pgnLike,
                      int commentSet);
// The size of that text with its closing zero.
std::size_t GameTextSize(GameRecord* game, int commentSet, bool tabbed = false,
                         bool pgnLike = false);

// --- parts of the text ---

// "[Label "value"]" lines: every tag that is not empty (tabbed and columns).
void GameTextTags(GameRecord* game, std::string& out);
// The seven tags always, then an empty line (PGN-like); titles the game first.
void GameTextPgnTags(GameRecord* game, std::string& out);
// The start comment of the set, wrapped at 75 columns, when there is one.
void GameTextStartComment(GameRecord* game, std::string& out, GameTextLayout layout,
                          int commentSet);
// One move's comment after a White (odd) or Black (even) move, wrapped at 40
// columns, ended by CR LF.
void GameTextMoveComment(std::string& out, const std::string& comment, GameTextLayout layout,
                         bool afterWhiteMove);

}  // namespace qv
