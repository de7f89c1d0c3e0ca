// A mini-game tutorial file as the room reads it from the program's data
// folder (a user may replace it): the stages the reader keeps, then every
// stage played on a game board and a board view, as "Next" plays them.
#include <memory>
#include <string>

#include "chess/board.h"
#include "fuzz_entry.h"
#include "minigames/mini_game_board.h"
#include "minigames/mini_game_services.h"
#include "minigames/tutorial_stages.h"
#include "minigames/ui/tutorial_reader.h"

namespace {

bool OnTheBoard(int value) {
  return value >= 0 && value <= 7;
}

bool Square88(int square) {
  return square >= 0 && square < 128 && (square & 0x88) == 0;
}

// A board view that only checks the squares it is given.
class CheckingView : public qv::MiniGameBoard {
 public:
  void SetMarkA(int square, int) override { FuzzCheck(Square88(square)); }
  void SetMarkB(int square, int) override { FuzzCheck(Square88(square)); }
  void SetMarkC(int square, int) override { FuzzCheck(Square88(square)); }
  void SetSquareLabel(int square, const std::string&) override { FuzzCheck(Square88(square)); }
  void ClearSquareLabels() override {}
  void AddArrow(int from, int to, int, bool) override {
    FuzzCheck(Square88(from));
    FuzzCheck(Square88(to));
  }
  void ClearArrows() override {}
  void Highlight(int square, int) override { FuzzCheck(Square88(square)); }
  void ClearHighlights() override {}
  void TransferPiece(int from, int to) override {
    FuzzCheck(Square88(from));
    FuzzCheck(Square88(to));
  }
  void SetPiece(int square, int) override { FuzzCheck(Square88(square)); }
  void RemovePiece(int square) override { FuzzCheck(Square88(square)); }
  void MovePieceAnimated(int from, int to) override {
    FuzzCheck(Square88(from));
    FuzzCheck(Square88(to));
  }
  int PieceShown(int square) const override {
    FuzzCheck(Square88(square));
    return 0;
  }
  void SetPosition(const qv::Board88&) override {}
  void Refresh() override {}
  void TintPieceRed(int square, bool) override { FuzzCheck(Square88(square)); }
  void TintPieceByKind(int square, bool) override { FuzzCheck(Square88(square)); }
};

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  auto document = std::make_shared<qv::TutorialDocument>();
  std::string error;
  const qv::TutorialReadResult result =
      qv::ParseTutorialLevel(std::string(FuzzText(data, size)), *document, error);
  if (result != qv::TutorialReadResult::kOk) {
    // A malformed file keeps nothing and says where the reader stopped.
    FuzzCheck(result == qv::TutorialReadResult::kMalformed);
    FuzzCheck(document->stages.empty());
    FuzzCheck(error.find(" At line ") != std::string::npos);
    return 0;
  }
  // Every element kept names squares on the board.
  for (const qv::TutorialStage& stage : document->stages) {
    for (const qv::TutorialPiece& piece : stage.pieces)
      FuzzCheck(OnTheBoard(piece.col) && OnTheBoard(piece.row));
    for (const qv::TutorialShow& show : stage.shows) {
      FuzzCheck(OnTheBoard(show.col) && OnTheBoard(show.row));
      FuzzCheck(show.tcol == -1 || OnTheBoard(show.tcol));
      FuzzCheck(show.trow == -1 || OnTheBoard(show.trow));
    }
  }

  // The stages played one after the other, as a fruit tutorial and as a
  // chains tutorial (which also tints the pieces).
  static CheckingView view;
  qv::TheMiniGameRoomServices().BoardView = []() -> qv::MiniGameBoard* { return &view; };
  for (int type : {7, 10}) {
    qv::MiniGameTutorial tutorial;
    tutorial.GameType = type;
    tutorial.LevelNode = document;
    qv::Board88 board{};
    const int stages = qv::TutorialStageCount(tutorial);
    for (int i = 0; i <= stages; ++i) {
      qv::NextStage(tutorial, board);
      FuzzCheck(tutorial.HintSquare == 255 || Square88(tutorial.HintSquare));
      FuzzCheck(tutorial.HighlightSquare == 255 || Square88(tutorial.HighlightSquare));
      (void)qv::StageDone(tutorial, &board);
    }
    for (int square = 0; square < 128; ++square)
      FuzzCheck(board[square] == 0 || Square88(square));
  }
  return 0;
}
