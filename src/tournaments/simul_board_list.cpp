#include "tournaments/simul_board_list.h"

#include "app/text_table.h"
#include "game/game_record.h"
#include "game/game_result.h"

namespace qv {

namespace {

constexpr int kTextWin = 59587;
constexpr int kTextLoss = 59588;
constexpr int kTextDraw = 59589;
constexpr int kTextOnGoing = 59590;
constexpr int kTextWhiteWins = 59592;
constexpr int kTextBlackWins = 59593;
constexpr int kTextHalves = 59594;

bool ValidCursor(int cursor) {
  return cursor >= 0 && cursor < kSimulCursorCount;
}

// A board without a game (taken away when the simul ended) counts as finished.
bool Finished(const SimulBoard* board) {
  return board->game == nullptr || board->game->result != 0;
}

}  // namespace

SimulBoardList* SimulListInit(SimulBoardList* list) {
  if (list == nullptr) return nullptr;
  list->count = 0;
  list->head = nullptr;
  list->cursors.fill(nullptr);
  return list;
}

void SimulListAdd(SimulBoardList* list, GameRecord* game, std::uint32_t userSide,
                  std::uint16_t boardId) {
  if (list == nullptr) return;
  auto* board = new SimulBoard;
  board->game = game;
  board->userSide = userSide;
  board->boardId = boardId;
  if (list->head == nullptr) {
    board->next = board;
    board->previous = board;
    board->current = 1;
    list->head = board;
    list->cursors.fill(board);
  } else {
    SimulBoard* last = list->head->previous;
    board->previous = last;
    board->next = list->head;
    last->next = board;
    list->head->previous = board;
  }
  ++list->count;
}

void SimulListFree(SimulBoardList* list) {
  if (list == nullptr || list->head == nullptr) return;
  SimulBoard* board = list->head->next;
  while (board != list->head) {
    SimulBoard* next = board->next;
    DestroyGame(board->game);
    delete board;
    board = next;
  }
  DestroyGame(list->head->game);
  delete list->head;
  // Nothing may point into the freed nodes afterwards.
  SimulListInit(list);
}

void SimulListDelete(SimulBoardList* list, int flags) {
  SimulListFree(list);
  if ((flags & kSimulDeleteHeader) != 0) delete list;
}

SimulBoard* SimulListCursor(const SimulBoardList* list, int cursor) {
  if (list == nullptr || !ValidCursor(cursor)) return nullptr;
  return list->cursors[static_cast<std::size_t>(cursor)];
}

SimulBoard* SimulListFindById(const SimulBoardList* list, std::uint32_t id) {
  if (list == nullptr || list->head == nullptr) return nullptr;
  const auto wanted = static_cast<std::uint16_t>(id & 0xFFFF);
  SimulBoard* board = list->head;
  do {
    if (board->boardId == wanted) return board;
    board = board->next;
  } while (board != list->head);
  return nullptr;
}

SimulBoard* SimulListFindByGame(const SimulBoardList* list, const GameRecord* game) {
  if (list == nullptr || list->head == nullptr || game == nullptr) return nullptr;
  SimulBoard* board = list->head;
  do {
    if (board->game == game) return board;
    board = board->next;
  } while (board != list->head);
  return nullptr;
}

void SimulListSetCurrent(SimulBoardList* list, std::uint32_t id) {
  SimulListForEach(list, [id](SimulBoard& board) { board.current = board.boardId == id ? 1 : 0; });
}

SimulBoard* SimulListCurrent(const SimulBoardList* list) {
  if (list == nullptr || list->head == nullptr) return nullptr;
  SimulBoard* board = list->head;
  do {
    if (board->current != 0) return board;
    board = board->next;
  } while (board != list->head);
  return nullptr;
}

SimulBoard* SimulListNext(SimulBoardList* list, int cursor) {
  if (list == nullptr || list->head == nullptr || !ValidCursor(cursor)) return nullptr;
  SimulBoard*& at = list->cursors[static_cast<std::size_t>(cursor)];
  at = at->next;
  return at;
}

SimulBoard* SimulListPrev(SimulBoardList* list, int cursor) {
  if (list == nullptr || list->head == nullptr || !ValidCursor(cursor)) return nullptr;
  SimulBoard*& at = list->cursors[static_cast<std::size_t>(cursor)];
  at = at->previous;
  return at;
}

SimulBoard* SimulListNextUnfinished(SimulBoardList* list, int cursor) {
  if (list == nullptr || list->head == nullptr || !ValidCursor(cursor)) return nullptr;
  SimulBoard*& at = list->cursors[static_cast<std::size_t>(cursor)];
  SimulBoard* const start = at;
  at = start->next;
  while (Finished(at) && at != start)
    at = at->next;
  return Finished(at) ? nullptr : at;
}

void SimulListSeek(SimulBoardList* list, int steps, int cursor) {
  if (list == nullptr || list->head == nullptr || !ValidCursor(cursor)) return;
  SimulBoard* board = list->head;
  // A whole turn of the ring changes nothing, so long walks are cut short.
  const int turns = (steps < 0 ? -(steps % list->count) : steps % list->count);
  for (int i = 0; i < turns; ++i)
    board = steps > 0 ? board->next : board->previous;
  list->cursors[static_cast<std::size_t>(cursor)] = board;
}

void SimulListSeekNode(SimulBoardList* list, const SimulBoard* board, int cursor) {
  if (list == nullptr || list->head == nullptr || !ValidCursor(cursor)) return;
  SimulBoard* found = list->head;
  SimulBoard* at = list->head;
  do {
    if (at == board) {
      found = at;
      break;
    }
    at = at->next;
  } while (at != list->head);
  list->cursors[static_cast<std::size_t>(cursor)] = found;
}

void SimulListForEach(const SimulBoardList* list,
                      const std::function<void(SimulBoard&)>& callback) {
  if (list == nullptr || list->head == nullptr || !callback) return;
  SimulBoard* board = list->head->next;
  callback(*list->head);
  while (board != list->head) {
    SimulBoard* next = board->next;
    callback(*board);
    board = next;
  }
}

int SimulWinner(int result) {
  switch (result) {
    case kBlackCheckmated:
    case kBlackResigned:
    case kBlackLostOnTime:
      return 1;
    case kWhiteCheckmated:
    case kWhiteResigned:
    case kWhiteLostOnTime:
    case kWhiteDisconnected:
      return -1;
    default:
      return 0;
  }
}

std::string SimulResultText(const GameRecord* game, std::uint32_t userSide) {
  const int result = game != nullptr ? game->result : 0;
  if (result == 0) return LoadText(kTextOnGoing);
  const int winner = SimulWinner(result);
  if (winner == 0) return LoadText(kTextDraw);
  const int user = userSide == 1 ? 1 : -1;
  return LoadText(winner == user ? kTextWin : kTextLoss);
}

std::string SimulScoreText(const GameRecord* game) {
  const int result = game != nullptr ? game->result : 0;
  if (result == 0) return LoadText(kTextOnGoing);
  // The same winner as the result text: a disconnected White loses here too.
  const int winner = SimulWinner(result);
  return LoadText(winner > 0 ? kTextWhiteWins : winner < 0 ? kTextBlackWins : kTextHalves);
}

void CountSimulResults(const SimulBoard& board, SimulCounts& counts) {
  if (board.game == nullptr || board.game->result == 0) return;
  const int winner = SimulWinner(board.game->result);
  const int user = board.userSide == 1 ? 1 : -1;
  if (winner == 0)
    ++counts.draws;
  else if (winner == user)
    ++counts.wins;
  else
    ++counts.losses;
}

SimulCounts CountSimulResults(const SimulBoardList* list) {
  SimulCounts counts;
  SimulListForEach(list, [&counts](SimulBoard& board) { CountSimulResults(board, counts); });
  return counts;
}

}  // namespace qv
