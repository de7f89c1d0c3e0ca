// A game's cursor and move lists: the operations that move the tree cursor
// and the board together, add and remove moves, choose among alternatives,
// copy the main line, write move texts, read typed and engine move texts and
// convert moves to and from the engines' coordinate moves. None of them
// touches clocks, engines or windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/move_text.h"
#include "game/engine_connection.h"
#include "game/game_record.h"

namespace qv {

// --- adding and removing moves ---

// Each makes the move on `board`, stores the new position's key in the move's
// positionHash and flips `sideToMove`. The move's comment ids, when given,
// name texts of `comments` (null: the move comes without comments).
MoveRecord* AddMove(GameRecord* game, const MoveRecord* move,
                    const CommentStore* comments = nullptr);
bool AddMoveAsVariation(GameRecord* game, const MoveRecord* move,
                        const CommentStore* comments = nullptr);
bool ReplaceMoveInTree(GameRecord* game, const MoveRecord* move,
                       const CommentStore* comments = nullptr);
// 1, or 0 without a current move.
int UndoAndDeleteMove(GameRecord* game);
// Replaces the tree by an empty one and the board by the start board.
int ClearGameMoves(GameRecord* game);

// --- moving the cursor ---

MoveRecord* StepForward(GameRecord* game);
MoveRecord* StepBack(GameRecord* game, bool keepComment);
bool GoToPly(GameRecord* game, int ply);
MoveRecord* SeekPly(GameRecord* game, int ply);

// --- alternatives ---

int CurrentMoveAlternatives(GameRecord* game);
MoveRecord* AlternativeMoveAt(GameRecord* game, int i);
int SelectAlternative(GameRecord* game, int i);
MoveRecord* SwitchToAlternative(GameRecord* game, int i);
int RotateToNextAlternative(GameRecord* game);
MoveRecord* SwitchVariation(GameRecord* game);

// --- questions ---

MoveRecord* CurrentMove(GameRecord* game);
MoveRecord* NextTreeMove(GameRecord* game);
MoveRecord* MoveAt(GameRecord* game, int ply);
int MoveCount(GameRecord* game);
int CurrentPly(GameRecord* game);
// The game holds moves that were played or deleted since it was last saved.
bool HasUnsavedMoves(GameRecord* game);
const char* CurrentMoveRemark(GameRecord* game);

// --- move lists ---

// The main line, comment ids cleared, walked node by node under the tree's
// lock without moving the cursor (worker threads copy it too). count and ply
// get the main line's length and the cursor ply. False (nothing copied) when
// the line is longer than max.
bool CopyMoveList(GameRecord* game, MoveRecord* array, int max, int& count, int& ply);
// The whole main line, however long, comment ids cleared; the same walk.
std::vector<MoveRecord> CopyMainLine(GameRecord* game, int* ply = nullptr);

// A main-line copy that owns its comment texts.
struct MoveListCopy {
  std::vector<MoveRecord> moves;
  CommentStore comments;
};
std::unique_ptr<MoveListCopy> DuplicateMoveList(GameRecord* game, int& count);
void FreeMoveList(std::unique_ptr<MoveListCopy>& list);
// Merges the moves (played from the start position) into the tree and puts the
// cursor back on its ply.
void MergeMoves(GameRecord* game, const MoveRecord* moves, int count,
                const CommentStore* comments = nullptr);

// --- texts ---

// The text of the main-line move of ply in style; in the game's own style it
// is the move's cached text (written on first use). Empty when there is no
// such move.
std::string MoveTextAt(GameRecord* game, int ply, int style);
// Stores the annotator's opening commentary of the current position (games
// from the standard start only) as comment 4 of the current move, or of the
// start position at ply 0: 1 when one was stored.
int CommentOpening(GameRecord* game);

// --- move entry ---

bool MoveByClickedSquare(MoveRecord& out, GameRecord* game, int square);
// One keystroke of keyboard move entry on the text typed so far, in the
// notation style of the settings: 1 with the move when exactly one move
// matches and the key is Enter or the text is complete, else 0.
int TypedMoveKey(GameRecord* game, int key, std::string& text, QuickEntryResult& state,
                 MoveRecord& out);
// A move text typed or sent by an engine, matched against the side's legal
// moves: long algebraic with or without hyphen, then algebraic, then
// algebraic with less detail. Capture, check and mate signs, '=', brackets and
// a trailing "ep" are ignored.
bool LegalMoveFromText(MoveRecord& out, const std::string& text, const Board88& board, int side);
// Words of text played one after another from board; stops at the first word
// that is no legal move (with clearOnError nothing is kept then). At most
// limit moves.
std::vector<MoveRecord> ParseMoveList(const std::string& text, const Board88& board, int side,
                                      int limit, bool clearOnError);

// --- engine helpers ---

void MoveToCoord(CoordMove& coord, const MoveRecord& move);
void CoordToMove(MoveRecord& move, const CoordMove& coord);
int EngineSanToCoord(CoordMove& coord, const std::string& text, bool isWhite);
// "post" or "nopost" to an imported engine: 0, or -1 for a null slot or the
// program's own engine.
int SetEnginePost(EngineSlot* slot, bool on);
// The engine monitor window's slot of a side code (0 White 38, 1 Black 37,
// 2 mentor 39), -1 for other codes.
int MonitorWindowId(int sideCode);
// The current system time in whole minutes since 1970, the base of the
// engine handshake number.
std::uint32_t EngineHandshakeMinutes();

}  // namespace qv
