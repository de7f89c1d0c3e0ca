#include "minigames/mini_game_tutorial.h"

#include "app/app_state.h"
#include "app/text_table.h"
#include "platform/native_path.h"

namespace qv {
namespace {

// The piece types a stage may place: fruit are kept as Black codes on the
// board and drawn as their mark A symbol.
struct PieceTypeRow {
  const char* name;
  TutorialPieceKind kind;
};
constexpr PieceTypeRow kPieceTypes[] = {
    {"QUEEN", {0x11, true, 0}},         {"ROOK", {0x12, true, 0}},
    {"BISHOP", {0x13, true, 0}},        {"KNIGHT", {0x14, true, 0}},
    {"PAWN", {0x15, true, 0}},          {"XBLACK|PAWN", {0x25, true, 0}},
    {"XBLACK|KNIGHT", {0x24, true, 0}}, {"APPLE", {0x25, false, 2}},
    {"BANANA", {0x21, false, 3}},       {"ORANGE", {0x23, false, 4}},
    {"LEMON", {0x24, false, 5}},        {"GRAPES", {0x22, false, 6}},
};

constexpr std::uint32_t kMaskHighlight = 16;
constexpr std::uint32_t kMaskHighlight1 = 2;
constexpr std::uint32_t kMaskHint = 1024;
constexpr int kMarkCrater = 2;
constexpr int kMarkMine = 3;
constexpr int kKnightKind = 4;

const char* TypeFolder(int type) {
  switch (type) {
    case 7:
      return "DATA\\Minigames\\tutorials\\fmf";
    case 8:
      return "DATA\\Minigames\\tutorials\\mfc";
    case 9:
      return "DATA\\Minigames\\tutorials\\pfc";
    case 10:
      return "DATA\\Minigames\\tutorials\\cr";
    default:
      return nullptr;
  }
}

int SquareOf(int col, int row) {
  return row * 16 + col;
}

void ShowInvalid() {
  if (const auto& show = TheMiniGameTutorialHooks().showMessage) show(LoadText(kTextInvalidTutorial));
}

// The "show" elements of a stage in order; the last one decides whether
// "Next" blinks.
void ApplyShows(MiniGameTutorial& tutorial, const TutorialStage& stage, const Board88& board) {
  const MiniGameTutorialHooks& hooks = TheMiniGameTutorialHooks();
  int highlights = 0;
  int hints = 0;
  for (const TutorialShow& show : stage.shows) {
    const int square = SquareOf(show.col, show.row);
    if (show.type == "highlight") {
      if (hooks.setHighlight) hooks.setHighlight(square, kMaskHighlight);
      tutorial.HighlightSquare = ++highlights == 1 ? static_cast<std::uint8_t>(square) : 255;
    } else if (show.type == "highlight1") {
      if (hooks.setHighlight) hooks.setHighlight(square, kMaskHighlight1);
    } else if (show.type == "hint") {
      if (hooks.setHighlight) hooks.setHighlight(square, kMaskHint);
      ++hints;
      if (hints <= 2) {
        tutorial.HintSquare = static_cast<std::uint8_t>(square);
        tutorial.HintAction = show.action;
      } else {
        tutorial.HintSquare = 255;
      }
    } else if (show.type == "crater") {
      if (hooks.setMarkB) hooks.setMarkB(square, kMarkCrater);
    } else if (show.type == "mine") {
      if (hooks.setMarkB) hooks.setMarkB(square, kMarkMine);
    } else if (show.type == "arrow") {
      // An arrow needs its second square; the reader keeps only good ones.
      if (show.tcol >= 0 && show.trow >= 0) {
        const int piece = board[square];
        const bool knight = piece != 0 && (piece & 7) == kKnightKind;
        if (hooks.addArrow)
          hooks.addArrow(square, SquareOf(show.tcol, show.trow), kTutorialArrowColour, knight);
        if (hooks.playVoice) hooks.playVoice(kTutorialArrowVoice, kTutorialVoiceSlot);
      }
    } else if (show.type == "redglow") {
      if (hooks.tintPieceRed) hooks.tintPieceRed(square, true);
    }
    tutorial.BlinkNext = show.type == "highlightbutton";
    if (hooks.setNextBlinking) hooks.setNextBlinking(tutorial.BlinkNext);
  }
}

}  // namespace

MiniGameTutorialHooks& TheMiniGameTutorialHooks() {
  static MiniGameTutorialHooks hooks;
  return hooks;
}

void VisitSlots(const MiniGameTutorialHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, readLevel);
  QV_VISIT_SLOT(visit, table, showMessage);
  QV_VISIT_SLOT(visit, table, hasBoardView);
  QV_VISIT_SLOT(visit, table, setPiece);
  QV_VISIT_SLOT(visit, table, setMarkA);
  QV_VISIT_SLOT(visit, table, setMarkB);
  QV_VISIT_SLOT(visit, table, setHighlight);
  QV_VISIT_SLOT(visit, table, addArrow);
  QV_VISIT_SLOT(visit, table, tintPieceRed);
  QV_VISIT_SLOT(visit, table, tintPieceByKind);
  QV_VISIT_SLOT(visit, table, playVoice);
  QV_VISIT_SLOT(visit, table, showStageText);
  QV_VISIT_SLOT(visit, table, setNextBlinking);
  QV_VISIT_SLOT(visit, table, showStatusText);
}

bool TutorialPieceOf(const std::string& type, TutorialPieceKind& out) {
  for (const PieceTypeRow& row : kPieceTypes)
    if (type == row.name) {
      out = row.kind;
      return true;
    }
  return false;
}

std::string MiniGameTutorialPath(const std::string& programFolder, int number, int type) {
  const char* folder = TypeFolder(type);
  if (folder == nullptr) return programFolder;
  std::string relative = folder;
  if (number >= 1 && number <= 3) relative += "0" + std::to_string(number) + ".xml";
  return ResolveDataPath(programFolder, relative);
}

MiniGameTutorial LoadMiniGameTutorial(int number, int type) {
  MiniGameTutorial tutorial;
  tutorial.Number = number;
  tutorial.GameType = type;
  tutorial.Path = MiniGameTutorialPath(ProgramFolder(), number, type);
  const auto& read = TheMiniGameTutorialHooks().readLevel;
  auto level = std::make_shared<TutorialLevel>();
  std::string error;
  const TutorialReadResult result =
      read ? read(tutorial.Path, *level, error) : TutorialReadResult::kCannotOpen;
  if (result != TutorialReadResult::kOk) {
    // The game goes on without its tutorial.
    ShowInvalid();
    return tutorial;
  }
  if (level->number != number) ShowInvalid();
  tutorial.LevelNode = std::move(level);
  return tutorial;
}

int MiniGameTutorial::StageCount() const {
  return LevelNode ? static_cast<int>(LevelNode->stages.size()) : 0;
}

void MiniGameTutorial::ApplyMiniGameStage(Board88& board) {
  const int index = Stage < 0 ? 0 : Stage;
  if (index >= StageCount()) return;
  const TutorialStage& stage = LevelNode->stages[static_cast<std::size_t>(index)];
  const MiniGameTutorialHooks& hooks = TheMiniGameTutorialHooks();
  const bool view = hooks.hasBoardView && hooks.hasBoardView();
  if (hooks.showStageText) hooks.showStageText(stage.text);
  for (const TutorialPiece& piece : stage.pieces) {
    TutorialPieceKind kind;
    if (!TutorialPieceOf(piece.type, kind)) continue;
    const int square = SquareOf(piece.col, piece.row);
    board[square] = kind.code;
    if (!view) continue;
    if (kind.figure) {
      if (hooks.setPiece) hooks.setPiece(kind.code, square);
    } else if (hooks.setMarkA) {
      hooks.setMarkA(square, kind.markA);
    }
  }
  if (stage.hasHints) {
    HintSquare = 255;
    if (view) ApplyShows(*this, stage, board);
  }
  if (stage.hasStatus && hooks.showStatusText) hooks.showStatusText(stage.status);
  if (GameType == 10 && view && hooks.tintPieceByKind) {
    for (int square = 0; square < 128; ++square)
      if ((square & 0x88) == 0 && board[square] != 0) hooks.tintPieceByKind(square, true);
  }
}

void MiniGameTutorial::NextStage(Board88& board) {
  ++Stage;
  ApplyMiniGameStage(board);
}

void MiniGameTutorial::PreviousStage(Board88& board) {
  if (--Stage < 0) Stage = 0;
  ApplyMiniGameStage(board);
}

bool MiniGameTutorial::StageDone(const Board88* gameBoard) const {
  if (gameBoard == nullptr) return false;
  return HintSquare == 255 || (*gameBoard)[HintSquare] != 0;
}

}  // namespace qv
