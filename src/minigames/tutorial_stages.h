// The stages of a mini-game tutorial and how they are played. A tutorial is a
// file of stages; each stage puts pieces or fruit on the board, shows a text
// in the tutorial window, marks squares, draws arrows, may name the one move
// the player is to make and may put a line on the status line. The file is
// read by a reader the windows layer installs (the core has no XML); the
// stage's board changes go to the room's board view (MiniGameBoard), the
// window's through MiniGameTutorialHooks, so the rules and their tests run
// without windows. The record (MiniGameTutorial) shares the read document with
// its copies.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chess/board.h"
#include "minigames/mini_game_tutorial.h"
#include "platform/hook_slots.h"

namespace qv {

inline constexpr int kTutorialArrowColour = 6;
inline constexpr int kTutorialVoiceSlot = 9999;
inline constexpr const char* kTutorialArrowVoice = "{D:1000}{R}";
inline constexpr int kTextInvalidTutorial = 60030;
inline constexpr int kTextNextButton = 48403;

// One element of a stage, as read; the reader drops an element whose square
// lies off the board or that lacks its type or square.
struct TutorialPiece {
  std::string type;
  int col = 0;
  int row = 0;
};
struct TutorialShow {
  std::string type;
  int col = 0;
  int row = 0;
  int tcol = -1;  // -1: not given
  int trow = -1;
  int action = 0;
};
struct TutorialStage {
  std::string text;
  std::vector<TutorialPiece> pieces;
  bool hasHints = false;
  std::vector<TutorialShow> shows;
  bool hasStatus = false;
  std::string status;
};

}  // namespace qv

// The read file: its number and its stages in order.
struct qv::TutorialDocument {
  int number = 0;
  std::vector<TutorialStage> stages;
};

namespace qv {

enum class TutorialReadResult { kOk, kCannotOpen, kMalformed };

// The board byte a piece type puts on its square; figure false means the byte
// is shown as fruit (mark A) instead of a figure.
struct TutorialPieceKind {
  std::uint8_t code = 0;
  bool figure = true;
  int markA = 0;
};
// False for a type that places nothing.
bool TutorialPieceOf(const std::string& type, TutorialPieceKind& out);

// What a tutorial asks of the windows layer.
struct MiniGameTutorialHooks {
  // Reads the file: the document on kOk, the reader's words on kMalformed.
  std::function<TutorialReadResult(const std::string& path, TutorialDocument& document,
                                   std::string& error)>
      readDocument;
  // The tutorial window's "Next" blinks (or stops blinking).
  std::function<void(bool blink)> setNextBlinking;
  std::function<void(const std::string& script, int slot)> playVoice;
};
MiniGameTutorialHooks& TheMiniGameTutorialHooks();
void VisitSlots(const MiniGameTutorialHooks& table, const SlotVisit& visit);

// The path of tutorial number (1..3) of a game type (7..10) under a program
// folder; another number adds no file name, another type gives the folder.
std::string MiniGameTutorialPath(const std::string& programFolder, int number, int type);

// Reads the tutorial through the installed reader. A file that cannot be read
// or is no tutorial shows "Invalid tutorial file." and gives a record without
// stages, so that the game goes on without its tutorial; a file of another
// number shows the same message and keeps its stages.
MiniGameTutorial LoadMiniGameTutorial(int number, int type);

int TutorialStageCount(const MiniGameTutorial& tutorial);
// Applies the current stage (stage -1 shows stage 0); nothing past the last.
void ApplyMiniGameStage(MiniGameTutorial& tutorial, Board88& board);
void NextStage(MiniGameTutorial& tutorial, Board88& board);
void PreviousStage(MiniGameTutorial& tutorial, Board88& board);
// The player's move reached the hinted square (or the stage names none);
// false without a game board.
bool StageDone(const MiniGameTutorial& tutorial, const Board88* gameBoard);

}  // namespace qv
