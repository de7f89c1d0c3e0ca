#include "lessons/curriculum/casual_game_manager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/users.h"
#include "chess/board.h"
#include "game/engine_slot.h"
#include "game/game_record.h"
#include "mentor/commentary/overlay_codes.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// A finished game: a side mated, a draw, a resignation (lost on time, 12
// and 13, still lets the player look at the position).
bool GameIsDecided(int result) {
  return (result >= 1 && result <= 8) || result == 10 || result == 11;
}

std::string WithTitle(int textId, const std::string& title) {
  std::string text = LoadText(textId);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, title);
  return text;
}

// The recommender's piece numbers, by the board's piece kinds K Q R B N P.
constexpr int kPieceOfKind[6] = {3, 2, 6, 4, 5, 1};

}  // namespace

CCasualGameManager::CCasualGameManager() {
  FillTutorialTable();
}
CCasualGameManager::~CCasualGameManager() = default;

void CCasualGameManager::SetHooks(CasualGameHooks hooks) {
  hooks_ = std::move(hooks);
}

void CCasualGameManager::AddTutorialEntry(int partNumber, int topic, int pieceKind, int level,
                                          const char* title, int firstPage, int lastPage,
                                          int lessonNumber, int tutorialNumber) {
  if (!filling_) return;
  if (topic < 0 || topic >= kRecommenderTopics || pieceKind < 0 ||
      pieceKind >= kRecommenderPieceKinds || level < 0 || partNumber < 1 || partNumber > 6)
    return;
  TutorialEntry entry;
  entry.part = static_cast<std::uint16_t>(partNumber - 1);
  entry.sequence = nextSequence_++;
  entry.topic = static_cast<std::int16_t>(topic);
  entry.pieceKind = static_cast<std::int16_t>(pieceKind);
  entry.level = static_cast<std::int8_t>(level);
  entry.title = title;
  entry.firstPage = firstPage;
  entry.lastPage = lastPage;
  entry.lessonNumber = lessonNumber;
  entry.tutorialNumber = tutorialNumber;
  cells_[static_cast<std::size_t>(topic)][static_cast<std::size_t>(pieceKind)].push_back(entry);
  all_.push_back(entry);
}

void CCasualGameManager::FillTutorialTable() {
  filling_ = true;
  // part, topic, piece, level, title, pages, lesson, tutorial
  AddTutorialEntry(1, 11, 0, 0, "The Board", 0, 13, 0, 0);
  AddTutorialEntry(2, 11, 0, 1, "The Board", 15, 24, 161, 0);
  AddTutorialEntry(1, 0, 6, 1, "The Rook", 0, 7, 3, 3);
  AddTutorialEntry(2, 0, 6, 2, "The Rook", 9, 30, 164, 3);
  AddTutorialEntry(1, 0, 5, 1, "The Knight", 0, 8, 5, 5);
  AddTutorialEntry(2, 0, 5, 2, "The Knight", 10, 29, 166, 5);
  AddTutorialEntry(1, 0, 4, 1, "The Bishop", 0, 8, 4, 4);
  AddTutorialEntry(2, 0, 4, 2, "The Bishop", 10, 32, 165, 4);
  AddTutorialEntry(1, 0, 2, 1, "The Queen", 0, 6, 2, 2);
  AddTutorialEntry(2, 0, 2, 2, "The Queen", 8, 31, 163, 2);
  AddTutorialEntry(1, 0, 3, 1, "The King", 0, 6, 1, 1);
  AddTutorialEntry(2, 0, 3, 2, "The King", 8, 31, 162, 1);
  AddTutorialEntry(1, 0, 1, 1, "The Pawn", 0, 8, 6, 6);
  AddTutorialEntry(2, 0, 1, 2, "The Pawn", 10, 36, 167, 6);
  AddTutorialEntry(1, 12, 0, 2, "Check and Checkmate", 0, 7, 8, 8);
  AddTutorialEntry(2, 12, 0, 3, "Check and Checkmate", 8, 22, 170, 8);
  AddTutorialEntry(3, 12, 0, 3, "Check and Checkmate", 23, 37, 171, 8);
  AddTutorialEntry(4, 12, 0, 3, "Check and Checkmate", 38, 52, 172, 8);
  AddTutorialEntry(5, 12, 0, 3, "Check and Checkmate", 53, 67, 173, 8);
  AddTutorialEntry(6, 12, 0, 3, "Check and Checkmate", 68, 86, 174, 8);
  AddTutorialEntry(1, 8, 3, 1, "Castling", 0, 11, 9, 9);
  AddTutorialEntry(2, 8, 3, 2, "Castling", 12, 23, 175, 9);
  AddTutorialEntry(1, 7, 1, 2, "En Passant", 0, 5, 10, 10);
  AddTutorialEntry(2, 7, 1, 3, "En Passant", 6, 19, 176, 10);
  AddTutorialEntry(1, 9, 1, 1, "Promotion", 0, 4, 11, 11);
  AddTutorialEntry(2, 9, 1, 2, "Promotion", 5, 15, 177, 11);
  AddTutorialEntry(1, 10, 0, 2, "Piece Value", 0, 9, 12, 12);
  AddTutorialEntry(2, 10, 0, 3, "Piece Value", 10, 19, 178, 12);
  AddTutorialEntry(1, 3, 0, 4, "Pins", 0, 9, 14, 14);
  AddTutorialEntry(2, 3, 0, 5, "Pins", 10, 19, 181, 14);
  AddTutorialEntry(3, 3, 0, 5, "Pins", 20, 29, 182, 14);
  AddTutorialEntry(1, 4, 0, 4, "Stalemate", 0, 7, 17, 17);
  AddTutorialEntry(2, 4, 0, 5, "Stalemate", 8, 19, 194, 17);
  AddTutorialEntry(3, 4, 0, 5, "Stalemate", 20, 33, 195, 17);
  AddTutorialEntry(1, 1, 0, 2, "Algebraic Notation", 0, 18, 19, 19);
  filling_ = false;
}

const std::vector<TutorialEntry>& CCasualGameManager::Cell(int topic, int pieceKind) const {
  static const std::vector<TutorialEntry> kEmpty;
  if (topic < 0 || topic >= kRecommenderTopics || pieceKind < 0 ||
      pieceKind >= kRecommenderPieceKinds)
    return kEmpty;
  return cells_[static_cast<std::size_t>(topic)][static_cast<std::size_t>(pieceKind)];
}

int CCasualGameManager::DoneFlagIndex(const TutorialEntry& entry) {
  return entry.topic * 70 + entry.pieceKind * 10 + entry.part;
}

void CCasualGameManager::LoadDoneFlags() {
  if (const UserRecord* user = CurrentUserRecord())
    partsDone_ = user->tutorialPartsDone;
  else
    partsDone_.fill(0);
}

bool CCasualGameManager::DoneFlag(const TutorialEntry& entry) const {
  return partsDone_[static_cast<std::size_t>(DoneFlagIndex(entry))] != 0;
}

int CCasualGameManager::Random(int below) {
  if (below <= 1) return 0;
  if (hooks_.random) return std::clamp(hooks_.random(below), 0, below - 1);
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::srand(static_cast<unsigned>(now));
  return std::rand() % below;
}

void CCasualGameManager::TakeProposal(const TutorialEntry& entry, int sentenceTextId) {
  proposal_ = entry;  // the page flags stay as they were
  hasProposal_ = true;
  sentence_ = WithTitle(sentenceTextId, entry.title);
}

void CCasualGameManager::ProposeForSituation(int topic, int pieceKind) {
  LoadDoneFlags();
  const std::vector<TutorialEntry>& cell = Cell(topic, pieceKind);
  std::vector<const TutorialEntry*> candidates;
  int lowest = 1000;
  for (const TutorialEntry& e : cell)
    if (!DoneFlag(e)) lowest = std::min<int>(lowest, e.level);
  for (const TutorialEntry& e : cell)
    if (!DoneFlag(e) && e.level == lowest) candidates.push_back(&e);
  fromUnfinished_ = !candidates.empty();
  if (candidates.empty())
    for (const TutorialEntry& e : cell)
      candidates.push_back(&e);
  if (candidates.empty()) return;  // nothing for this situation: the last proposal stays
  const int pick = Random(static_cast<int>(candidates.size()));
  TakeProposal(*candidates[static_cast<std::size_t>(pick)], kTextReviewTutorial);
  CheckAllTutorialsDone();
}

bool CCasualGameManager::ProposeNextInOrder() {
  LoadDoneFlags();
  const TutorialEntry* next = nullptr;
  for (const TutorialEntry& e : all_)
    if (!DoneFlag(e) && (next == nullptr || e.sequence < next->sequence)) next = &e;
  if (next == nullptr) return false;
  TakeProposal(*next, next->part == 0 ? kTextCompleteTutorial : kTextKnowMore);
  fromUnfinished_ = true;
  if (hooks_.closeTutorialPlayer) hooks_.closeTutorialPlayer();
  return true;
}

void CCasualGameManager::AnalyseGameEvent(const GameRecord* game, int event, int piece) {
  if (!shownInPlayRoom_ || game == nullptr) return;
  if (event != 1 && GameIsDecided(game->result)) return;
  bool stalematePossible = false;
  const int mover = game->sideToMove;
  if (event == 0) {
    ProposeForSituation(kTopicBoard, 0);
  } else if (event >= 8 && event <= 10) {
    if (mover == kWhite || game->black.kind == kHumanPlayer) {
      Board88 board = game->board;
      MoveList moves;
      GenerateLegalMoves(board, moves, mover);
      for (MoveRecord& move : moves) {
        if (move.flags & kMoveEnPassant) {
          ProposeForSituation(kTopicEnPassant, 1);
          break;
        }
        if (move.flags & (kMoveKingCastle | kMoveQueenCastle)) {
          ProposeForSituation(kTopicCastling, 3);
          break;
        }
        if (move.flags & (kMoveCheck | kMoveMate)) {
          ProposeForSituation(kTopicCheck, 0);
          break;
        }
        if (move.flags & kMovePromotion) {
          ProposeForSituation(kTopicPromotion, 1);
          break;
        }
        // A quiet move that leaves the other side without a move: stalemate is near.
        MakeMove(move, board);
        if (!HasAnyLegalMove(board, OtherSide(mover))) stalematePossible = true;
        UnmakeMove(move, board);
      }
    }
  } else if (mover == kWhite && piece != 255 && (piece & kColourMask) != 0) {
    // An empty square (byte 0) names no piece, although its kind bits read "king".
    const int kind = piece & 7;
    if (kind < 6) ProposeForSituation(kTopicPieces, kPieceOfKind[kind]);
  }
  if (!PinArrows(game->board, OtherSide(mover)).empty()) {
    ProposeForSituation(kTopicPins, 0);
  } else if (game->result == 3 || stalematePossible) {
    ProposeForSituation(kTopicStalemate, 0);
  } else if (game->black.kind == kEnginePlayer && game->result == 1) {
    ProposeForSituation(kTopicCheck, 0);
  }
}

void CCasualGameManager::SetTutorialPanel(int room, bool on) {
  if (room == kRoomGame) shownInPlayRoom_ = on;
  if (room == kRoomAcademy) shownInAcademy_ = on;
  if (room != kRoomGame && room != kRoomAcademy) return;
  if (hooks_.applyPanelMode) hooks_.applyPanelMode(room, on);
  if (!on) return;
  if (room == kRoomAcademy) {
    ProposeNextInOrder();
    if (hooks_.showProposal) hooks_.showProposal(sentence_, kTextStartTutorial);
    JumpToTutorial();
    return;
  }
  GameRecord* game = hooks_.playRoomGame ? hooks_.playRoomGame() : nullptr;
  if (game == nullptr) return;
  const bool moved = game->tree != nullptr && game->CursorPly() > 0;
  AnalyseGameEvent(game, moved ? 9 : 0, 255);
  if (hooks_.showProposal) hooks_.showProposal(sentence_, kTextJumpToTutorial);
}

bool CCasualGameManager::TutorialPanelShown(int room) const {
  if (room == kRoomGame) return shownInPlayRoom_;
  if (room == kRoomAcademy) return shownInAcademy_;
  return false;
}

void CCasualGameManager::JumpToTutorial() {
  if (!hasProposal_) return;
  if (shownInPlayRoom_) {
    if (hooks_.enterAcademyForTutorial) hooks_.enterAcademyForTutorial();
    jumped_ = true;
  }
  proposalPagesSeen_.fill(0);
  if (hooks_.startTutorial)
    hooks_.startTutorial(proposal_.title, proposal_.firstPage, proposal_.lessonNumber,
                         proposal_.tutorialNumber);
  if (shownInAcademy_ && hooks_.selectProposalInTree) hooks_.selectProposalInTree();
}

void CCasualGameManager::OfferLeaveAssistedMode(GameRecord* game, const std::string& resultText) {
  if (game == nullptr || !GameIsDecided(game->result)) return;
  const std::string question = resultText + ". " + LoadText(kTextLeaveAssistedMode);
  if (hooks_.askYesNo && hooks_.askYesNo(question)) {
    SetTutorialPanel(kRoomGame, false);
    return;
  }
  if (game->white.kind == kHumanPlayer && game->black.kind == kHumanPlayer && hooks_.newGame)
    hooks_.newGame();
  SetTutorialPanel(kRoomGame, true);
}

std::string CCasualGameManager::ProposalTitle() const {
  return hasProposal_ ? proposal_.title : std::string();
}
int CCasualGameManager::ProposalLessonNumber() const {
  return hasProposal_ ? proposal_.lessonNumber : -1;
}
int CCasualGameManager::ProposalFirstPage() const {
  return hasProposal_ ? proposal_.firstPage : -1;
}
int CCasualGameManager::ProposalLastPage() const {
  return hasProposal_ ? proposal_.lastPage : -1;
}
int CCasualGameManager::ProposalPart() const {
  return hasProposal_ ? proposal_.part : -1;
}
int CCasualGameManager::ProposalTutorialNumber() const {
  return hasProposal_ ? proposal_.tutorialNumber : -1;
}

void CCasualGameManager::MarkProposalPageSeen(int page) {
  if (!hasProposal_) return;
  const int flag = page - proposal_.firstPage;
  if (flag < 0 || flag >= kProposalPageFlags) return;
  proposalPagesSeen_[static_cast<std::size_t>(flag)] = 1;
}

bool CCasualGameManager::EnoughProposalPagesSeen() const {
  if (!hasProposal_) return false;
  if (proposal_.part == 0) return true;
  const int count = (proposal_.lastPage - proposal_.firstPage) & 0xFF;
  int seen = 0;
  for (int i = 0; i < std::min(count, kProposalPageFlags); ++i)
    seen += proposalPagesSeen_[static_cast<std::size_t>(i)] != 0 ? 1 : 0;
  return count % 2 == 0 ? seen >= count / 2 : seen >= count / 2 - 1;
}

void CCasualGameManager::MarkProposalDone() {
  if (!hasProposal_ || !fromUnfinished_) return;
  const auto flag = static_cast<std::size_t>(DoneFlagIndex(proposal_));
  partsDone_[flag] = 1;
  if (UserRecord* user = CurrentUserRecord()) {
    user->tutorialPartsDone[flag] = 1;
    SaveUserRecord(*user);
  }
}

void CCasualGameManager::ShowProposalDoneMessage() {
  if (!hasProposal_) return;
  const UserRecord* user = CurrentUserRecord();
  const auto flag = static_cast<std::size_t>(DoneFlagIndex(proposal_));
  if (user != nullptr && user->tutorialPartsDone[flag] != 0) return;
  std::string text = LoadText(kTextProposalDone);
  const std::string what = LoadText(proposal_.part == 0 ? kTextTutorialWord : kTextQuizWord);
  for (const std::string* insert : {&what, static_cast<const std::string*>(&proposal_.title)}) {
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, *insert);
  }
  if (hooks_.message) hooks_.message(text);
}

bool CCasualGameManager::CheckAllTutorialsDone() {
  UserRecord* user = CurrentUserRecord();
  if (user != nullptr && user->proposalCycleDone != 0) return true;
  for (const TutorialEntry& e : all_)
    if (!DoneFlag(e)) return false;
  // Every part was done once: the guided order starts again from the first.
  partsDone_.fill(0);
  if (user != nullptr) {
    user->tutorialPartsDone.fill(0);
    user->proposalCycleDone = 1;
    user->guidedTutorials = 0;
  }
  if (hooks_.setPanelCaption) hooks_.setPanelCaption(LoadText(kTextPanelAvailable));
  return true;
}

CCasualGameManager& CasualGameManager() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static CCasualGameManager manager;
  return manager;
}

}  // namespace qv
