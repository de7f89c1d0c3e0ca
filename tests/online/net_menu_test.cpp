// The session controller between two copies: a game's moves and each of its
// flows, with the host deciding and both sides applying what arrives; frames
// that break the rules change nothing; the prompt's box never blocks and a
// prompt raised while it is open is kept; the stored game of a broken link
// and the one history line per finished game.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <cstdio>

#include "app/command_ids.h"
#include "chess/variants.h"
#include "game/chess_clock.h"
#include "game/game_cursor.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "lan_pair.h"
#include "online/chess_messages.h"
#include "online/front/network_tasks.h"
#include "online/lan_statistics.h"
#include "online/online_game.h"
#include "online/status_prompt.h"
#include "online/time_control.h"

namespace qv {
namespace {

using testing_lan::CommandFrame;
using testing_lan::LanPair;
using testing_lan::MoveFrame;
using testing_lan::Side;

constexpr std::uint8_t kE7 = 0x14;
constexpr std::uint8_t kE5 = 0x34;
constexpr std::uint8_t kD7 = 0x13;
constexpr std::uint8_t kD5 = 0x33;

using NetMenuPair = LanPair;

TEST_F(NetMenuPair, MovesGoBothWaysAndOnlyOnTheOwnTurn) {
  StartGame();
  EXPECT_FALSE(Play(*b_, "e7e5"));  // White to move: Black's user may not
  ASSERT_TRUE(Play(*a_, "e2e4"));
  EXPECT_FALSE(Play(*a_, "d2d4"));
  ASSERT_TRUE(Play(*b_, "e7e5"));
  ASSERT_TRUE(Play(*a_, "g1f3"));
  EXPECT_EQ(Fen(*a_), Fen(*b_));
  EXPECT_EQ(a_->Game()->CursorPly(), 3);
  // Each side keeps the moves with their plies, for spectators and a resume.
  ASSERT_EQ(b_->controller.SpectatorMoves().size(), 3u);
  for (std::uint16_t i = 0; i < 3; ++i)
    EXPECT_EQ(b_->controller.SpectatorMoves()[i].ply, i);
}

// Chat lines reach the windows with their sender: a lobby line once the
// lobby is joined, only from a known player, and a game line from the
// session's member.
TEST_F(NetMenuPair, ChatLinesReachTheWindowsWithTheirSender) {
  std::vector<ChatLineEvent> lobby;
  std::vector<ChatLineEvent> game;
  b_->controller.Hooks().showLobbyChatLine = [&](const ChatLineEvent& e) { lobby.push_back(e); };
  b_->controller.Hooks().showGameChatLine = [&](const ChatLineEvent& e) { game.push_back(e); };
  StartGame();
  As(*a_);
  a_->controller.SendGameChatLine("good luck");
  Pump();
  ASSERT_FALSE(game.empty());
  EXPECT_EQ(game.back().name, "anna");
  EXPECT_EQ(game.back().text, "good luck");
  EXPECT_FALSE(game.back().info);

  // Joining the lobby registers its chat.
  for (Side* s : {a_.get(), b_.get()}) {
    As(*s);
    s->controller.OnTaskCompleted();
  }
  As(*b_);
  b_->connection->AddLobbyPlayer(1, "anna", "10.0.0.1");
  As(*a_);
  a_->controller.SendLobbyChatLine("hello lobby");
  ASSERT_EQ(a_->connection->lobby.size(), 1u);
  Pump();
  ASSERT_EQ(lobby.size(), 1u);
  EXPECT_EQ(lobby[0].name, "anna");
  EXPECT_EQ(lobby[0].secondName, "10.0.0.1");
  EXPECT_EQ(lobby[0].text, "hello lobby");
  EXPECT_FALSE(lobby[0].info);
  EXPECT_FALSE(lobby[0].privateTell);

  // A stranger's line is refused.
  const int refused = b_->controller.RefusedFrames();
  CLobbyChatMessage forged;
  forged.SetText(1, "spam");
  std::vector<std::uint8_t> frame;
  GameMessageFrame::Build(kMsgChat, 0, forged.Payload(), forged.PayloadLength(), frame);
  As(*b_);
  b_->connection->receivers.DispatchLobby(9, frame.data(), static_cast<int>(frame.size()));
  EXPECT_EQ(lobby.size(), 1u);
  EXPECT_EQ(b_->controller.RefusedFrames(), refused + 1);
}

// A private line goes to one player and arrives marked as a tell, with its
// kind; one addressed to nobody or to the own id goes nowhere, since it
// would reach the whole lobby.
TEST_F(NetMenuPair, PrivateLinesReachOnePlayerAsTells) {
  std::vector<ChatLineEvent> lobby;
  b_->controller.Hooks().showLobbyChatLine = [&](const ChatLineEvent& e) { lobby.push_back(e); };
  StartGame();
  for (Side* s : {a_.get(), b_.get()}) {
    As(*s);
    s->controller.OnTaskCompleted();
  }
  As(*b_);
  b_->connection->AddLobbyPlayer(1, "anna", "10.0.0.1");
  As(*a_);
  a_->controller.SendPrivateChatLine(0xFFFF, 1, "to nobody");
  a_->controller.SendPrivateChatLine(static_cast<std::uint16_t>(a_->front.GetOwnPlayerId()), 1,
                                     "to myself");
  EXPECT_TRUE(a_->connection->lobby.empty());
  a_->controller.SendPrivateChatLine(2, 2, "Message ignored");
  ASSERT_EQ(a_->connection->lobby.size(), 1u);
  EXPECT_EQ(a_->connection->lobby[0].call, "LobbyToPlayer");
  EXPECT_EQ(a_->connection->lobby[0].target, 2);
  // The LAN connection marks a frame addressed to this player as it passes
  // it on; here the test does.
  const std::vector<std::uint8_t> frame = a_->connection->lobby[0].bytes;
  a_->connection->lobby.clear();
  As(*b_);
  CNetworkMessage* receiver = b_->connection->receivers.LobbyReceiver(kMsgChat);
  ASSERT_NE(receiver, nullptr);
  receiver->SetTargetKind(kKindOne);
  b_->connection->receivers.DispatchLobby(1, frame.data(), static_cast<int>(frame.size()));
  receiver->SetTargetKind(kKindOthers);
  ASSERT_EQ(lobby.size(), 1u);
  EXPECT_TRUE(lobby[0].privateTell);
  EXPECT_TRUE(lobby[0].info);
  EXPECT_EQ(lobby[0].senderId, 1);
  EXPECT_EQ(lobby[0].text, "Message ignored");
}

// The chat service's connection notices each go to the one window they are
// about (the lobby's link, the user's own, a player's), never into the
// game's chat: the notices of one log-in, seen together there, said the same
// thing three times when the game's window came up.
TEST_F(NetMenuPair, ConnectionNoticesGoToTheWindowTheyAreAbout) {
  CNetMenuInterface& c = b_->controller;
  struct Notice {
    ConnectionNoticeWindow window;
    std::uint16_t id;
    std::string text;
    bool operator==(const Notice&) const = default;
  };
  std::vector<Notice> notices;
  c.Hooks().showConnectionNotice = [&](ConnectionNoticeWindow window, std::uint16_t id,
                                       const std::string& text) {
    notices.push_back({window, id, text});
  };
  StartGame();
  As(*b_);
  constexpr std::uint16_t own = 2;
  constexpr std::uint16_t peer = 1;
  b_->connection->SetOwnId(own);
  c.OnConnectionEvent(1, kNoPlayer, nullptr);
  c.OnConnectionEvent(1, own, nullptr);
  c.OnConnectionEvent(1, peer, nullptr);
  c.OnConnectionEvent(0, peer, nullptr);
  c.OnConnectionEvent(2, own, nullptr);
  c.OnConnectionEvent(3, kNoPlayer, "Welcome, 100% fun");
  c.OnConnectionEvent(4, kNoPlayer, nullptr);
  c.OnConnectionEvent(5, kNoPlayer, "unused");
  using W = ConnectionNoticeWindow;
  EXPECT_EQ(notices, (std::vector<Notice>{
                         {W::kLobby, kNoPlayer, "Connection established."},
                         {W::kClan, own, "Connection established."},
                         {W::kPrivate, peer, "Connection established."},
                         {W::kPrivate, peer, "Establishing connection, please wait!"},
                         {W::kClan, own, "Connection lost."},
                         {W::kLobby, kNoPlayer, "Game MOTD: Welcome, 100% fun"},
                         {W::kLobby, kNoPlayer, "Plexnet MOTD: "},
                         {W::kLobby, kNoPlayer, ""},
                     }));
  EXPECT_FALSE(Shown(*b_, "chat "));
}

// What a third party or the opponent forges reaches the decoders first and
// changes nothing: a move of the wrong colour, a replayed ply, a watcher's
// resignation, a stranger's draw, a negative or unknown command.
TEST_F(NetMenuPair, ForgedMovesAndCommandsChangeNothing) {
  StartGame(4 | 0x100);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(Play(*b_, "e7e5"));
  ASSERT_TRUE(Play(*a_, "g1f3"));
  const std::string before = Fen(*b_);
  const int refused = b_->controller.RefusedFrames();
  struct Case {
    const char* what;
    std::uint16_t sender;
    std::vector<std::uint8_t> frame;
  };
  const Case cases[] = {
      {"White moves again while Black is to move", 1, MoveFrame(0x63, 0x43, 3, 1)},
      {"the host's first move replayed", 1, MoveFrame(0x64, 0x44, 0, 1)},
      {"a gap in the plies", 1, MoveFrame(0x63, 0x43, 5, 1)},
      {"a watcher resigns for White", 3, CommandFrame(kCmdResigned, kColourWhite)},
      {"a watcher accepts a draw", 3, CommandFrame(kCmdDrawAnswer, kColourWhite)},
      {"a stranger resigns for White", 9, CommandFrame(kCmdResigned, kColourWhite)},
      {"a negative command", 1, CommandFrame(-2, kColourWhite)},
      {"a command above the table", 1, CommandFrame(17, kColourWhite)},
      {"the host resigns with no colour", 1, CommandFrame(kCmdResigned, 0)},
  };
  for (const Case& c : cases)
    Forge(c.sender, c.frame);
  EXPECT_EQ(Fen(*b_), before);
  EXPECT_EQ(b_->Game()->result, 0);
  EXPECT_GE(b_->controller.RefusedFrames() - refused, 6);
  // The game goes on as before.
  ASSERT_TRUE(Play(*b_, "b8c6"));
  EXPECT_EQ(Fen(*a_), Fen(*b_));
}

TEST_F(NetMenuPair, ATakebackIsAskedRightAfterTheOwnMoveAndTakesOnePlyOnBoth) {
  StartGame();
  EXPECT_FALSE(a_->controller.RequestTakeback());  // nothing played yet
  ASSERT_TRUE(Play(*a_, "e2e4"));
  EXPECT_FALSE(b_->controller.RequestTakeback());  // B's own turn: nothing to take back
  As(*a_);
  ASSERT_TRUE(a_->controller.RequestTakeback());
  EXPECT_FALSE(a_->controller.RequestTakeback());  // one request until the next move
  Pump();
  ASSERT_TRUE(b_->controller.QuestionOpen(GameQuestion::kTakeback));
  As(*b_);
  b_->controller.OnQuestionAnswer(GameQuestion::kTakeback, kAnswerYes);
  // Granted but not done yet: a move now would cross the takeback.
  EXPECT_FALSE(b_->controller.CanLocalPlayerMove(b_->Game()));
  Pump();
  EXPECT_EQ(a_->Game()->CursorPly(), 0);
  EXPECT_EQ(b_->Game()->CursorPly(), 0);
  EXPECT_EQ(Fen(*a_), Fen(*b_));
  EXPECT_TRUE(a_->controller.SpectatorMoves().empty());
  ASSERT_TRUE(Play(*a_, "d2d4"));
  EXPECT_EQ(Fen(*a_), Fen(*b_));
}

TEST_F(NetMenuPair, AMoveClosesTheOpenTakebackQuestionAndALateRequestIsRejected) {
  StartGame();
  ASSERT_TRUE(Play(*a_, "e2e4"));
  As(*a_);
  ASSERT_TRUE(a_->controller.RequestTakeback());
  Pump();
  ASSERT_TRUE(b_->controller.QuestionOpen(GameQuestion::kTakeback));
  ASSERT_TRUE(Play(*b_, "e7e5"));
  EXPECT_FALSE(b_->controller.QuestionOpen(GameQuestion::kTakeback));
  // A request that arrives after the answer moved is refused at once.
  Forge(1, CommandFrame(kCmdTakebackRequest, kColourWhite));
  Pump();
  EXPECT_FALSE(b_->controller.QuestionOpen(GameQuestion::kTakeback));
  EXPECT_EQ(b_->Game()->CursorPly(), 2);
}

TEST_F(NetMenuPair, ADrawAgreedEndsTheGameOnBothAndTheNextOfferWaitsThreeMoves) {
  StartGame();
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(Play(*b_, "e7e5"));
  As(*a_);
  ASSERT_TRUE(a_->controller.OfferDraw());
  Pump();
  ASSERT_TRUE(b_->controller.QuestionOpen(GameQuestion::kDraw));
  As(*b_);
  b_->controller.OnQuestionAnswer(GameQuestion::kDraw, kAnswerNo);
  Pump();
  EXPECT_EQ(a_->Game()->result, 0);
  // The offer may come again only after three more own moves.
  const char* white[] = {"g1f3", "f1c4", "b1c3"};
  const char* black[] = {"b8c6", "g8f6", "f8c5"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(a_->controller.OfferDraw()) << i;
    ASSERT_TRUE(Play(*a_, white[i]));
    ASSERT_TRUE(Play(*b_, black[i]));
  }
  As(*a_);
  ASSERT_TRUE(a_->controller.OfferDraw());
  Pump();
  As(*b_);
  b_->controller.OnQuestionAnswer(GameQuestion::kDraw, kAnswerYes);
  Pump();
  EXPECT_EQ(a_->Game()->result, kDrawAgreement);
  EXPECT_EQ(b_->Game()->result, kDrawAgreement);
  EXPECT_TRUE(Shown(*a_, "result rematch "));
}

TEST_F(NetMenuPair, AResignationCountsOnlyWhenTheHostsCommandArrives) {
  StartGame();
  ASSERT_TRUE(Play(*a_, "e2e4"));
  As(*b_);
  ASSERT_TRUE(b_->controller.AskResign());
  b_->controller.OnQuestionAnswer(GameQuestion::kResign, kAnswerYes);
  EXPECT_EQ(b_->Game()->result, 0);  // asked the host; nothing decided yet
  Pump();
  EXPECT_EQ(a_->Game()->result, kBlackResigned);
  EXPECT_EQ(b_->Game()->result, kBlackResigned);
  // The host's own copy of its command does not end the game twice.
  EXPECT_FALSE(a_->controller.ResultPending());
}

// A client who leaves a running game is gone before the host's word on it
// could come back to the host: the host's board ends with the resignation
// when the report arrives, not as a lost link when the player's going does.
TEST_F(NetMenuPair, AClientLeavingMidGameLosesByResignationOnTheHostsBoard) {
  StartGame();
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(Play(*b_, "e7e5"));
  As(*b_);
  b_->controller.LeaveOnlineGame();
  EXPECT_EQ(b_->Game()->result, kBlackResigned);
  CarryToTheOther(*b_);
  As(*a_);
  a_->controller.OnPlayersChanged(1007, 0, 2, {});  // Black left
  EXPECT_EQ(a_->Game()->result, kBlackResigned);
  EXPECT_EQ(MoveCount(a_->Game()), 2);
  EXPECT_FALSE(a_->controller.StoredGame().has_value());
  // The host's own copy of its word, arriving late, ends nothing twice.
  Pump();
  EXPECT_EQ(a_->Game()->result, kBlackResigned);
  EXPECT_FALSE(a_->controller.ResultPending());
}

// A player who leaves a running game resigns it and goes: the box that
// tells the other side so offers no rematch with him.
TEST_F(NetMenuPair, NoRematchIsOfferedWithAPlayerWhoLeftTheRunningGame) {
  for (const bool hostLeaves : {false, true}) {
    SCOPED_TRACE(hostLeaves ? "the host leaves" : "the joiner leaves");
    StartGame();
    ASSERT_TRUE(Play(*a_, "e2e4"));
    ASSERT_TRUE(Play(*b_, "e7e5"));
    Side& leaver = hostLeaves ? *a_ : *b_;
    Side& stayer = hostLeaves ? *b_ : *a_;
    stayer.boxes.clear();
    As(leaver);
    leaver.controller.LeaveOnlineGame();
    Pump();
    EXPECT_EQ(stayer.Game()->result, hostLeaves ? kWhiteResigned : kBlackResigned);
    EXPECT_TRUE(Shown(stayer, "result ")) << ::testing::PrintToString(stayer.boxes);
    EXPECT_FALSE(Shown(stayer, "result rematch")) << ::testing::PrintToString(stayer.boxes);
    TearDown();
    SetUp();
  }
}

// A game that ended in the ordinary way offers a rematch; once the other
// side is gone (it left the room, its session closed, the link broke) the
// open box's Rematch and Leave board are greyed.
TEST_F(NetMenuPair, TheOpenResultBoxGreysRematchWhenTheOtherSideIsGone) {
  const struct {
    const char* name;
    bool hostStays;
    std::function<void(Side& stayer)> gone;
  } cases[] = {
      {"the joiner left the room", true,
       [](Side& host) { host.controller.OnPlayersChanged(1007, 0, 2, {}); }},
      {"the host's session closed", false,
       [](Side& joiner) { joiner.controller.SetStatus(39, 9); }},
      {"the joiner lost the link", false, [](Side& joiner) { joiner.controller.SetStatus(38, 6); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartGame();
    ASSERT_TRUE(Play(*a_, "e2e4"));
    ASSERT_TRUE(BlackResigns());
    Side& stayer = c.hostStays ? *a_ : *b_;
    ASSERT_TRUE(Shown(stayer, "result rematch")) << ::testing::PrintToString(stayer.boxes);
    ASSERT_TRUE(stayer.controller.ResultBoxOpen());
    EXPECT_FALSE(Shown(stayer, "result actions disabled"));
    As(stayer);
    c.gone(stayer);
    EXPECT_TRUE(Shown(stayer, "result actions disabled")) << ::testing::PrintToString(stayer.boxes);
    TearDown();
    SetUp();
  }
  // Without an open box there is nothing to grey.
  StartGame();
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(BlackResigns());
  a_->controller.OnResultBoxClosed();
  As(*a_);
  a_->controller.OnPlayersChanged(1007, 0, 2, {});
  EXPECT_FALSE(Shown(*a_, "result actions disabled"));
}

TEST_F(NetMenuPair, OneRematchStartsWhenBothAskAtOnceAndTheColoursSwap) {
  StartGame();
  ASSERT_TRUE(Play(*a_, "e2e4"));
  As(*a_);
  a_->controller.AskResign();
  a_->controller.OnQuestionAnswer(GameQuestion::kResign, kAnswerYes);
  Pump();
  ASSERT_EQ(b_->Game()->result, kWhiteResigned);
  As(*a_);
  ASSERT_TRUE(a_->controller.RequestRematch());
  As(*b_);
  ASSERT_TRUE(b_->controller.RequestRematch());
  Pump();
  for (Side* s : {a_.get(), b_.get()}) {
    ASSERT_NE(s->Game(), nullptr);
    EXPECT_EQ(s->Game()->result, 0);
    EXPECT_EQ(s->Game()->CursorPly(), 0);
  }
  EXPECT_FALSE(a_->controller.LocalPlaysWhite());
  // "Rematch requested" said of the last game is wiped from the status bar
  // when the next one starts.
  for (Side* s : {a_.get(), b_.get()}) {
    const auto& lines = s->boxes;
    const auto said = std::find(lines.rbegin(), lines.rend(), "chat Rematch requested");
    const auto cleared = std::find(lines.rbegin(), lines.rend(), "lines cleared");
    ASSERT_NE(said, lines.rend()) << (s == a_.get() ? "host" : "client");
    EXPECT_LT(cleared - lines.rbegin(), said - lines.rbegin())
        << (s == a_.get() ? "host" : "client");
  }
  EXPECT_TRUE(Play(*b_, "d2d4"));
  EXPECT_EQ(Fen(*a_), Fen(*b_));
}

// The host watches the client's clock: a client that says nothing past its
// time and the link's allowance loses on time in a rated game.
TEST_F(NetMenuPair, TheHostFlagsASilentClientByItsOwnClock) {
  std::uint32_t now = 100000;
  SetGameTickSource([&now] { return now; });
  StartGame(kKindMinutesPerGame | kSessionRated, 1, 0);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  now += 50000;
  As(*a_);
  a_->controller.OnlineTick();
  EXPECT_EQ(a_->Game()->result, 0);
  now += 10000 + kFlagAllowanceMs - 100;  // past the minute, within the allowance
  a_->controller.OnlineTick();
  EXPECT_EQ(a_->Game()->result, 0);
  now += 200;
  a_->controller.OnlineTick();
  Pump();
  EXPECT_EQ(a_->Game()->result, kBlackLostOnTime);
  EXPECT_EQ(b_->Game()->result, kBlackLostOnTime);
  SetGameTickSource(nullptr);
}

TEST_F(NetMenuPair, AClientsTimeOutReportIsCheckedAgainstTheHostsClock) {
  std::uint32_t now = 100000;
  SetGameTickSource([&now] { return now; });
  StartGame(kKindMinutesPerGame | kSessionRated, 1, 0);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  // B reports its own flag long before its minute is gone: the host's
  // clock says otherwise.
  Forge(2, CommandFrame(kCmdTimeOutReport, kColourBlack));
  As(*b_);
  b_->controller.SendTimeOutCheck();
  Pump();
  EXPECT_EQ(a_->Game()->result, 0);
  now += 61000;
  As(*b_);
  b_->controller.SendTimeOutCheck();
  Pump();
  EXPECT_EQ(a_->Game()->result, kBlackLostOnTime);
  SetGameTickSource(nullptr);
}

TEST_F(NetMenuPair, AnUnratedFlagOnlyShowsTheNotice) {
  std::uint32_t now = 100000;
  SetGameTickSource([&now] { return now; });
  StartGame(kKindMinutesPerGame, 1, 0);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  now += 70000;
  As(*a_);
  a_->controller.OnlineTick();
  Pump();
  EXPECT_EQ(b_->Game()->result, 0);
  EXPECT_TRUE(Shown(*b_, "notice Black's time has elapsed"));
  SetGameTickSource(nullptr);
}

TEST_F(NetMenuPair, ABrokenLinkStoresTheGameAndTheStoredOpponentAloneMayAskItBack) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qv_netmenu_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  a_->controller.Hooks().userFolder = [folder] { return folder; };
  StartGame();
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(Play(*b_, "e7e5"));
  As(*a_);
  a_->controller.OnPlayersChanged(1007, 0, 2, {});  // Black left
  EXPECT_EQ(a_->Game()->result, kGameAdjourned);
  ASSERT_TRUE(a_->controller.StoredGame().has_value());
  EXPECT_EQ(a_->controller.StoredGame()->opponentName, "bert");
  EXPECT_EQ(a_->controller.StoredGame()->moves.size(), 2u);
  EXPECT_EQ(a_->controller.Status(), kStatusResumeWait);
  EXPECT_TRUE(std::filesystem::exists(folder / kResumableGameFile));
  // Adjourned: no result box and no history line.
  EXPECT_FALSE(Shown(*a_, "result"));
  EXPECT_FALSE(std::filesystem::exists(folder / kOnlineHistoryFile));

  // A restart reads it back.
  CNetMenuInterface restarted(a_->front, {}, kLanRoomId);
  restarted.Hooks().userFolder = [folder] { return folder; };
  ASSERT_TRUE(restarted.LoadStoredGame());
  EXPECT_TRUE(restarted.IsResumePending());
  EXPECT_EQ(restarted.StoredGame()->moves.size(), a_->controller.StoredGame()->moves.size());
  a_->front.SetObserver(&a_->controller);
  std::filesystem::remove_all(folder);
}

// On the online service the user hears the rating the host gave in its
// results for the own game, once. The own record read for another reason
// (its rows on entering a folder, while another player's game or a bye
// runs) tells nothing, nor does a row the host gave no rating in.
TEST_F(NetMenuPair, OnlyARatingTheHostGaveForTheOwnGameIsTold) {
  StartGame(static_cast<std::int32_t>(4 | kSessionRated), 5, 3);
  As(*a_);
  a_->front.SetMode(2);
  CNetworkConnection* connection = a_->front.Connection();
  ASSERT_NE(connection, nullptr);
  const auto told = [this] {
    std::vector<std::string> lines;
    for (const std::string& box : a_->boxes)
      if (box.find("rating") != std::string::npos) lines.push_back(box);
    return lines;
  };
  connection->ownRecord.entries[kCategoryBlitz].rating = 0;  // a row never filled
  a_->controller.UploadPlayerStats();
  connection->ownRecord.entries[kCategoryBlitz].rating = 1490;  // read on entering a folder
  a_->controller.UploadPlayerStats();
  connection->GiveOwnRating(kCategoryBlitz, 0);
  a_->controller.UploadPlayerStats();
  EXPECT_TRUE(told().empty()) << told().front();

  connection->GiveOwnRating(kCategoryBlitz, 1516);
  a_->controller.UploadPlayerStats();
  a_->controller.UploadPlayerStats();  // a later read of the record: said once
  EXPECT_EQ(told(), std::vector<std::string>{"notice Your new rating is: 1516"});
  a_->front.SetMode(0);
}

// Every new own record from the service goes to the web host as the
// player's statistics, whatever it says about the rating; a LAN sends none.
TEST_F(NetMenuPair, EachOwnRecordOfTheServiceGoesToTheWebHost) {
  StartGame(static_cast<std::int32_t>(4 | kSessionRated), 5, 3);
  As(*a_);
  std::vector<int> sent;  // the blitz rating of each record sent
  a_->controller.Hooks().sendPlayerUpdate = [&sent](const PlayerInfoRecord& own) {
    sent.push_back(own.entries[kCategoryBlitz].rating);
  };
  CNetworkConnection* connection = a_->front.Connection();
  ASSERT_NE(connection, nullptr);
  connection->ownRecord.entries[kCategoryBlitz].rating = 1490;
  a_->controller.UploadPlayerStats();  // on a LAN
  EXPECT_TRUE(sent.empty());
  a_->front.SetMode(2);
  a_->controller.UploadPlayerStats();
  connection->ownRecord.entries[kCategoryBlitz].rating = 1516;
  a_->controller.UploadPlayerStats();
  EXPECT_EQ(sent, (std::vector<int>{1490, 1516}));
  a_->front.SetMode(0);
}

// The side that waited in vain for a rated game's opponent wins it, and its
// rating moves as for a game played against the rating the opponent had
// when the game was kept; not for an unrated game or a gap of 400 or more.
TEST_F(NetMenuPair, AClaimedStoredGameMovesTheRatingAsAPlayedOneWould) {
  struct Case {
    std::uint32_t flags;
    int opponentRating;
    bool rated;
  };
  const Case cases[] = {
      {4 | kSessionRated, 1850, true}, {4 | kSessionRated, 1900, false}, {4, 1600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.opponentRating));
    TearDown();
    SetUp();
    UserRecord user;
    RatingCategory& blitz = user.onlineRatings[kLanRatingBlock + kCategoryBlitz];
    blitz.rating = 1500;
    a_->controller.Hooks().userStatistics = [&user] { return LanStatisticsOf(user); };
    a_->controller.Hooks().saveUserStatistics = [&user](const PlayerInfoRecord& r) {
      StoreLanStatistics(user, r);
    };
    StartGame(static_cast<std::int32_t>(c.flags), 5, 3);
    a_->front.ActiveSession().players.FindById(2)->record.entries[kCategoryBlitz].rating =
        static_cast<std::uint16_t>(c.opponentRating);
    ASSERT_TRUE(Play(*a_, "e2e4"));
    ASSERT_TRUE(Play(*b_, "e7e5"));
    As(*a_);
    a_->controller.OnPlayersChanged(1007, 0, 2, {});  // Black left
    ASSERT_TRUE(a_->controller.StoredGame().has_value());
    EXPECT_EQ(a_->controller.StoredGame()->opponentRating, c.opponentRating);

    a_->controller.FinishOnlineGame();
    EXPECT_EQ(blitz.rating > 1500, c.rated);
    EXPECT_EQ(blitz.winsAsWhite, c.rated ? 1 : 0);
    bool told = false;
    for (const std::string& box : a_->boxes)
      told = told ||
             (box.rfind("result ", 0) == 0 &&
              box.find("Your new rating is: " + std::to_string(blitz.rating)) != std::string::npos);
    EXPECT_EQ(told, c.rated);
    EXPECT_FALSE(a_->controller.StoredGame().has_value());
    // Claimed once only.
    a_->controller.FinishOnlineGame();
    EXPECT_EQ(blitz.winsAsWhite, c.rated ? 1 : 0);
  }
}

// After a finished game the host leaves its session to host the next one:
// its game server goes too, or the next game could not be hosted.
TEST_F(NetMenuPair, AHostLeavingAFinishedGameStopsItsServer) {
  StartGame();
  a_->connection->StartOperation(9);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(BlackResigns());
  ASSERT_EQ(a_->Game()->result, kBlackResigned);
  // The client leaves: its connection has no server to stop.
  b_->controller.LeaveOnlineGame();
  EXPECT_EQ(b_->front.GetConnectionState(), kConnectionOpen);
  As(*a_);
  EXPECT_EQ(a_->front.GetConnectionState(), kConnectionHosting);
  a_->controller.LeaveOnlineGame();
  EXPECT_EQ(a_->front.GetConnectionState(), kConnectionHostMode);
  EXPECT_EQ(a_->controller.InGameState(), 0);
}

// The link breaks after a White move that never reached Black: each side
// stores what it has, the host asks the stored opponent back, the game is
// made again under its uid, the two lists are joined by ply and both boards
// end on one position.
TEST_F(NetMenuPair, AGameCutByTheLinkIsResumedAndBothEndOnOneBoard) {
  StartGame();
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(Play(*b_, "e7e5"));
  ASSERT_TRUE(PlayLost(*a_, "g1f3"));
  const std::int32_t uid = a_->front.ActiveSession().info.uid;
  LoseTheLink();
  ASSERT_TRUE(a_->controller.IsResumePending());
  ASSERT_TRUE(b_->controller.IsResumePending());
  EXPECT_EQ(a_->controller.StoredGame()->moves.size(), 3u);
  EXPECT_EQ(b_->controller.StoredGame()->moves.size(), 2u);
  BothWaitForTheOpponent();

  // Somebody else in the lobby cannot ask for it.
  As(*b_);
  b_->connection->AddLobbyPlayer(5, "mallory", "10.0.0.5");
  CResumeGameMessage forged;
  forged.SetText("1 2 0 {x");
  std::vector<std::uint8_t> frame;
  GameMessageFrame::Build(kMsgResumeGame, 0, forged.Payload(), forged.PayloadLength(), frame);
  b_->connection->receivers.DispatchLobby(5, frame.data(), static_cast<int>(frame.size()));
  EXPECT_NE(b_->controller.Status(), 12);

  // The host asks; the other side says "Join game ".
  As(*a_);
  a_->controller.SendResumeGame(2, 255);
  const int refusedBefore = b_->controller.RefusedFrames();
  ASSERT_EQ(a_->connection->lobby.size(), 1u);
  Pump();
  EXPECT_EQ(b_->controller.RefusedFrames(), refusedBefore);
  ASSERT_EQ(b_->controller.Status(), 12);
  As(*b_);
  b_->controller.OnStatusBoxResult(kAnswerOk);
  Pump();
  b_->controller.OnlineTick();
  Pump();

  StartSessions(4 | kSessionPrivate, 5, 3, uid, true);
  Pump();
  EXPECT_FALSE(a_->controller.IsResumePending());
  EXPECT_FALSE(b_->controller.IsResumePending());
  EXPECT_EQ(a_->Game()->CursorPly(), 3);
  EXPECT_EQ(b_->Game()->CursorPly(), 3);
  EXPECT_EQ(Fen(*a_), Fen(*b_));
  EXPECT_FALSE(a_->controller.StoredGame().has_value());
  // The "Connecting" prompt asked for before the game began is not shown
  // over the board once it has begun: it would keep the moves off.
  for (Side* s : {a_.get(), b_.get()}) {
    As(*s);
    const std::size_t shown = s->boxes.size();
    s->controller.OnlineTick();
    s->controller.OnlineTick();
    for (std::size_t i = shown; i < s->boxes.size(); ++i)
      EXPECT_NE(s->boxes[i].rfind("box ", 0), 0u) << s->boxes[i];
    EXPECT_FALSE(s->controller.StatusWindowOpen());
  }
  // The game goes on from there.
  ASSERT_TRUE(Play(*b_, "b8c6"));
  EXPECT_EQ(Fen(*a_), Fen(*b_));
}

// A pair whose game lost its link on White's third ply (1.e4 e5 2.Nf3): both
// left, White offered the resumed game, Bert accepted and his steps went on
// until he is joining the session made again. uid_ is the lost session's.
class NetMenuResume : public LanPair {
 protected:
  void LoseLinkAndAcceptResume() {
    StartGame();
    ASSERT_TRUE(Play(*a_, "e2e4"));
    ASSERT_TRUE(Play(*b_, "e7e5"));
    ASSERT_TRUE(PlayLost(*a_, "g1f3"));
    uid_ = a_->front.ActiveSession().info.uid;
    LoseTheLink();
    BothWaitForTheOpponent();
    As(*a_);
    a_->controller.SendResumeGame(2, 255);
    Pump();
    ASSERT_EQ(b_->controller.Status(), 12);
    As(*b_);
    b_->controller.OnStatusBoxResult(kAnswerOk);
    Pump();
    for (int tick = 0; tick < 4; ++tick) {
      b_->controller.OnlineTick();
      Pump();
    }
  }
  std::int32_t uid_ = 0;
};

// The two sides' resumed games begin at different moments: the stored moves
// of whichever side begins first reach the other before its own game has
// begun. They must not be lost there, or that side stays on an empty board
// while the first waits for moves that never come. Either side may be first.
class NetMenuResumeOrder : public NetMenuResume, public ::testing::WithParamInterface<bool> {};

TEST_P(NetMenuResumeOrder, TheStoredMovesOfTheSideThatBeginsFirstAreNotLost) {
  LoseLinkAndAcceptResume();
  if (HasFatalFailure()) return;
  const std::int32_t uid = uid_;

  Side* first = GetParam() ? a_.get() : b_.get();
  StartSessions(4 | kSessionPrivate, 5, 3, uid, true, first);
  Pump();
  for (Side* s : {a_.get(), b_.get()}) {
    EXPECT_FALSE(s->controller.IsResumePending());
    EXPECT_EQ(s->Game()->CursorPly(), 3);
  }
  EXPECT_EQ(Fen(*a_), Fen(*b_));
  ASSERT_TRUE(Play(*b_, "b8c6"));
  EXPECT_EQ(Fen(*a_), Fen(*b_));
}

INSTANTIATE_TEST_SUITE_P(HostOrJoinerFirst, NetMenuResumeOrder, ::testing::Bool());

// Two ways lead the joiner into the session made again for a resumed game:
// his own resume, and the host's invitation back, which the lobby may bring
// late. One that comes while he is already in that session must not join it
// again: that would drop his connection, with the game's start that comes
// on it, and leave him off the board while the host waits for his moves.
TEST_F(NetMenuResume, AResumeInvitationThatComesAfterTheJoinDoesNotJoinAgain) {
  LoseLinkAndAcceptResume();
  if (HasFatalFailure()) return;
  const std::int32_t uid = uid_;

  StartSessions(4 | kSessionPrivate, 5, 3, uid, true, nullptr, [&] {
    As(*b_);
    const CSessionInfo listed = b_->front.ActiveSession().info;
    b_->controller.ShowInvitation(listed, 1);
    for (int tick = 0; tick < 4; ++tick)
      b_->front.Update();
    EXPECT_EQ(b_->front.ActiveSession().players.Count(), 2);
    EXPECT_EQ(b_->front.ActiveSession().InGameState(), 2);
  });
  Pump();
  for (Side* s : {a_.get(), b_.get()}) {
    EXPECT_FALSE(s->controller.IsResumePending());
    EXPECT_EQ(s->Game()->CursorPly(), 3);
  }
  EXPECT_EQ(Fen(*a_), Fen(*b_));
}

// Both sides wait for each other. The request of one reaches the other first,
// who resumes at once; the asker must hear that too, or the host would wait
// on while its opponent waits for a session that never comes.
TEST_F(NetMenuPair, WhenBothWaitTheFirstRequestStartsTheResumeOnBothSides) {
  StartGame();
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(Play(*b_, "e7e5"));
  const std::int32_t uid = a_->front.ActiveSession().info.uid;
  LoseTheLink();
  for (Side* s : {a_.get(), b_.get()}) {
    As(*s);
    s->front.Command(15);
    s->controller.OnStatusBoxResult(kAnswerYes);
    s->controller.OnlineTick();
    ASSERT_EQ(s->controller.Status(), 11);
  }
  // Bert (not the host) asks first.
  As(*b_);
  b_->controller.SendResumeGame(1, 255);
  Pump();
  EXPECT_NE(a_->controller.Status(), 11);
  EXPECT_EQ(a_->front.ActiveSession().info.uid, uid);
  EXPECT_NE(a_->front.ActiveSession().info.flags & kSessionPrivate, 0);
  // The agreement crossing Bert's own start changes nothing there.
  EXPECT_NE(b_->controller.Status(), 11);
  EXPECT_TRUE(b_->controller.IsResumePending());

  StartSessions(4 | kSessionPrivate, 5, 3, uid, true);
  Pump();
  EXPECT_EQ(a_->Game()->CursorPly(), 2);
  EXPECT_EQ(Fen(*a_), Fen(*b_));
}

// Two stored games that disagree on a ply are not played on: the resumed
// game is adjourned on both sides with a word why.
TEST_F(NetMenuPair, StoredGamesThatDisagreeAdjournTheResumedGameOnBoth) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qv_mismatch_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  b_->controller.Hooks().userFolder = [folder] { return folder; };
  StartGame();
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(Play(*b_, "e7e5"));
  const std::int32_t uid = a_->front.ActiveSession().info.uid;
  As(*a_);
  a_->controller.OnPlayersChanged(1007, 0, 2, {});
  ASSERT_TRUE(a_->controller.StoredGame().has_value());
  // B's copy holds another second move.
  StoredResumableGame other = *a_->controller.StoredGame();
  other.host = false;
  other.colourByte = 0;
  other.opponentName = "anna";
  other.opponentName2 = "10.0.0.1";
  other.moves[1].from = kD7;
  other.moves[1].to = kD5;
  ASSERT_TRUE(SaveResumableGame(folder, other));
  As(*b_);
  b_->front.Command(15);
  ASSERT_TRUE(b_->controller.LoadStoredGame());
  As(*a_);
  a_->front.Command(15);
  a_->controller.OnStatusBoxResult(kAnswerYes);
  a_->controller.SendResumeGame(2, 255);
  Pump();
  ASSERT_EQ(b_->controller.Status(), 12);
  As(*b_);
  b_->controller.OnStatusBoxResult(kAnswerOk);
  Pump();
  b_->controller.OnlineTick();
  Pump();
  StartSessions(4 | kSessionPrivate, 5, 3, uid, true);
  Pump();
  for (Side* s : {a_.get(), b_.get()}) {
    EXPECT_TRUE(Shown(*s, std::string("chat ") + kResumeMismatchText));
    EXPECT_EQ(s->Game()->result, kGameAdjourned);
    EXPECT_EQ(s->Game()->CursorPly(), 0);
  }
  std::filesystem::remove_all(folder);
}

TEST_F(NetMenuPair, TheHistoryGetsOneGameForEachFinishedGame) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qv_history_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  a_->controller.Hooks().userFolder = [folder] { return folder; };
  StartGame();
  ASSERT_TRUE(Play(*a_, "f2f3"));
  ASSERT_TRUE(Play(*b_, "e7e5"));
  ASSERT_TRUE(Play(*a_, "g2g4"));
  ASSERT_TRUE(Play(*b_, "d8h4"));
  EXPECT_EQ(a_->controller.RefusedFrames(), 0);
  EXPECT_EQ(Fen(*a_), Fen(*b_));
  EXPECT_EQ(a_->Game()->result, b_->Game()->result);
  EXPECT_NE(a_->Game()->result, 0);
  // A second end of the same game writes nothing more.
  EXPECT_EQ(a_->controller.OnlineGameOver(kWhiteResigned, true, nullptr), 0);
  // The rematch ends by resignation and is appended.
  As(*a_);
  ASSERT_TRUE(a_->controller.RequestRematch());
  Pump();
  As(*b_);
  b_->controller.OnQuestionAnswer(GameQuestion::kRematch, kAnswerYes);
  Pump();
  ASSERT_TRUE(Play(*b_, "e2e4"));
  As(*a_);
  a_->controller.AskResign();
  a_->controller.OnQuestionAnswer(GameQuestion::kResign, kAnswerYes);
  Pump();
  ASSERT_EQ(b_->Game()->result, kBlackResigned);

  const std::filesystem::path history = folder / kOnlineHistoryFile;
  std::ifstream in(history);
  std::stringstream text;
  text << in.rdbuf();
  const std::string pgn = text.str();
  EXPECT_NE(pgn.find("[White \"anna\"]"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("[White \"bert\"]"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("0-1"), std::string::npos);
  EXPECT_NE(pgn.find("1-0"), std::string::npos);
  // The PGN tool reads both games without a word of warning.
  const std::string tool = std::string(QV_GAMES_DIR) + "/pgn-extract";
  if (access(tool.c_str(), X_OK) == 0) {
    const std::filesystem::path copy = folder / "copy.pgn";
    const std::string command = tool + " -s -o " + copy.string() + " " + history.string() + " 2>&1";
    std::string said;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        said += buffer;
      pclose(pipe);
    }
    EXPECT_EQ(said, "");
    std::ifstream copied(copy);
    std::stringstream copiedText;
    copiedText << copied.rdbuf();
    std::size_t games = 0;
    for (std::size_t at = copiedText.str().find("[Event "); at != std::string::npos;
         at = copiedText.str().find("[Event ", at + 1))
      ++games;
    EXPECT_EQ(games, 2u) << copiedText.str();
  }
  std::filesystem::remove_all(folder);
}

// --- the status prompt ---

TEST_F(NetMenuPair, ThePromptBoxNeverBlocksAndAPromptRaisedMeanwhileIsKept) {
  CNetMenuInterface& c = a_->controller;
  ASSERT_TRUE(c.SetStatus(21, 6));
  c.RequestRefresh(true);
  c.OnlineTick();
  ASSERT_TRUE(c.BoxShown());
  EXPECT_TRUE(Shown(*a_, "box Could not connect to session"));
  // Raised while the box is open and outranked: kept, not lost.
  c.SetStatus(22, 2);
  c.RequestRefresh(true);
  c.OnlineTick();
  EXPECT_EQ(a_->boxes.size(), 1u);  // not opened twice
  c.OnStatusBoxResult(kAnswerOk);
  EXPECT_FALSE(c.BoxShown());
  c.OnlineTick();
  EXPECT_TRUE(Shown(*a_, "box Could not create session"));
}

// Service errors are the online service's: in LAN mode one reported
// anyway is not appended to the next prompt's text.
TEST_F(NetMenuPair, ALanPromptCarriesNoServiceError) {
  CNetMenuInterface& c = a_->controller;
  a_->front.SetMode(kModeLan);
  c.ServiceErrorText(11, "Incorrect password.", 1);
  ASSERT_TRUE(c.SetStatus(20, 6));
  EXPECT_EQ(c.MessageText(), "Could not connect to session");
}

// Change User asks first; only its yes leaves the game and starts the
// change-user task, whose new log-in is the room's.
TEST_F(NetMenuPair, ChangeUserAsksAndOnlyItsYesStartsTheNewLogIn) {
  CNetMenuInterface& c = a_->controller;
  for (const int answer : {kAnswerNo, kAnswerYes}) {
    SCOPED_TRACE(answer);
    a_->boxes.clear();
    c.AskChangeUser();
    c.OnlineTick();
    ASSERT_TRUE(Shown(*a_, "box Are you sure you want to change your online user?"));
    EXPECT_EQ(c.PendingMessageCode(), kMessageChangeUser);
    c.OnStatusBoxResult(answer);
    EXPECT_EQ(a_->front.GetTask(kTaskChangeUser) != nullptr, answer == kAnswerYes);
    EXPECT_EQ(c.PendingMessageCode(), 0);
  }
  int logIns = 0;
  c.Hooks().logInAgain = [&logIns] { ++logIns; };
  const int before = a_->front.PendingCommand();
  c.LoginAndSetUp();
  EXPECT_EQ(logIns, 1);
  EXPECT_EQ(a_->front.PendingCommand(), before) << "the set-up is the room's";
}

// Modify User Info's answers from the service: the fetched details run the
// command again (a failed fetch only refreshes the prompt), a confirmed
// change keeps the account, a refused one does not.
TEST_F(NetMenuPair, TheAccountsAnswersGoOnWithModifyUserInfo) {
  CNetMenuInterface& c = a_->controller;
  std::vector<std::string> heard;
  c.Hooks().postCommand = [&heard](int command) {
    heard.push_back("post " + std::to_string(command));
  };
  c.Hooks().accountConfirmed = [&heard](int code) {
    heard.push_back("kept " + std::to_string(code));
  };
  a_->front.Command(1);  // the connection
  ASSERT_NE(a_->connection, nullptr);
  a_->connection->answeredLater = {30, 31};
  const struct {
    int command;
    int result;
    const char* expected;
  } cases[] = {
      {30, kCommandDone, "post 40226"},
      {30, kCommandFailed, ""},
      {31, kCommandDone, "kept 31"},
      {31, kCommandFailed, ""},
  };
  for (const auto& step : cases) {
    SCOPED_TRACE(std::to_string(step.command) + " " + std::to_string(step.result));
    heard.clear();
    a_->front.Command(step.command);
    ASSERT_EQ(a_->front.PendingCommand(), step.command);
    a_->front.CompleteCommand(step.result, 72, 4);
    EXPECT_EQ(a_->front.PendingCommand(), 0);
    EXPECT_EQ(heard.empty() ? "" : heard.front(), std::string(step.expected));
    EXPECT_LE(heard.size(), 1u);
  }
}

// The leave and disconnect questions describe the session being left; Yes
// to the disconnect question leaves the game (the opponent wins), No keeps
// it going.
TEST_F(NetMenuPair, TheLeaveQuestionsDescribeTheGameAndTheDisconnectAnswerLeavesIt) {
  CNetMenuInterface& c = a_->controller;
  // Outside any session: only the disconnect question has words.
  ASSERT_TRUE(c.SetStatus(6, 1));
  c.RequestRefresh(true);
  c.OnlineTick();
  EXPECT_TRUE(Shown(*a_,
                    "box This operation will disconnect you from the game servers. Are you "
                    "sure you want to continue?"));
  c.OnStatusBoxResult(kAnswerYes);  // no game: nothing to leave
  EXPECT_EQ(c.SessionSummaryText(), " ");

  StartGame(4 | 0x100, 5, 3);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  const std::string playing =
      "You are currently playing vs bert (Expert (rated), 0/0 spectators, Fischer 5/3). Do you "
      "want to resign this game?";
  for (int state : {3, 4, 5, 6}) {
    SCOPED_TRACE(state);
    a_->boxes.clear();
    ASSERT_TRUE(c.SetStatus(state, 1));
    c.RequestRefresh(true);
    c.OnlineTick();
    EXPECT_TRUE(Shown(*a_, "box " + playing)) << (a_->boxes.empty() ? "" : a_->boxes.back());
    c.OnStatusBoxResult(kAnswerNo);
    EXPECT_EQ(a_->Game()->result, 0);
  }
  As(*a_);
  ASSERT_TRUE(c.SetStatus(6, 1));
  c.OnStatusBoxResult(kAnswerYes);
  Pump();
  EXPECT_EQ(a_->Game()->result, kWhiteResigned);
  EXPECT_EQ(b_->Game()->result, kWhiteResigned);
  EXPECT_EQ(c.InGameState(), 0);
}

// The leave question asked for a window's action (a challenge, say): No
// keeps the game and forgets the action; Yes leaves the game and then hands
// the action back, once.
TEST_F(NetMenuPair, YesToTheLeaveQuestionLeavesTheGameThenRunsThePendingActionOnce) {
  CNetMenuInterface& c = a_->controller;
  std::vector<int> ran;
  c.Hooks().runPendingAction = [&](int action) {
    ran.push_back(action);
    EXPECT_EQ(c.InGameState(), 0);  // the game is left first
  };
  StartGame(4 | 0x100, 5, 3);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  c.SetPendingAction(1280);
  ASSERT_TRUE(c.SetStatus(3, 1));
  c.OnStatusBoxResult(kAnswerNo);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(c.PendingAction(), -1);
  EXPECT_NE(c.InGameState(), 0);
  c.SetPendingAction(0);  // Create game's Create is action 0
  ASSERT_TRUE(c.SetStatus(3, 1));
  c.OnStatusBoxResult(kAnswerYes);
  EXPECT_EQ(ran, std::vector<int>{0});
  EXPECT_EQ(c.InGameState(), 0);
  // Asked again: nothing left to run.
  ASSERT_TRUE(c.SetStatus(3, 1));
  c.OnStatusBoxResult(kAnswerYes);
  EXPECT_EQ(ran, std::vector<int>{0});
}

// The question before another lobby folder: Yes leaves the running game and
// runs Change Lobby again (which then moves); No leaves the game alone and
// runs nothing.
TEST_F(NetMenuPair, TheChangeLobbyQuestionLeavesTheGameOnlyOnYes) {
  CNetMenuInterface& c = a_->controller;
  std::vector<int> posted;
  c.Hooks().postCommand = [&posted](int command) { posted.push_back(command); };
  StartGame(4 | 0x100, 5, 3);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(c.SetStatus(kStatusChangeLobby, 1));
  c.RequestRefresh(true);
  c.OnlineTick();
  EXPECT_TRUE(Shown(*a_,
                    "box Joining another game lobby will disconnect you temporarily from the "
                    "Plexnet servers. All games you're currently playing/watching will be lost. "
                    "Are you sure you want to join another lobby? "));
  c.OnStatusBoxResult(kAnswerNo);
  EXPECT_TRUE(posted.empty());
  EXPECT_NE(c.InGameState(), 0);

  ASSERT_TRUE(c.SetStatus(kStatusChangeLobby, 1));
  c.OnStatusBoxResult(kAnswerYes);
  Pump();
  EXPECT_EQ(posted, std::vector<int>{kCommandChangeLobby});
  EXPECT_EQ(a_->Game()->result, kWhiteResigned);
  EXPECT_EQ(c.InGameState(), 0);
}

// The Player List's challenge to a player who hosts a listed game asks
// first: join his game, or send the challenge anyway. The text names a
// simultaneous exhibition as such and any other game by its category and
// whether it is rated; the box has "Join game " and "Send Challenge".
TEST_F(NetMenuPair, AChallengedHostsGameIsOfferedToJoinWithItsOwnText) {
  CNetMenuInterface& c = a_->controller;
  std::vector<std::pair<std::string, int>> opened;
  c.Hooks().openStatusBox = [&opened](const std::string& text, int buttons) {
    opened.emplace_back(text, buttons);
  };
  const struct {
    std::uint32_t flags;
    int minutes, bonus;
    const char* text;
  } cases[] = {
      {4 | kSessionRated, 5, 3,
       "Player bert has already created a game Blitz (Rated). Either join the game or send your "
       "challenge."},
      {1, 60, 0,
       "Player bert has already created a game Standard (Unrated). Either join the game or send "
       "your challenge."},
      {4 | kSessionRated | kSessionSimul, 5, 3,
       "Player bert has already created a simultaneous game. Either join the game or send your "
       "challenge."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    opened.clear();
    c.AskJoinOrChallenge(2, "bert", k.flags, k.minutes, k.bonus);
    EXPECT_EQ(c.Status(), kStatusMessage);
    EXPECT_EQ(c.HostingPlayer(), 2);
    c.OnlineTick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, k.text);
    EXPECT_EQ(opened[0].second, kButtonsJoinOrChallenge);
    c.OnStatusBoxResult(kAnswerOk);
    EXPECT_EQ(c.HostingPlayer(), kNoPlayer);
  }
}

// An exhibition begins in a room that shows its idle lobby board, as every
// room does: the lobby board goes and the exhibition's board takes its place,
// the opponent's waiting window goes, and the host's move reaches the
// opponent.
TEST_F(NetMenuPair, AnExhibitionBeginsInARoomThatShowsItsLobbyBoard) {
  GameRecord* lobby = a_->controller.CreateOnlineGame(true);
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(RegisterGame(lobby, a_->controller.Room()));
  int closedA = 0, closedB = 0;
  a_->controller.Hooks().closeSimulWindow = [&closedA] { ++closedA; };
  b_->controller.Hooks().closeSimulWindow = [&closedB] { ++closedB; };
  StartGame(4 | kSessionSimul);
  // The opponent's waiting window went; the host's closed with its Start.
  EXPECT_EQ(closedA, 0);
  EXPECT_EQ(closedB, 1);
  ASSERT_NE(a_->controller.Simul(), nullptr);
  ASSERT_NE(a_->Game(), nullptr);
  EXPECT_NE(a_->Game(), lobby);
  EXPECT_EQ(a_->controller.Simul()->ShownGame(), a_->Game());
  ASSERT_TRUE(Play(*a_, "e2e4"));
  Pump();
  EXPECT_EQ(Fen(*b_).rfind("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b", 0), 0u) << Fen(*b_);
}

// The host's status line names the opening of the board he is shown: a
// switch to another board does not leave the last board's opening there.
TEST_F(NetMenuPair, AnExhibitionsStatusLineFollowsTheBoardTheHostSwitchesTo) {
  const GamePlayOptions options = PlayOptions();
  PlayOptions().announceOpenings = true;
  PlayOptions().currentRoom = 16;
  std::string status;
  Services().ShowStatusText = [&status](int line, const std::string& text) {
    if (line == 0) status = text;
  };
  Services().ClearStatusText = [&status](int line) {
    if (line == 0) status.clear();
  };
  Services().OpeningTextOfLine = [](const MoveRecord*, int ply) {
    return ply > 0 ? "line of " + std::to_string(ply) : std::string();
  };
  // Anna's exhibition has a second opponent, cyra, whose copy is not here.
  StartGame(4 | kSessionSimul, 5, 3, [this] {
    a_->front.ActiveSession().AddPlayer(3, "cyra", false, "10.0.0.3", "10.0.0.3");
  });
  SimulExhibition* simul = a_->controller.Simul();
  ASSERT_NE(simul, nullptr);
  ASSERT_NE(simul->Find(3), nullptr);
  As(*a_);
  if (simul->CurrentBoardId() != 2) a_->controller.SwitchSimulBoard(2);
  ASSERT_EQ(simul->CurrentBoardId(), 2);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  Pump();
  ASSERT_TRUE(Play(*b_, "e7e5"));
  Pump();
  EXPECT_EQ(status, "line of 2");
  As(*a_);
  a_->controller.SwitchSimulBoard(3);
  ASSERT_EQ(simul->CurrentBoardId(), 3);
  EXPECT_EQ(status, "");
  a_->controller.SwitchSimulBoard(2);
  EXPECT_EQ(status, "line of 2");
  PlayOptions() = options;
}

// The opponent resigns his board of a one-board exhibition: both copies end
// that board, stop its clocks and show its result.
TEST_F(NetMenuPair, AnExhibitionBoardThatEndsStopsItsClocksAndShowsItsResultOnBothCopies) {
  StartGame(4 | kSessionSimul);
  ASSERT_NE(a_->controller.Simul(), nullptr);
  ASSERT_NE(b_->controller.Simul(), nullptr);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  Pump();
  ASSERT_TRUE(BlackResigns());
  for (Side* peer : {a_.get(), b_.get()}) {
    GameRecord* game = peer->controller.Simul()->ShownGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->result, kBlackResigned);
    EXPECT_NE(game->flags & kClocksStopped, 0u);
    EXPECT_TRUE(Shown(*peer, "result Black Resigned"));
    EXPECT_FALSE(Shown(*peer, "result rematch"));
  }
}

// The host's result box of a finished board goes with that board: a switch
// to a running one takes it away (and it is not told again on return).
TEST_F(NetMenuPair, AFinishedBoardsResultBoxGoesWhenTheHostSwitchesAway) {
  StartGame(4 | kSessionSimul, 5, 3, [this] {
    a_->front.ActiveSession().AddPlayer(3, "cyra", false, "10.0.0.3", "10.0.0.3");
  });
  SimulExhibition* simul = a_->controller.Simul();
  ASSERT_NE(simul, nullptr);
  int closed = 0;
  a_->controller.Hooks().closeResultBox = [&closed] { ++closed; };
  As(*a_);
  if (simul->CurrentBoardId() != 2) a_->controller.SwitchSimulBoard(2);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  Pump();
  ASSERT_TRUE(BlackResigns());
  ASSERT_TRUE(Shown(*a_, "result Black Resigned"));
  ASSERT_TRUE(a_->controller.ResultBoxOpen());
  As(*a_);
  a_->controller.SwitchSimulBoard(3);
  ASSERT_EQ(simul->CurrentBoardId(), 3);
  EXPECT_FALSE(a_->controller.ResultBoxOpen());
  EXPECT_EQ(closed, 1);
  a_->boxes.clear();
  a_->controller.SwitchSimulBoard(2);
  EXPECT_FALSE(Shown(*a_, "result Black Resigned"));
}

// Once a personality plays for the exhibition's host, each draw offer is
// answered at once as that side's engine judges its board and nobody is
// asked: an offer held from before on a board the rotation reaches, an offer
// on a board the host does not show, and one on the shown board. Cora sits
// at a second board that only the host's copy has.
TEST_F(NetMenuPair, TheComputerPlayingForAnExhibitionsHostAnswersEveryDrawOfferAtOnce) {
  StartGame(4 | kSessionSimul, 5, 3, [this] {
    a_->front.ActiveSession().AddPlayer(3, "cora", false, "10.0.0.3", "10.0.0.3");
  });
  SimulExhibition* simul = a_->controller.Simul();
  ASSERT_NE(simul, nullptr);
  ASSERT_NE(simul->Find(3), nullptr);
  ASSERT_EQ(simul->CurrentBoardId(), 2);
  const auto coraOffers = [this] {
    As(*a_);
    const std::vector<std::uint8_t> frame = CommandFrame(kCmdDrawOffer, kColourBlack, 3);
    const CPlayer* cora = a_->front.ActiveSession().players.FindById(3);
    a_->front.Receivers().DispatchSession(3, frame.data(), static_cast<int>(frame.size()),
                                          cora != nullptr ? cora->moveReceiver : nullptr);
    Pump();
  };
  const auto seen = [](const Side& s, const std::string& line) {
    return std::count(s.boxes.begin(), s.boxes.end(), line);
  };
  const std::string coraRefused = "chat Draw rejected at table (cora)";

  // While a person hosts, Cora's offer waits on her board.
  ASSERT_TRUE(Play(*a_, "e2e4"));
  coraOffers();
  EXPECT_EQ(seen(*a_, coraRefused), 0);

  // The host's side goes to a personality on the host's copy.
  As(*a_);
  a_->controller.OnSwitchToAI(SwitchToAI{1, "Corvid", 1900});
  ASSERT_EQ(a_->controller.ComputerSideName(0), "Corvid");

  // The rotation comes to Cora's board: the held offer is answered there.
  // No engine plays the host's side in this copy, so nothing judges the
  // position and the answer is no.
  a_->controller.SwitchSimulBoard(kNextSimulBoard);
  Pump();
  ASSERT_EQ(simul->CurrentBoardId(), 3);
  EXPECT_EQ(seen(*a_, coraRefused), 1);
  // Back at Bert's board, Cora's next offer is answered on her board at once.
  a_->controller.SwitchSimulBoard(kNextSimulBoard);
  Pump();
  ASSERT_EQ(simul->CurrentBoardId(), 2);
  coraOffers();
  EXPECT_EQ(seen(*a_, coraRefused), 2);
  EXPECT_EQ(simul->Find(3)->game->result, 0);

  // On the shown board: refused while the engine sees no reason, accepted
  // once it finds its side lost after thirty plies.
  As(*b_);
  ASSERT_TRUE(b_->controller.OfferDraw());
  Pump();
  EXPECT_EQ(seen(*b_, "chat Draw rejected at table (bert)"), 1);
  ASSERT_EQ(a_->Game()->result, 0);
  const char* const moves[] = {"e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1",
                               "f8e7", "f1e1", "b7b5", "a4b3", "d7d6", "c2c3", "e8g8", "h2h3",
                               "c6b8", "d2d4", "b8d7", "c3c4", "c7c6", "c4b5", "a6b5", "b1c3",
                               "c8b7", "c1g5", "b5b4", "c3b1", "h7h6", "g5h4"};
  bool white = false;
  for (const char* move : moves) {
    ASSERT_TRUE(Play(white ? *a_ : *b_, move)) << move;
    white = !white;
  }
  GameRecord* hostBoard = a_->Game();
  ASSERT_EQ(hostBoard->CursorPly(), 31);
  EXPECT_EQ(seen(*a_, "question 2"), 0) << "nobody is asked";
  hostBoard->white.kind = kEnginePlayer;
  hostBoard->white.role = kRoleWhite;
  hostBoard->white.lastLine.score = -300;
  As(*b_);
  ASSERT_TRUE(b_->controller.OfferDraw());
  Pump();
  EXPECT_EQ(seen(*b_, "chat Draw accepted at table (bert)"), 1);
  EXPECT_EQ(hostBoard->result, kDrawAgreement);
  EXPECT_EQ(b_->Game()->result, kDrawAgreement);
  EXPECT_EQ(simul->Find(3)->game->result, 0) << "Cora's board plays on";
  EXPECT_EQ(seen(*a_, "question 2"), 0);
}

// The status line speaks of the board shown: a check on Bert's board goes
// when the host moves on to Cora's board, which only the host's copy has.
TEST_F(NetMenuPair, AnExhibitionsStatusLineLeavesWithTheBoardItSpeaksOf) {
  StartGame(4 | kSessionSimul, 5, 3, [this] {
    a_->front.ActiveSession().AddPlayer(3, "cora", false, "10.0.0.3", "10.0.0.3");
  });
  struct OptionsKept {
    GamePlayOptions saved = PlayOptions();
    ~OptionsKept() { PlayOptions() = saved; }
  } kept;
  PlayOptions().hasBoardView = true;
  PlayOptions().announceCheck = true;
  std::string status;
  Services().ShowStatusText = [&status](int line, const std::string& text) {
    if (line == 0) status = text;
  };
  Services().ClearStatusText = [&status](int line) {
    if (line == 0) status.clear();
  };
  ASSERT_EQ(a_->controller.Simul()->CurrentBoardId(), 2);
  for (const char* move : {"e2e4", "f7f6", "d1h5"})
    ASSERT_TRUE(Play(move[1] == '7' ? *b_ : *a_, move)) << move;
  ASSERT_EQ(status, "Check");
  As(*a_);
  a_->controller.SwitchSimulBoard(3);
  ASSERT_EQ(a_->controller.Simul()->CurrentBoardId(), 3);
  EXPECT_EQ(status, "");
}

// What one copy told the web host of its live games.
struct LiveReports {
  std::vector<std::string> starts;  // "white black id text-nonempty"
  std::vector<std::string> moves;   // "id from to ply fen"
  std::vector<std::string> ends;    // "id result"
};

void RecordLiveReports(Side& side, LiveReports& out) {
  NetMenuServices& h = side.controller.Hooks();
  h.liveGameStarted = [&out](const std::string& white, const std::string& black, std::uint32_t id,
                             const std::string& text) {
    out.starts.push_back(white + " " + black + " " + std::to_string(id) +
                         (text.empty() ? " no-text" : " text"));
  };
  h.liveMovePlayed = [&out](std::uint32_t id, std::uint8_t from, std::uint8_t to, std::uint32_t,
                            std::uint16_t, const std::string& fen, int ply) {
    out.moves.push_back(std::to_string(id) + " " + std::to_string(from) + " " + std::to_string(to) +
                        " " + std::to_string(ply) + " " + fen);
  };
  h.liveGameEnded = [&out](std::uint32_t id, int result) {
    out.ends.push_back(std::to_string(id) + " " + std::to_string(result));
  };
}

// Only the host of a session on the online service that is neither a
// lesson nor private announces the game (an exhibition each board); each
// player reports the end under his game's live-game id, a lesson's teacher
// none.
TEST_F(NetMenuPair, TheHostAnnouncesLiveGamesAndThePlayersReportTheirEnd) {
  const struct {
    const char* name;
    bool service;
    std::uint32_t flags;
    bool announced;
    bool hostEnds;
  } cases[] = {
      {"rated game", true, 4 | kSessionRated, true, true},
      {"unrated game", true, 4, true, true},
      {"on a LAN", false, 4 | kSessionRated, false, false},
      {"lesson", true, 4 | kSessionLesson, false, false},
      {"private game", true, 4 | kSessionPrivate, false, true},
      {"exhibition board", true, 4 | kSessionSimul, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    serviceMode_ = c.service;
    LiveReports host, guest;
    RecordLiveReports(*a_, host);
    RecordLiveReports(*b_, guest);
    StartGame(static_cast<std::int32_t>(c.flags));
    ASSERT_NE(a_->Game(), nullptr);
    const std::string hostId = std::to_string(a_->Game()->onlineWord);
    const std::string guestId = std::to_string(b_->Game()->onlineWord);
    if (c.announced)
      EXPECT_EQ(host.starts, std::vector<std::string>{"anna bert " + hostId + " text"});
    else
      EXPECT_TRUE(host.starts.empty());
    EXPECT_TRUE(guest.starts.empty());

    As(*a_);
    a_->controller.OnlineGameOver(kDrawAgreement, true, a_->Game());
    As(*b_);
    b_->controller.OnlineGameOver(kDrawAgreement, true, b_->Game());
    const std::string result = std::to_string(kDrawAgreement);
    EXPECT_EQ(host.ends, c.hostEnds ? std::vector<std::string>{hostId + " " + result}
                                    : std::vector<std::string>{});
    EXPECT_EQ(guest.ends, c.service ? std::vector<std::string>{guestId + " " + result}
                                    : std::vector<std::string>{});
  }
}

// Both players of a ladder game on the online service tell its end (the
// web host books it once both agree), with the ladder and the names by
// colour; a watcher, a LAN game, a game of no ladder or one without a
// result tells nothing.
TEST_F(NetMenuPair, EachPlayerReportsTheEndOfALadderGame) {
  const struct {
    const char* name;
    bool service;
    std::int32_t flags;
    int result;
    bool reported;
  } cases[] = {
      {"ladder game", true, 4 | kSessionRated | kSessionLadder, kBlackCheckmated, true},
      {"on a LAN", false, 4 | kSessionRated | kSessionLadder, kBlackCheckmated, false},
      {"no ladder", true, 4 | kSessionRated, kBlackCheckmated, false},
      {"adjourned", true, 4 | kSessionRated | kSessionLadder, kGameAdjourned, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    serviceMode_ = c.service;
    std::vector<std::string> host, guest;
    for (auto [side, out] : {std::pair{a_.get(), &host}, std::pair{b_.get(), &guest}})
      side->controller.Hooks().reportLadderGame = [out](std::int32_t ladder,
                                                        const std::string& white,
                                                        const std::string& black, int result) {
        out->push_back(std::to_string(ladder) + " " + white + " " + black + " " +
                       std::to_string(result));
      };
    StartGame(static_cast<std::int32_t>(c.flags));
    a_->front.ActiveSession().info.eventId = 7;
    b_->front.ActiveSession().info.eventId = 7;
    As(*a_);
    a_->controller.OnlineGameOver(c.result, true, a_->Game());
    As(*b_);
    b_->controller.OnlineGameOver(c.result, true, b_->Game());
    const std::vector<std::string> told =
        c.reported ? std::vector<std::string>{"7 anna bert " + std::to_string(c.result)}
                   : std::vector<std::string>{};
    EXPECT_EQ(host, told);
    EXPECT_EQ(guest, told);
  }
}

// The host tells the web host its own moves, with the position after each
// and its ply; the guest tells none, and the host does not pass on the
// guest's.
TEST_F(NetMenuPair, TheHostReportsItsOwnMovesToTheWebHost) {
  serviceMode_ = true;
  LiveReports host, guest;
  RecordLiveReports(*a_, host);
  RecordLiveReports(*b_, guest);
  StartGame(4 | kSessionRated);
  const std::string id = std::to_string(a_->Game()->onlineWord);
  ASSERT_TRUE(Play(*a_, "e2e4"));
  Pump();
  ASSERT_TRUE(Play(*b_, "e7e5"));
  Pump();
  ASSERT_TRUE(Play(*a_, "g1f3"));
  Pump();
  EXPECT_EQ(host.moves,
            (std::vector<std::string>{
                id + " 100 68 1 rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0",
                id + " 118 85 3 rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 0"}));
  EXPECT_TRUE(guest.moves.empty());
}

// OK joins the game (the page's selected row), any other answer challenges
// the player; either runs once the box is closed, so a prompt the join or
// the challenge raises is not closed with it. Asked while a weightier
// prompt is open, the question waits and comes up after it.
TEST_F(NetMenuPair, TheJoinOrChallengeAnswerJoinsOrChallengesOnceTheBoxIsClosed) {
  CNetMenuInterface& c = a_->controller;
  std::vector<std::string> done;
  c.Hooks().joinHostedGame = [&] {
    done.push_back("join");
    c.SetStatus(21, 6);  // the join's own prompt
  };
  c.Hooks().challengeAnyway = [&](std::uint16_t id) {
    done.push_back("challenge " + std::to_string(id));
  };
  for (const int answer : {kAnswerOk, kAnswerCancel, kAnswerNo}) {
    SCOPED_TRACE(answer);
    done.clear();
    c.ResetStatus();
    c.AskJoinOrChallenge(3, "cleo", 4 | kSessionRated, 5, 3);
    c.OnlineTick();
    ASSERT_TRUE(c.BoxShown());
    c.OnStatusBoxResult(answer);
    EXPECT_EQ(done, std::vector<std::string>{answer == kAnswerOk ? "join" : "challenge 3"});
    EXPECT_EQ(c.Status(), answer == kAnswerOk ? 21 : kStatusIdle);
  }

  // Waiting behind a weightier prompt: shown with its text once that closes.
  c.ResetStatus();
  done.clear();
  a_->boxes.clear();
  ASSERT_TRUE(c.SetStatus(22, 6));
  c.RequestRefresh(true);
  c.OnlineTick();
  c.AskJoinOrChallenge(3, "cleo", 4 | kSessionRated, 5, 3);
  c.OnlineTick();
  EXPECT_EQ(a_->boxes, std::vector<std::string>{"box Could not create session"});
  c.OnStatusBoxResult(kAnswerOk);
  EXPECT_TRUE(done.empty());  // the other prompt's OK is not this question's
  c.OnlineTick();
  ASSERT_EQ(a_->boxes.size(), 2u);
  EXPECT_EQ(a_->boxes[1].rfind("box Player cleo has already created a game Blitz", 0), 0u)
      << a_->boxes[1];
  c.OnStatusBoxResult(kAnswerCancel);
  EXPECT_EQ(done, std::vector<std::string>{"challenge 3"});
}

// The tournament watch's questions and the question at the end of a
// tournament: Yes and No with their own texts; a yes goes to the tournament
// area (the command that toggles it), a no does nothing; a question asked
// behind a weightier prompt keeps its text and its answer until it is shown.
// Black's question while White waits at the game: a yes joins it, as the
// area's Join scheduled game does.
TEST_F(NetMenuPair, TournamentQuestionsSendAYesToTheTournamentArea) {
  CNetMenuInterface& c = a_->controller;
  std::vector<int> posted;
  c.Hooks().postCommand = [&posted](int command) { posted.push_back(command); };
  std::vector<std::pair<std::string, int>> opened;
  c.Hooks().openStatusBox = [&opened](const std::string& text, int buttons) {
    opened.emplace_back(text, buttons);
  };
  const std::string noMoreGames =
      "There are no more matches in the tournament. Do you wish to Leave the Tournament Area?";
  const std::string opponentWaits =
      "Your Opponent is waiting for you to play the next tournament match. Do you wish to join "
      "the game?";
  const struct {
    int code;  // a message, or a state of the prompt (below 100)
    int answer;
    int posts;  // the command posted, 0 for none
  } cases[] = {
      {128, kAnswerYes, kCommandTournamentArea},
      {130, kAnswerNo, 0},
      {131, kAnswerYes, kCommandTournamentArea},
      {185, kAnswerYes, kCommandTournamentArea},
      {185, kAnswerCancel, 0},
      {kStatusNoMoreTournamentGames, kAnswerYes, kCommandTournamentArea},
      {kStatusNoMoreTournamentGames, kAnswerNo, 0},
      {kStatusTournamentOpponentWaiting, kAnswerYes, kCommandCreateOnlineGame},
      {kStatusTournamentOpponentWaiting, kAnswerNo, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.code) + " " + std::to_string(k.answer));
    posted.clear();
    opened.clear();
    c.ResetStatus();
    std::string text = "question " + std::to_string(k.code);
    if (k.code < 100) {
      ASSERT_TRUE(c.SetStatus(k.code, 8));
      c.RequestRefresh(true);
      text = k.code == kStatusNoMoreTournamentGames ? noMoreGames : opponentWaits;
    } else {
      ASSERT_TRUE(c.AskTournamentQuestion(k.code, text, 4));
    }
    c.OnlineTick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, text);
    EXPECT_EQ(opened[0].second, kButtonsYesNo);
    c.OnStatusBoxResult(k.answer);
    EXPECT_EQ(posted, k.posts != 0 ? std::vector<int>{k.posts} : std::vector<int>{});
    EXPECT_EQ(c.Status(), kStatusIdle);
  }

  // Behind a weightier prompt: that prompt's OK is not the question's yes.
  c.ResetStatus();
  posted.clear();
  opened.clear();
  ASSERT_TRUE(c.SetStatus(22, 6));
  c.RequestRefresh(true);
  c.OnlineTick();
  ASSERT_TRUE(c.AskTournamentQuestion(129, "in five minutes", 4));
  c.OnlineTick();
  c.OnStatusBoxResult(kAnswerOk);
  EXPECT_TRUE(posted.empty());
  c.OnlineTick();
  EXPECT_EQ(opened,
            (std::vector<std::pair<std::string, int>>{{"Could not create session", kButtonsOk},
                                                      {"in five minutes", kButtonsYesNo}}));
  c.OnStatusBoxResult(kAnswerYes);
  EXPECT_EQ(posted, std::vector<int>{kCommandTournamentArea});
}

// The tournament watch's notices (137-140) are prompts of the queue with
// OK: one waits behind a weightier prompt and comes up when that closes, its
// OK goes to nothing, and 137 takes the box from a prompt of any priority and
// then updates its own count in the open box.
TEST_F(NetMenuPair, TournamentNoticesTakeTheirTurnInThePromptWithOk) {
  CNetMenuInterface& c = a_->controller;
  std::vector<int> posted;
  c.Hooks().postCommand = [&posted](int command) { posted.push_back(command); };
  std::vector<std::pair<std::string, int>> shown;
  c.Hooks().openStatusBox = [&shown](const std::string& text, int buttons) {
    shown.emplace_back("open " + text, buttons);
  };
  c.Hooks().updateStatusBox = [&shown](const std::string& text, int buttons) {
    shown.emplace_back("update " + text, buttons);
  };

  ASSERT_TRUE(c.SetStatus(22, 6));  // stored as 60: above the notice's 7
  c.RequestRefresh(true);
  c.OnlineTick();
  ASSERT_TRUE(c.ShowTournamentNotice(138, "you won", 7));
  c.RequestRefresh(true);
  c.OnlineTick();
  EXPECT_EQ(c.PendingMessageCode(), 0);
  c.OnStatusBoxResult(kAnswerOk);
  c.OnlineTick();
  EXPECT_EQ(c.PendingMessageCode(), 138);
  c.OnStatusBoxResult(kAnswerOk);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(c.Status(), kStatusIdle);

  shown.clear();
  ASSERT_TRUE(c.SetStatus(22, 6));
  c.RequestRefresh(true);
  c.OnlineTick();
  ASSERT_TRUE(c.ShowTournamentNotice(137, "wait 4 minutes", 5));
  c.OnlineTick();
  ASSERT_TRUE(c.ShowTournamentNotice(137, "wait 3 minutes", 5));
  c.OnlineTick();
  EXPECT_EQ(shown,
            (std::vector<std::pair<std::string, int>>{{"open Could not create session", kButtonsOk},
                                                      {"update wait 4 minutes", kButtonsOk},
                                                      {"update wait 3 minutes", kButtonsOk}}));
  EXPECT_EQ(c.PendingMessageCode(), 137);
  c.OnStatusBoxResult(kAnswerOk);
  EXPECT_EQ(c.Status(), kStatusIdle);
  EXPECT_TRUE(posted.empty());
}

TEST(SessionTexts, TimeControlAndRatedTexts) {
  const struct {
    std::uint32_t flags;
    int minutes, extra;
    const char* text;
  } cases[] = {
      {kKindMinutesPerGame, 10, 0, "10 Minutes per Game"},
      {kKindMinutesPerGame | kKindFischer, 10, 5, "10 Minutes per Game"},  // bit 2 first
      {kKindFischer | kSessionRated, 5, 3, "Fischer 5/3"},
      {kKindHourglass, 30, 0, "30 Hourglass Seconds"},
      {kKindSecondsPerMove, 20, 0, "20 Seconds per Move"},
      {kKindMovesInMinutes, 90, 40, "40 Moves in 90 Minutes"},
      {kKindInfinite, 0, 0, "Infinite"},
  };
  for (const auto& row : cases)
    EXPECT_EQ(TimeControlText(row.flags, row.minutes, row.extra), row.text) << row.flags;
  EXPECT_EQ(RatedText(kSessionRated, true), "Expert (rated)");
  EXPECT_EQ(RatedText(kSessionRated, false), "Rated");
  EXPECT_EQ(RatedText(4, true), "Training (not rated)");
  EXPECT_EQ(RatedText(4, false), "Unrated");
}

TEST_F(NetMenuPair, SkipTicksDelayTheWholeTick) {
  CNetMenuInterface& c = a_->controller;
  c.SetStatus(21, 6);
  c.RequestRefresh(true);
  c.SetTickSkip(1);
  c.OnlineTick();
  EXPECT_FALSE(c.BoxShown());
  c.OnlineTick();
  EXPECT_TRUE(c.BoxShown());
}

// --- the games a room makes ---

TEST(OnlineGame, TheLobbyBoardAndTheTimeControlsOfTheKinds) {
  GameRecord* lobby = CreateGameFromDescription(LobbyGameDescription());
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(PlayerName(lobby, 1), "white");
  EXPECT_EQ(lobby->white.timeControl.type, kTimeFischer);
  EXPECT_EQ(lobby->white.timeControl.base, 300000);
  EXPECT_EQ(lobby->white.timeControl.movesOrIncrement, 3000);
  EXPECT_NE(lobby->flags & kOnlineGame, 0u);
  DestroyGame(lobby);

  struct Case {
    std::uint32_t kind;
    std::int32_t minutes, bonus;
    std::int32_t type, base, second;
  };
  const Case cases[] = {
      {kKindMinutesPerGame, 5, 0, kTimeMinutesPerGameB, 300000, 0},
      {kKindSecondsPerMove, 30, 0, kTimeSecondsPerMove, 30000, 0},
      {kKindMovesInMinutes, 40, 30, kTimeMovesInMinutesB, 2400000, 30},
      {kKindInfinite, 5, 3, kTimeInfiniteAnalysis, 0, 0},
      // Minutes that would overflow the milliseconds are held to a day.
      {kKindMinutesPerGame, 0x7FFFFFFF, 0, kTimeMinutesPerGameB,
       static_cast<std::int32_t>(kMaxOnlineBaseMs), 0},
      {kKindFischer, -5, -3, kTimeFischer, 0, 0},
  };
  for (const Case& c : cases) {
    const TimeControl t = OnlineTimeControl(c.kind, c.minutes, c.bonus);
    EXPECT_EQ(t.type, c.type) << c.kind;
    EXPECT_EQ(t.base, c.base) << c.kind << " " << c.minutes;
    EXPECT_EQ(t.movesOrIncrement, c.second) << c.kind;
  }
}

TEST(OnlineGame, AHostsStartBoardIsPlayedOnlyWhenItIsAPosition) {
  Board88 start;
  SetInitialPosition(start);
  EXPECT_TRUE(IsPlayableStartBoard(start));
  Board88 twoKings = start;
  twoKings.sq[0x44] = kWhite | kKing;
  EXPECT_FALSE(IsPlayableStartBoard(twoKings));
  Board88 badPiece = start;
  badPiece.sq[0x44] = kWhite | 7;
  EXPECT_FALSE(IsPlayableStartBoard(badPiece));
  Board88 pawnOnEighth = start;
  pawnOnEighth.sq[0x01] = kWhite | kPawn;
  EXPECT_FALSE(IsPlayableStartBoard(pawnOnEighth));
  Board88 wrongIndex = start;
  wrongIndex.sq[kWhiteKingIndex] = 0x44;
  EXPECT_FALSE(IsPlayableStartBoard(wrongIndex));
  Board88 empty;
  EXPECT_FALSE(IsPlayableStartBoard(empty));
  Board88 blackPawnOnFirst = start;
  blackPawnOnFirst.sq[0x71] = kBlack | kPawn;
  EXPECT_FALSE(IsPlayableStartBoard(blackPawnOnFirst));
  Board88 seventeenMen = start;
  seventeenMen.sq[0x40] = kWhite | kKnight;
  EXPECT_FALSE(IsPlayableStartBoard(seventeenMen));
  // Both kings in check: the rooks on the open e-file see both.
  Board88 bothInCheck;
  bothInCheck.sq[0x04] = kBlack | kKing;
  bothInCheck.sq[0x74] = kWhite | kKing;
  bothInCheck.sq[0x34] = kWhite | kRook;
  bothInCheck.sq[0x44] = kBlack | kRook;
  bothInCheck.sq[kWhiteKingIndex] = 0x74;
  bothInCheck.sq[kBlackKingIndex] = 0x04;
  bothInCheck.sq[kDoubleStepIndex] = kNoSquare;
  Board88 oneInCheck = bothInCheck;
  oneInCheck.sq[0x44] = 0;
  EXPECT_TRUE(IsPlayableStartBoard(oneInCheck));
  EXPECT_FALSE(IsPlayableStartBoard(bothInCheck));
}

// Every board the shuffled starts draw is one the joiner plays: pawns on
// their own back rank, more than eight pawns and bishops of one colour
// included.
TEST(OnlineGame, EveryShuffledStartIsAPlayableStartBoard) {
  const RandomBelowFn random = SeededRandom(2026);
  for (const int type :
       {kLimitedShuffle, kShuffle, kPiecesShuffle, kBalancedBishopsShuffle, kFischerRandom}) {
    for (int draw = 0; draw < 300; ++draw) {
      Board88 board;
      ShuffledStartPosition(type, board, random);
      ASSERT_TRUE(IsPlayableStartBoard(board)) << "type " << type << " draw " << draw;
    }
  }
}

}  // namespace
}  // namespace qv
