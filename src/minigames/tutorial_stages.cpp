#include "minigames/tutorial_stages.h"

#include "app/app_state.h"
#include "app/text_table.h"
#include "game/game_services.h"
#include "minigames/mini_game.h"
#include "minigames/mini_game_board.h"
#include "minigames/mini_game_services.h"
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

constexpr int kMaskHighlight = 16;
constexpr int kMaskHighlight1 = 2;
constexpr int kMaskHint = 1024;
constexpr int kMarkCrater = 2;
constexpr int kMarkMine = 3;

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

int StageSquare(int col, int row) {
  return row * 16 + col;
}

void ShowInvalid() {
  if (const auto& show = Services().ShowMessageBox) show(LoadText(kTextInvalidTutorial), 0);
}

// The "show" elements of a stage in order; the last one decides whether
// "Next" blinks.
void ApplyShows(MiniGameTutorial& tutorial, const TutorialStage& stage, const Board88& board,
                MiniGameBoard& view) {
  const MiniGameTutorialHooks& hooks = TheMiniGameTutorialHooks();
  int highlights = 0;
  int hints = 0;
  for (const TutorialShow& show : stage.shows) {
    const int square = StageSquare(show.col, show.row);
    if (show.type == "highlight") {
      view.Highlight(square, kMaskHighlight);
      tutorial.HighlightSquare = ++highlights == 1 ? static_cast<std::uint8_t>(square) : 255;
    } else if (show.type == "highlight1") {
      view.Highlight(square, kMaskHighlight1);
    } else if (show.type == "hint") {
      view.Highlight(square, kMaskHint);
      if (++hints <= 2) {
        tutorial.HintSquare = static_cast<std::uint8_t>(square);
        tutorial.HintAction = show.action;
      } else {
        tutorial.HintSquare = 255;
      }
    } else if (show.type == "crater") {
      view.SetMarkB(square, kMarkCrater);
    } else if (show.type == "mine") {
      view.SetMarkB(square, kMarkMine);
    } else if (show.type == "arrow") {
      // An arrow without its second square has nowhere to point.
      if (show.tcol >= 0 && show.trow >= 0) {
        const int piece = board[square];
        const bool knight = piece != 0 && KindOf(piece) == kKnight;
        view.AddArrow(square, StageSquare(show.tcol, show.trow), kTutorialArrowColour, knight);
        if (hooks.playVoice) hooks.playVoice(kTutorialArrowVoice, kTutorialVoiceSlot);
      }
    } else if (show.type == "redglow") {
      view.TintPieceRed(square, true);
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
  QV_VISIT_SLOT(visit, table, readDocument);
  QV_VISIT_SLOT(visit, table, setNextBlinking);
  QV_VISIT_SLOT(visit, table, playVoice);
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
  const auto& read = TheMiniGameTutorialHooks().readDocument;
  auto document = std::make_shared<TutorialDocument>();
  std::string error;
  const TutorialReadResult result =
      read ? read(tutorial.Path, *document, error) : TutorialReadResult::kCannotOpen;
  if (result != TutorialReadResult::kOk) {
    // The game goes on without its tutorial.
    ShowInvalid();
    return tutorial;
  }
  if (document->number != number) ShowInvalid();
  tutorial.LevelNode = std::move(document);
  return tutorial;
}

int TutorialStageCount(const MiniGameTutorial& tutorial) {
  return tutorial.LevelNode ? static_cast<int>(tutorial.LevelNode->stages.size()) : 0;
}

void ApplyMiniGameStage(MiniGameTutorial& tutorial, Board88& board) {
  const int index = tutorial.Stage < 0 ? 0 : tutorial.Stage;
  if (index >= TutorialStageCount(tutorial)) return;
  const TutorialStage& stage = tutorial.LevelNode->stages[static_cast<std::size_t>(index)];
  MiniGameRoomServices& room = TheMiniGameRoomServices();
  MiniGameBoard* view = room.BoardView ? room.BoardView() : nullptr;
  if (room.SetTutorialText) room.SetTutorialText(stage.text);
  for (const TutorialPiece& piece : stage.pieces) {
    TutorialPieceKind kind;
    if (!TutorialPieceOf(piece.type, kind)) continue;
    const int square = StageSquare(piece.col, piece.row);
    board[square] = kind.code;
    if (view == nullptr) continue;
    if (kind.figure)
      view->SetPiece(square, kind.code);
    else
      view->SetMarkA(square, kind.markA);
  }
  if (stage.hasHints) {
    tutorial.HintSquare = 255;
    if (view != nullptr) ApplyShows(tutorial, stage, board, *view);
  }
  if (stage.hasStatus) {
    if (const auto& status = Services().ShowStatusText) status(0, stage.status);
  }
  // Ruzir Idazodudi tells its kinds apart by colour.
  if (tutorial.GameType == kMiniGameChainReactions && view != nullptr) {
    for (int square = 0; square < 128; ++square)
      if ((square & 0x88) == 0 && board[square] != 0 && ColourOf(board[square]) == kWhite)
        view->TintPieceByKind(square, true);
  }
  if (view != nullptr) view->Refresh();
}

void NextStage(MiniGameTutorial& tutorial, Board88& board) {
  ++tutorial.Stage;
  ApplyMiniGameStage(tutorial, board);
}

void PreviousStage(MiniGameTutorial& tutorial, Board88& board) {
  if (--tutorial.Stage < 0) tutorial.Stage = 0;
  ApplyMiniGameStage(tutorial, board);
}

bool StageDone(const MiniGameTutorial& tutorial, const Board88* gameBoard) {
  if (gameBoard == nullptr) return false;
  return tutorial.HintSquare == 255 || (*gameBoard)[tutorial.HintSquare] != 0;
}

}  // namespace qv
