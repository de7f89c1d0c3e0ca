// The tutorial of a mini-game: a file of stages, each of which puts pieces or
// fruit on the board, shows a text in the tutorial window, marks squares,
// draws arrows, may name the one move the player is to make and may put a
// line on the status line. The file is read by a reader the windows layer
// installs (the core has no XML); what a stage does to the board view and the
// tutorial window goes through MiniGameTutorialHooks, so the rules and their
// tests run without windows. A game keeps its record and steps it; the
// record shares the read level with its copies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chess/board.h"
#include "platform/hook_slots.h"

namespace qv {

// The tutorial files by game type: 7 Vezu De Zavor, 8 Vazoredid Iraza,
// 9 Ravezudira, 10 Ruzir Idazodudi.
inline constexpr int kFirstTutorialGame = 7;
inline constexpr int kLastTutorialGame = 10;
inline constexpr int kTutorialArrowColour = 6;
inline constexpr int kTutorialVoiceSlot = 9999;
inline constexpr const char* kTutorialArrowVoice = "{D:1000}{R}";
inline constexpr int kTextInvalidTutorial = 60030;
inline constexpr int kTextNextButton = 48403;

// One element of a stage, as read; squares are checked by the reader (an
// element whose square lies off the board is dropped).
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
struct TutorialLevel {
  int number = 0;
  std::vector<TutorialStage> stages;
};

// Result of reading a tutorial file.
enum class TutorialReadResult { kOk, kCannotOpen, kMalformed };

// The board byte and mark a piece type puts on its square: figure false means
// the byte is shown as fruit (mark A). Unknown types place nothing (false).
struct TutorialPieceKind {
  std::uint8_t code = 0;
  bool figure = true;
  int markA = 0;
};
bool TutorialPieceOf(const std::string& type, TutorialPieceKind& out);

// The board view and the windows as a stage uses them.
struct MiniGameTutorialHooks {
  // Reads the file: the level on kOk, the reader's words on kMalformed.
  std::function<TutorialReadResult(const std::string& path, TutorialLevel& level,
                                   std::string& error)>
      readLevel;
  std::function<void(const std::string& text)> showMessage;
  // Whether the current room has a board view; without one only the board,
  // the text and the status line change.
  std::function<bool()> hasBoardView;
  std::function<void(int piece, int square)> setPiece;
  std::function<void(int square, int value)> setMarkA;
  std::function<void(int square, int value)> setMarkB;
  std::function<void(int square, std::uint32_t mask)> setHighlight;
  std::function<void(int from, int to, int colour, bool knightJump)> addArrow;
  std::function<void(int square, bool on)> tintPieceRed;
  std::function<void(int square, bool on)> tintPieceByKind;
  std::function<void(const std::string& script, int slot)> playVoice;
  // The tutorial window: its text, whether "Next" blinks, the status line.
  std::function<void(const std::string& text)> showStageText;
  std::function<void(bool blink)> setNextBlinking;
  std::function<void(const std::string& text)> showStatusText;
};
MiniGameTutorialHooks& TheMiniGameTutorialHooks();
void VisitSlots(const MiniGameTutorialHooks& table, const SlotVisit& visit);

// The tutorial record a game keeps.
struct MiniGameTutorial {
  std::string Path;
  int Stage = -1;
  int Number = 0;
  std::shared_ptr<const TutorialLevel> LevelNode;
  int GameType = 0;
  bool BlinkNext = false;
  std::uint8_t HintSquare = 255;
  std::uint8_t HighlightSquare = 255;
  int HintAction = 0;

  int StageCount() const;
  // Applies the current stage (stage -1 shows stage 0); nothing past the last.
  void ApplyMiniGameStage(Board88& board);
  void NextStage(Board88& board);
  void PreviousStage(Board88& board);
  // The player's move reached the hinted square (or the stage names none);
  // false without a game board.
  bool StageDone(const Board88* gameBoard) const;
};

// The path of tutorial number (1..3) of a game type under a program folder.
std::string MiniGameTutorialPath(const std::string& programFolder, int number, int type);

// Reads the tutorial through the installed reader. A file that cannot be read,
// is not a tutorial or names another number shows "Invalid tutorial file.";
// only a file that was read keeps its stages (a wrong number still plays).
MiniGameTutorial LoadMiniGameTutorial(int number, int type);

}  // namespace qv
