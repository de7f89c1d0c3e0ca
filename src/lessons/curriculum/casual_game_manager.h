// The tutorial recommender. In the play room with Assisted Mode on it
// watches the casual game and proposes the part of a basic tutorial that
// fits what just happened (the rules of the piece picked up, castling,
// promotion, check, pins, stalemate); in the academy with the tutorial panel
// on it proposes the basic tutorial parts one after the other and starts
// them. Each part is proposed until the user has done it; when every part
// is done the cycle starts over. The proposal panel shows the proposal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

struct GameRecord;

// One part of a basic tutorial.
struct TutorialEntry {
  std::uint16_t part = 0;      // 0 the first part of its tutorial
  std::uint16_t sequence = 0;  // order of declaration, the guided order
  std::int16_t topic = 0;      // 0..12
  std::int16_t pieceKind = 0;  // 0 none, 1 pawn, 2 queen, 3 king, 4 bishop, 5 knight, 6 rook
  std::int8_t level = 0;       // lower levels are proposed first
  std::string title;           // the tutorial's title and file name
  int firstPage = 0;
  int lastPage = 0;
  int lessonNumber = 0;    // the tutorial's number for part 0, its chapter's otherwise
  int tutorialNumber = 0;  // its tutorial records' place
};

inline constexpr int kRecommenderTopics = 13;
inline constexpr int kRecommenderPieceKinds = 7;
inline constexpr int kProposalPageFlags = 40;

// Topics that the play room's situations name.
enum RecommenderTopic : int {
  kTopicPieces = 0,
  kTopicNotation = 1,
  kTopicPins = 3,
  kTopicStalemate = 4,
  kTopicEnPassant = 7,
  kTopicCastling = 8,
  kTopicPromotion = 9,
  kTopicPieceValue = 10,
  kTopicBoard = 11,
  kTopicCheck = 12,
};

// What the recommender asks of the windows and rooms above it; every entry
// may be empty (then it does nothing, or answers as noted).
struct CasualGameHooks {
  // The window side of switching a room's panel mode: the panel (slot 45)
  // and its menu check, the navigation bar and its command, the academy's
  // launcher, menu commands and accelerators, the 3D navigation menu.
  std::function<void(int room, bool on)> applyPanelMode;
  // The play room's game, nullptr when it has none.
  std::function<GameRecord*()> playRoomGame;
  // Puts the proposal sentence and the button's text (a text id) on the panel.
  std::function<void(const std::string& sentence, int buttonTextId)> showProposal;
  // Sets the panel's caption.
  std::function<void(const std::string& caption)> setPanelCaption;
  // From the play room into the academy for a proposal: shortcut page 4,
  // the room switch, the tutorial player, launcher and curriculum window
  // hidden, the room's board ready.
  std::function<void()> enterAcademyForTutorial;
  std::function<void()> closeTutorialPlayer;
  // Starts the tutorial player: the tutorial's title, first page, lesson and
  // tutorial numbers, in the Beginning course's tutorials list.
  std::function<void(const std::string& title, int firstPage, int lessonNumber, int tutorialNumber)>
      startTutorial;
  // Selects the proposal in the curriculum window's Beginning tree.
  std::function<void()> selectProposalInTree;
  std::function<void(const std::string& text)> message;       // OK box
  std::function<bool(const std::string& question)> askYesNo;  // empty: No
  std::function<void()> newGame;                              // the play room's New Game
  std::function<int(int below)> random;                       // empty: the clock-seeded generator
};

class CCasualGameManager {
 public:
  CCasualGameManager();
  virtual ~CCasualGameManager();

  void SetHooks(CasualGameHooks hooks);
  CasualGameHooks& Hooks() { return hooks_; }

  // Panel mode of room 1 (Assisted Mode) or room 4 (guided tutorials).
  void SetTutorialPanel(int room, bool on);
  bool TutorialPanelShown(int room) const;

  // The login's request for the guided start, which the main loop takes.
  void SetOption(int value) { startRequest_ = static_cast<std::uint8_t>(value); }
  bool StartGuidedModeRequested() const { return startRequest_ == 1; }

  // A game event of the play room's game: 0 new position, 1 state changed,
  // 8..10 a move played or replaced, -1 a piece (its board byte) picked up.
  void AnalyseGameEvent(const GameRecord* game, int event, int piece);
  void JumpToTutorial();
  // At the end of a game in Assisted Mode: offers to leave it.
  void OfferLeaveAssistedMode(GameRecord* game, const std::string& resultText);

  // The proposal.
  bool HasProposal() const { return hasProposal_; }
  const std::string& ProposalText() const { return sentence_; }
  std::string ProposalTitle() const;  // "" without a proposal
  int ProposalLessonNumber() const;   // -1 without a proposal
  int ProposalFirstPage() const;
  int ProposalLastPage() const;
  int ProposalPart() const;
  int ProposalTutorialNumber() const;  // -1 without a proposal
  bool JumpedFromPlayRoom() const { return jumped_; }
  void SetJumpedFromPlayRoom(bool value) { jumped_ = value; }

  // What the tutorial player reports while it plays the proposal.
  void MarkProposalPageSeen(int page);
  bool EnoughProposalPagesSeen() const;
  void MarkProposalDone();
  void ShowProposalDoneMessage();
  bool CheckAllTutorialsDone();

  // Proposing.
  void ProposeForSituation(int topic, int pieceKind);
  bool ProposeNextInOrder();

  // The table, in declaration order.
  const std::vector<TutorialEntry>& Entries() const { return all_; }
  const std::vector<TutorialEntry>& Cell(int topic, int pieceKind) const;
  static int DoneFlagIndex(const TutorialEntry& entry);

 private:
  void AddTutorialEntry(int partNumber, int topic, int pieceKind, int level, const char* title,
                        int firstPage, int lastPage, int lessonNumber, int tutorialNumber);
  void FillTutorialTable();
  void LoadDoneFlags();
  bool DoneFlag(const TutorialEntry& entry) const;
  void TakeProposal(const TutorialEntry& entry, int sentenceTextId);
  int Random(int below);

  CasualGameHooks hooks_;
  std::array<std::array<std::vector<TutorialEntry>, kRecommenderPieceKinds>, kRecommenderTopics>
      cells_;
  std::vector<TutorialEntry> all_;
  std::array<std::uint8_t, 910> partsDone_{};
  TutorialEntry proposal_;
  std::array<std::uint8_t, kProposalPageFlags> proposalPagesSeen_{};
  bool fromUnfinished_ = false;
  bool hasProposal_ = false;
  std::string sentence_;
  bool jumped_ = false;
  std::uint8_t startRequest_ = 0;
  bool shownInPlayRoom_ = false;
  bool shownInAcademy_ = false;
  bool filling_ = false;
  std::uint16_t nextSequence_ = 0;
};

// The program's one recommender.
CCasualGameManager& CasualGameManager();

// Text ids of the recommender and its panel.
inline constexpr int kTextProposalDone =
    60090;  // "Congratulations, you have completed the %s about %s!"
inline constexpr int kTextLeaveAssistedMode = 60094;
inline constexpr int kTextTutorialWord = 60101;
inline constexpr int kTextQuizWord = 60102;
inline constexpr int kTextEveryTutorialDone = 60108;
inline constexpr int kTextCompleteTutorial = 60109;
inline constexpr int kTextKnowMore = 60110;
inline constexpr int kTextReviewTutorial = 60111;
inline constexpr int kTextPanelAvailable = 60119;  // "Available Tutorial"
inline constexpr char kPanelProposedCaption[] = "New Tutorial Proposed";
inline constexpr int kTextStartTutorial = 60120;
inline constexpr int kTextJumpToTutorial = 60121;

}  // namespace qv
