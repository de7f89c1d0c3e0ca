/*
 * Connects the community windows with the network front, the session controller, the web client
 * and the clan pages by filling tables of callbacks. Requests run from a window through the
 * CommunityFront entries to the network or the web; events run back through the controller's
 * hooks, which look up the window concerned and pass them on. Windows, front and controller are
 * looked up at the time of each call, so a missing one usually means a default answer or no
 * action. The state kept here is the voice chat's VoiceState and a flag for fetching offline
 * messages. InstallCommunity fills the front first, because the row building and the voice chat
 * call its entries without testing them for being empty.
 */
#include "community/ui/install_community.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "community/online_list_cache.h"
#include "community/reward_levels.h"
#include "community/ui/all_players_page.h"
#include "community/ui/chat_windows.h"
#include "community/ui/clan_chat_window.h"
#include "community/ui/community_front.h"
#include "community/ui/lan_player_lists.h"
#include "community/ui/lobby_list_dialog.h"
#include "community/ui/offline_messages_window.h"
#include "community/ui/player_list.h"
#include "community/ui/private_chat_windows.h"
#include "community/ui/stats_windows.h"
#include "competition/ui/clan_pages.h"
#include "competition/ui/competition_web.h"
#include "competition/ui/games_page.h"
#include "gui/sound/sound_layer.h"
#include "online/front/network_connection.h"
#include "online/front/network_interface.h"
#include "online/front/service_lists.h"
#include "online/front/session.h"
#include "online/front/voice_chat.h"
#include "online/front/web_client.h"
#include "online/lobby_messages.h"
#include "online/net_menu_interface.h"
#include "online/status_prompt.h"
#include "online/time_control.h"
#include "online/ui/challenge_toasts.h"
#include "online/ui/lan_play.h"
#include "online/ui/online_rooms.h"
#include "online/ui/player_challenge.h"
#include "online/ui/voice_audio.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/sound/event_sounds.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The Online Games page, a page of the Competition List window.
GamesPage* OnlineGamesPage() {
  // The page is found by its object name on each call, so no pointer outlives the window. The cast
  // is unchecked: "gamesPage" must name nothing but a GamesPage in that window. A missing page
  // stays null through the cast.
  QWidget* list = WindowBySlot(kCompetitionListSlot);
  return list != nullptr ? static_cast<GamesPage*>(list->findChild<QWidget*>("gamesPage"))
                         : nullptr;
}

// The Online Games page's row of the game the player hosts or plays; -1 none.
int RowOfPlayer(const GamesPage* page, const std::string& name) {
  // A null page counts as a page without rows, so callers can pass the result of OnlineGamesPage()
  // straight in and need to test just the row.
  if (page == nullptr) return -1;
  for (int i = 0; i < page->RowCount(); ++i) {
    // The name may stand on either side of the game. The first match wins, so a player who is in
    // rows 2 and 5 gets 2.
    const SessionRow& row = page->RowAt(i).row;
    if (CompareNoCase(row.hostName, name) == 0 || CompareNoCase(row.opponentName, name) == 0)
      return i;
  }
  return -1;
}

// Without a matching row all fields keep their false defaults. A row of 0 or more also proves that
// the page is not null, which is why it is dereferenced below without a test of its own.
PlayerListedGame PlayerGameOnGamesPage(const std::string& name) {
  PlayerListedGame game;
  const GamesPage* page = OnlineGamesPage();
  const int row = RowOfPlayer(page, name);
  if (row < 0) return game;
  const ListedSession& listed = page->RowAt(row);
  const JoinContext context = page->ContextOf(listed);
  game.found = true;
  game.lesson = (listed.row.flags & kSessionLesson) != 0;
  game.canWatch = CanWatchSession(listed, context);
  game.canJoin = CanJoinSession(listed, context);
  return game;
}

// Network events of the lobby's players and of the session's members.
constexpr int kEventPlayerArrived = 1001;
// The player events are tested as a range from kEventPlayerArrived to kEventPlayerData, so these
// three numbers must stay consecutive.
constexpr int kEventPlayerLeft = 1002;
constexpr int kEventPlayerData = 1003;
// The member events are also tested as a range, from 1008 to 1010. Number 1009 has no constant
// here but refreshes the members and the voice peers too.
constexpr int kEventMemberArrived = 1008;
constexpr int kEventMemberLeft = 1010;
// Lobby folders of the online service: one added, removed, changed.
constexpr int kEventLobbyAdded = 1011;
constexpr int kEventLobbyRemoved = 1012;
constexpr int kEventLobbyChanged = 1013;

// Turns the network's player record into a self-contained row. The friend and ignore marks are
// taken at this moment, so a row built before a toggle keeps the old marks.
LobbyPlayer RowOf(const CLPlayer& player) {
  LobbyPlayer row;
  row.id = player.id;
  row.address = player.externalAddress;
  row.key.name = player.name;
  const CommunityFront& front = TheCommunityFront();
  // Both entries are called without a test for being empty, and an empty std::function would
  // throw. FillFront must therefore have run before any row is built.
  if (front.isIgnored(row.key.name, row.address)) row.key.flags |= kPlayerRowIgnored;
  if (front.isFriend(row.key.name, row.address)) row.key.flags |= kPlayerRowFriend;
  const PlayerInfoRecord& record = player.record;
  // The entry count says whether the record holds ratings: on the service
  // it is 1 once the player's stored statistics or his ladder rows have
  // come, on a LAN the number of rating blocks he sent. Every category is
  // shown then; a record of none but zeros (a new account's, before its
  // ladder rows) holds no rating yet.
  const int count = record.entryCount != 0 ? static_cast<int>(row.key.ratings.size()) : 0;
  // The bound is the number of ratings in the row, or 0, and not the entry count itself. The same
  // index runs through the record's entries and the row's categories, so both must be at least
  // that long.
  for (int i = 0; i < count; ++i) {
    const RatingEntry& entry = record.entries[static_cast<std::size_t>(i)];
    row.key.ratings[static_cast<std::size_t>(i)] = entry.rating;
    ResultCounts& counts = row.stats.categories[static_cast<std::size_t>(i)];
    // The record counts by colour, the row does not: 3 wins with White and 2 with Black become 5
    // wins.
    counts.wins = entry.winsWhite + entry.winsBlack;
    counts.draws = entry.drawsWhite + entry.drawsBlack;
    counts.losses = entry.lossesWhite + entry.lossesBlack;
  }
  // One rating other than zero is enough: 0, 1500, 0 sets the mark, while 0, 0, 0 does not.
  row.key.hasRatings = std::any_of(row.key.ratings.begin(), row.key.ratings.end(),
                                   [](std::int32_t rating) { return rating != 0; });
  row.key.state = record.state;
  // The record's status word carries the reward points, its last 48 bytes
  // the results per variant.
  row.key.rewardPoints = record.status;
  // The copy below takes its length from the source and does not check the destination. This check
  // stops the build if the record's field no longer has the expected size.
  static_assert(sizeof(record.extra) == kVariantResultBytes);
  std::copy(record.extra.begin(), record.extra.end(), row.stats.variantResults.begin());
  return row;
}

// Builds a fresh copy of every row on each call, with a friend and an ignore lookup per player.
// The result is empty without a front or a connection, and empty places in the list are skipped.
std::vector<LobbyPlayer> LobbyPlayers() {
  std::vector<LobbyPlayer> rows;
  CNetworkInterface* front = TheNetworkFront();
  CNetworkConnection* connection = front != nullptr ? front->Connection() : nullptr;
  if (connection == nullptr) return rows;
  for (int i = 0; i < connection->players.Count(); ++i)
    if (const auto* player = static_cast<const CLPlayer*>(connection->players.GetAt(i)))
      rows.push_back(RowOf(*player));
  return rows;
}

// The session's members who watch (a lesson's students): the players are
// not listed under the in-game chat's "Spectators:" or "Students:".
PlayerNames SessionSpectators() {
  PlayerNames members;
  CNetworkInterface* front = TheNetworkFront();
  // State 0 means that no session runs, so the active session is read only after this test.
  if (front == nullptr || front->GetInGameState() == 0) return members;
  const CPlayerList& spectators = front->ActiveSession().spectators;
  // At() ends the loop by returning null past the last member; no count is asked for.
  for (int i = 0; const CPlayer* member = spectators.At(i); ++i)
    members.emplace_back(member->name, member->text1);
  return members;
}

// A true answer also guarantees that TheNetworkFront() is not null. Callers on the main thread
// rely on this and dereference the front without another test.
bool InServiceMode() {
  CNetworkInterface* network = TheNetworkFront();
  return network != nullptr && network->IsServiceMode();
}

// The service's lists hold names only, so the address half of each pair stays empty.
PlayerNames NamesOf(const std::vector<std::string>& names) {
  PlayerNames list;
  for (const std::string& name : names)
    list.emplace_back(name, std::string());
  return list;
}

// In service mode only the name counts and the service keeps the lists; on
// a LAN the user's ini file does.
bool ListContains(bool friends, const std::string& name, const std::string& address) {
  if (InServiceMode()) {
    const CNetworkInterface& network = *TheNetworkFront();
    return friends ? IsServiceFriend(network, name) : IsServiceIgnored(network, name);
  }
  // Without LAN lists nobody is a friend and nobody is ignored.
  const LanPlayerLists* lists = TheLanPlayerLists();
  return lists != nullptr &&
         (friends ? lists->IsFriend(name, address) : lists->IsIgnored(name, address));
}

// The session's voice chat while it is switched on: its pump runs on the
// main thread every 20 ms, one Opus frame.
struct VoiceState {
  // This says whether voice chat is switched on, not whether the microphone is used. Events and
  // toggles resynchronise the peers only while it is true.
  bool on = false;
  // Set once, when the one-time set-up has run and the pump exists. It stays true when voice is
  // switched off, so switching on again does not repeat the set-up.
  bool devices = false;
  QTimer* pump = nullptr;
};

// The single state shared by the switch, the ignore toggle, the member events and the closing of
// the windows; it is created on first use.
VoiceState& Voice() {
  static VoiceState state;
  return state;
}

// Every member of the running session but the user and those he ignores,
// as peers who hear him and whom he hears.
void SyncVoicePeers() {
  CVoiceChat& chat = GetVoiceChat();
  // The peers are rebuilt from nothing, so members who left or are now ignored drop out without
  // being tracked. With no running session the function returns with the list empty.
  chat.RemoveAllPeers();
  CNetworkInterface* front = TheNetworkFront();
  if (front == nullptr || front->GetInGameState() == 0) return;
  CActiveSession& session = front->ActiveSession();
  const std::uint16_t own = front->GetOwnSessionPlayerId();
  chat.SetOwnId(own);
  const CommunityFront& community = TheCommunityFront();
  // Players and watchers alike take part in the voice chat, so both lists are walked.
  for (CPlayerList* list : {&session.players, &session.spectators})
    for (int i = 0; const CPlayer* member = list->At(i); ++i) {
      if (member->id == own || community.isIgnored(member->name, member->text1)) continue;
      // A member who cannot be added is passed over, since the two settings below need an existing
      // peer.
      if (!chat.AddPeer(member->id, member->text1, member->text2, kVoiceChannel)) continue;
      chat.SetPeerSending(member->id, true);
      chat.SetPeerPlayback(member->id, true);
    }
}

// The answer tells whether the user is talking, not whether voice is on: it can be false with
// voice on, when the user can listen but not talk. It is also false after switching off and after
// a failed start.
bool SwitchVoice(bool on) {
  VoiceState& state = Voice();
  CVoiceChat& chat = GetVoiceChat();
  if (!on) {
    // The pump is null until voice has been switched on once. Switching off stops the pump, the
    // talking and the peers; Stop() itself is called when the program quits.
    if (state.pump != nullptr) state.pump->stop();
    chat.StopTalking();
    chat.RemoveAllPeers();
    state.on = false;
    return false;
  }
  // This block must run once only: a second pass would make another timer and connect the quit
  // handler again. The application owns the timer, so it outlives the rooms and their windows.
  if (!state.devices) {
    InstallVoiceChat();
    state.devices = true;
    state.pump = new QTimer(QCoreApplication::instance());
    QObject::connect(state.pump, &QTimer::timeout, [] { GetVoiceChat().Update(); });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { GetVoiceChat().Stop(); });
  }
  // On failure nothing after this runs, so the pump is not started and the switch is not set to
  // on.
  if (!chat.Start(false)) return false;
  // Called directly because state.on is not yet set, and the member events resynchronise only when
  // it is. Members already in the session would otherwise be missing until the next event.
  SyncVoicePeers();
  chat.StartTalking();
  state.pump->start(20);
  state.on = true;
  return chat.IsTalking();
}

// Each lambda fetches the network front or controller when it is called and keeps no pointer, so
// the table can be filled before they exist. Where one is missing, queries give a fallback value
// and commands do nothing.
void FillFront() {
  CommunityFront& front = TheCommunityFront();
  front.connectionState = [] {
    CNetworkInterface* network = TheNetworkFront();
    return network != nullptr ? network->GetConnectionState() : 1;
  };
  front.inGameState = [] {
    CNetworkInterface* network = TheNetworkFront();
    return network != nullptr ? network->GetInGameState() : 0;
  };
  front.serviceMode = [] {
    CNetworkInterface* network = TheNetworkFront();
    return network != nullptr && network->IsServiceMode();
  };
  // With no network front the answer is false, unlike that of an empty entry, which counts as
  // ready.
  front.chatReady = [] {
    CNetworkInterface* network = TheNetworkFront();
    return network != nullptr && network->IsChatReady();
  };
  // The id is cut to 16 bits, so a -1 from the network becomes 0xFFFF, the same value as for no
  // player.
  front.ownPlayerId = [] {
    CNetworkInterface* network = TheNetworkFront();
    return network != nullptr ? static_cast<std::uint16_t>(network->GetOwnPlayerId())
                              : std::uint16_t{0xFFFF};
  };
  front.ownUserName = [] {
    CNetworkInterface* network = TheNetworkFront();
    // The name may be null, and building a std::string from a null pointer is undefined, hence the
    // second test.
    const char* name = network != nullptr ? network->GetOwnUserName() : nullptr;
    return std::string(name != nullptr ? name : "");
  };
  front.sendGameChat = [](const std::string& text) {
    if (CNetMenuInterface* controller = TheNetMenu()) controller->SendGameChatLine(text);
  };
  front.sendLobbyChat = [](const std::string& text) {
    if (CNetMenuInterface* controller = TheNetMenu()) controller->SendLobbyChatLine(text);
  };
  front.lobbyPlayers = LobbyPlayers;
  front.sessionSpectators = SessionSpectators;
  front.isPlayerConnected = [](std::uint16_t id) {
    CNetworkInterface* network = TheNetworkFront();
    return network != nullptr && network->GetPlayer(id) != nullptr;
  };
  front.findPlayerId = [](const std::string& name, const std::string& address) {
    CNetworkInterface* network = TheNetworkFront();
    return network != nullptr ? network->FindPlayerId(name.c_str(), address.c_str())
                              : std::uint16_t{0xFFFF};
  };
  front.sendPrivateChat = [](std::uint16_t id, int kind, const std::string& text) {
    if (CNetMenuInterface* controller = TheNetMenu())
      controller->SendPrivateChatLine(id, static_cast<std::uint8_t>(kind), text);
  };
  front.canChallenge = CanChallengeFromPlayerList;
  front.challengePlayer = ChallengeFromPlayerList;
  front.gameOfPlayer = PlayerGameOnGamesPage;
  front.joinGameOfPlayer = [](const std::string& name, bool watch) {
    GamesPage* page = OnlineGamesPage();
    // The row is searched again when the user joins, because the page may have changed since
    // gameOfPlayer answered. If the game has gone, nothing happens.
    const int row = RowOfPlayer(page, name);
    if (row >= 0) page->StartJoin(page->RowAt(row).row, watch);
  };
  front.isIgnored = [](const std::string& name, const std::string& address) {
    return ListContains(false, name, address);
  };
  front.isFriend = [](const std::string& name, const std::string& address) {
    return ListContains(true, name, address);
  };
  front.friendPlayers = [] {
    if (InServiceMode()) return NamesOf(ServiceFriends(*TheNetworkFront()));
    const LanPlayerLists* lists = TheLanPlayerLists();
    return lists != nullptr ? lists->Friends() : PlayerNames{};
  };
  front.ignoredPlayers = [] {
    if (InServiceMode()) return NamesOf(ServiceIgnored(*TheNetworkFront()));
    const LanPlayerLists* lists = TheLanPlayerLists();
    return lists != nullptr ? lists->Ignored() : PlayerNames{};
  };
  front.toggleFriend = [](const std::string& name, const std::string& address) {
    if (InServiceMode())
      ToggleServiceFriend(*TheNetworkFront(), name);
    else if (LanPlayerLists* lists = TheLanPlayerLists())
      lists->ToggleFriend(name, address);
  };
  // The list must change first: SyncVoicePeers asks isIgnored for every member and would otherwise
  // rebuild the peers from the old list.
  front.toggleIgnore = [](const std::string& name, const std::string& address) {
    if (InServiceMode())
      ToggleServiceIgnore(*TheNetworkFront(), name);
    else if (LanPlayerLists* lists = TheLanPlayerLists())
      lists->ToggleIgnore(name, address);
    // An ignored player is left out of the voice chat; one no longer
    // ignored is heard again.
    if (Voice().on) SyncVoicePeers();
  };
  front.voiceOn = [] { return Voice().on; };
  front.switchVoice = SwitchVoice;
  front.showToast = [](const std::string& text, int timeoutMs) {
    ToastData data;
    data.timeoutMs = timeoutMs;
    // std::string::copy cuts longer text and writes no terminator, so the last element is left
    // free for it: a field of 64 takes at most 63 characters.
    text.copy(data.text.data(), data.text.size() - 1);
    ShowChallengeToast(TheMainFrame(), &data, nullptr);
  };
  front.playSound = [](CommunitySound sound) {
    // The general audio switch comes first; after it, the sound's own switch decides.
    if (IsAudioOff() != 0) return;
    const bool tell = sound == CommunitySound::kChatTell;
    if ((tell ? ChatTellSoundOn() : BuddySoundOn()) == 0) return;
    PlaySoundEffect(WavFilePath(tell ? "chattell.wav" : "buddy.wav"), 1.0F, 1);
  };
  // The players directory: the replies go to the list cache.
  const auto toCache = [](void (OnlineListCache::*handler)(int, const std::string&)) {
    return [handler](int serial, const std::string& reply) {
      (TheOnlineListCache().*handler)(serial, reply);
    };
  };
  front.requestPlayersPage = [toCache](int page) {
    TheWebClient().GetPlayers(page, kAllPlayersPageSize, toCache(&OnlineListCache::OnPlayersReply));
  };
  front.requestPlayersPageCount = [toCache] {
    // The page count must be asked with the same page size as the pages themselves, or the count
    // would not fit the pages shown.
    TheWebClient().GetNumPages("players", TheCommunityFront().ownUserName(), kAllPlayersPageSize,
                               toCache(&OnlineListCache::OnPlayersPageCountReply));
  };
  front.searchPlayers = [toCache](const std::string& name) {
    TheWebClient().SearchUser(name, toCache(&OnlineListCache::OnPlayersReply));
  };
  front.getOfflineMessages = [](CommunityFront::WebReply done) {
    TheWebClient().GetMessages(TheCommunityFront().ownUserName(), std::move(done));
  };
  front.sendOfflineMessage = [](const std::string& to, const std::string& text,
                                CommunityFront::WebReply done) {
    TheWebClient().SendMessage(TheCommunityFront().ownUserName(), to, text, std::move(done));
  };
  front.deleteOfflineMessage = [](int messageId) {
    // The null callback means that nobody here hears whether the deletion succeeded.
    TheWebClient().DeleteMessage(TheCommunityFront().ownUserName(), messageId, nullptr);
  };
  front.lobbies = [] {
    std::vector<LobbyEntry> entries;
    CNetworkInterface* network = TheNetworkFront();
    if (network == nullptr) return entries;
    for (const ServiceFolder& folder : network->Lobbies())
      entries.push_back(LobbyEntry{folder.groupId, folder.name, folder.members, folder.capacity,
                                   folder.kind == 1});
    return entries;
  };
  front.currentLobby = [] {
    CNetworkInterface* network = TheNetworkFront();
    return network != nullptr ? network->GetCurrentLobbyGroup() : -1;
  };
  front.inTournamentArea = [] {
    CNetworkInterface* network = TheNetworkFront();
    return network != nullptr && network->InTournamentArea() != 0;
  };
  front.showOnlineMessage = [](const std::string& text) {
    ShowCompetitionMessage(text);
    if (CNetMenuInterface* controller = TheNetMenu()) controller->RequestRefresh(true);
  };
  front.refreshLobbies = [] {
    if (CNetworkInterface* network = TheNetworkFront()) network->RefreshLobbyFolders();
  };
  ListCacheHooks cache;
  // The cache reports for several slots; only the Player List's reports are passed on from here,
  // and they are dropped while that window does not exist.
  cache.notify = [](int slot, int code) {
    if (slot != kPlayerListSlot) return;
    if (PlayerListWindow* list = ThePlayerList()) list->OnListCacheRefresh(code);
  };
  TheOnlineListCache().SetHooks(std::move(cache));
}

// Hands the window the complete list of watchers, each with a mark for being ignored, instead of
// single changes. Does nothing while there is no in-game chat window.
void RefreshMembers() {
  GameChatWindow* window = TheGameChatWindow();
  if (window == nullptr) return;
  const CommunityFront& front = TheCommunityFront();
  std::vector<std::pair<std::string, bool>> members;
  if (front.sessionSpectators)
    for (const auto& [name, second] : front.sessionSpectators())
      members.emplace_back(name, front.isIgnored && front.isIgnored(name, second));
  window->SetMembers(members);
}

// The controller's lines and events for the windows.
void HookController(CNetMenuInterface& controller) {
  // Some hooks are wrapped around the handler already there. Hooking the same controller twice
  // would wrap these wrappers again, and each list event would then reach the windows twice.
  NetMenuServices& services = controller.Hooks();
  // The earlier handler is a fallback here: it gets the line only while no in-game chat window
  // exists. The listChanged and lobbyChanged hooks differ, as they run the earlier handler every
  // time.
  auto shown = services.showChatLine;
  services.showChatLine = [shown](const std::string& text) {
    if (GameChatWindow* window = TheGameChatWindow())
      window->AddLine(text, {}, true);
    else if (shown)
      shown(text);
  };
  // The window stays null for a target without an open window, and the notice is then dropped.
  services.showConnectionNotice = [](ConnectionNoticeWindow target, std::uint16_t playerId,
                                     const std::string& text) {
    ChatWindowBase* window = nullptr;
    switch (target) {
      case ConnectionNoticeWindow::kLobby:
        window = TheLobbyChatWindow();
        break;
      case ConnectionNoticeWindow::kClan:
        window = TheClanChatWindow();
        break;
      case ConnectionNoticeWindow::kPrivate:
        window = PrivateChatWindowOf(playerId);
        break;
    }
    if (window != nullptr) window->AddLine(text, {}, true);
  };
  services.setSpectatorLabel = [](bool lesson) {
    if (GameChatWindow* window = TheGameChatWindow()) window->SetSpectatorLabel(lesson);
  };
  services.showGameChatLine = [](const ChatLineEvent& line) {
    if (GameChatWindow* window = TheGameChatWindow())
      window->AddLine(line.text, line.name, line.info);
  };
  services.showLobbyChatLine = [](const ChatLineEvent& line) {
    // Private lines are sorted out first, so they reach neither the clan chat nor the lobby chat.
    if (line.privateTell) {
      DeliverPrivateTell(line.senderId, line.name, line.secondName, line.text, line.info);
      return;
    }
    LobbyChatWindow* window = TheLobbyChatWindow();
    // A clan's lines go to its chat window only.
    if (DeliverClanChatLine(window != nullptr ? window->parentWidget() : nullptr, line.name,
                            line.text, line.info))
      return;
    if (window != nullptr) window->OnLobbyLine(line.name, line.secondName, line.text, line.info);
  };
  // The earlier handler runs first on every event, whatever its number; the windows follow.
  auto listed = services.listChanged;
  services.listChanged = [listed](int event, std::intptr_t data, std::intptr_t extra,
                                  const LobbyListChange& change) {
    if (listed) listed(event, data, extra, change);
    if (event >= kEventPlayerArrived && event <= kEventPlayerData) {
      // The meaning of data depends on the event: a 16-bit player id here, a 32-bit lobby id in
      // the last branch.
      const auto id = static_cast<std::uint16_t>(data);
      if (PlayerListWindow* list = ThePlayerList()) {
        // The list is refreshed before it is told of the arrival or departure, so those calls meet
        // the updated rows.
        list->RefreshPlayers();
        if (event == kEventPlayerArrived) list->OnPlayerArrived(id);
        if (event == kEventPlayerLeft) list->OnPlayerLeft(id);
      }
      // This stands outside the Player List's block, so a private chat learns of the departure
      // even when there is no Player List.
      if (event == kEventPlayerLeft) OnPrivatePeerLeft(id);
      if (OnlineStatsWindow* stats = TheStatsWindow()) {
        if (event == kEventPlayerLeft) stats->PlayerGone(id);
        // The statistics window needs a whole row, while the event brings only an id, so the rows
        // are built anew and searched. A departed player is never updated, even if the network
        // still lists him.
        for (const LobbyPlayer& row : LobbyPlayers())
          if (row.id == id && event != kEventPlayerLeft) stats->UpdateRow(row);
      }
    } else if (event >= kEventMemberArrived && event <= kEventMemberLeft) {
      RefreshMembers();
      // A newcomer can be heard, and one who left is dropped, only after the peers are rebuilt.
      if (Voice().on) SyncVoicePeers();
    } else if (LobbyListDialog* lobbies = TheLobbyListDialog()) {
      // Every event outside the two ranges above comes here while the Lobby List is open; numbers
      // other than 1011 to 1013 do nothing.
      const auto id = static_cast<std::int32_t>(data);
      if (event == kEventLobbyAdded) lobbies->OnLobbyAdded(id);
      if (event == kEventLobbyRemoved) lobbies->OnLobbyRemoved(id);
      if (event == kEventLobbyChanged) lobbies->OnLobbyChanged(id);
    }
  };
  // In the new folder the Player List starts from its players.
  auto moved = services.lobbyChanged;
  services.lobbyChanged = [moved] {
    if (moved) moved();
    if (PlayerListWindow* list = ThePlayerList()) list->RefreshPlayers();
  };
}

// Returns -1 for a command that belongs to no community window, which lets the caller tell it from
// a real slot.
int SlotOfCommand(int command) {
  switch (command) {
    case kCommandToolWindow20:
      return kGameChatSlot;
    case kCommandToolWindow21:
      return kLobbyChatSlot;
    case kCommandToolWindow23:
      return kPlayerListSlot;
    case kCommandToolWindow29:
      return kOfflineMessagesSlot;
    default:
      return -1;
  }
}

void FillRoomCalls() {
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  calls.createCommunityWindows = [](QWidget* frame, bool service) {
    // With the online service its own friend and ignore lists count.
    if (service)
      CloseLanPlayerLists();
    else
      OpenLanPlayerLists(UserIniPath());
    // The friend and ignore lists are set up above, before any window is created that may ask for
    // them.
    CreateChatWindows(frame, service);
    ResetPrivateChats(frame, !service);
    CreatePlayerList(frame, service);
    // The offline messages live on the online service's web host.
    if (service) CreateOfflineMessages(frame);
  };
  calls.destroyCommunityWindows = [] {
    // Voice is switched off first, which stops its timer before the windows and lists are taken
    // down.
    if (Voice().on) SwitchVoice(false);
    CloseAllChatWindows();
    CloseClanChatWindow();
    DestroyChatWindows();
    DestroyPlayerList();
    DestroyOfflineMessages();
    CloseLanPlayerLists();
  };
  calls.runLobbyList = [](QWidget* owner) { return RunLobbyList(owner); };
  calls.toggleCommunityWindow = [](int command) {
    const int slot = SlotOfCommand(command);
    // False tells the caller that the command was not handled, either because it is not one of
    // these or because its window does not exist, such as the offline messages on a LAN.
    if (slot < 0 || WindowBySlot(slot) == nullptr) return false;
    ShowWindowSlot(slot, kShowToggle);
    // Window and menu mark are both toggled, not set, so the two calls must stay paired or the
    // mark would show the opposite of the window.
    ToggleMenuCommandCheck(TheMainFrame(), command);
    return true;
  };
}

}  // namespace

namespace {

// The clan windows' view of the lobby (who is online, a private chat with a
// clan's manager, the clan chat) and the clan chat's view of the own clan.
void FillClanCalls() {
  constexpr std::uint16_t kOffline = 0xFFFF;
  // Looks the player up by name alone, with an empty address; kOffline stands both for not found
  // and for no network.
  const auto lobbyId = [](const std::string& name) {
    CNetworkInterface* network = TheNetworkFront();
    return network != nullptr ? network->FindPlayerId(name.c_str(), "") : kOffline;
  };
  ClanWebRequests& r = TheClanWebRequests();
  r.isOnline = [lobbyId](const std::string& name) { return lobbyId(name) != kOffline; };
  r.privateMessage = [lobbyId](const std::string& name) {
    // The id is looked up again at the click, since the player may have left after isOnline
    // answered; then no chat opens.
    const std::uint16_t id = lobbyId(name);
    if (id != kOffline) OpenPrivateChat(id, name, std::string(), false);
  };
  r.clanChat = [](bool keepHidden) { OpenClanChatWindow(TheMainFrame(), keepHidden); };
  CommunityFront& front = TheCommunityFront();
  front.canInviteToClan = [](const std::string& name) { return CanInviteToOwnClan(name); };
  front.inviteToClan = [](std::uint16_t id, const std::string& name) {
    // The message is built inside the callback because the clan's id arrives there. The player's
    // id is captured by value, as the callback may run after this function has returned.
    InviteToOwnClan(name, [id](std::int32_t clanId) {
      CClanInviteMessage message;
      message.SetClanId(clanId);
      message.Init(id);
      message.Send(true);
    });
  };
  ClanChatSource& chat = TheClanChatSource();
  // The id is asked for only when there is an own clan record; otherwise -1 stands for no clan.
  chat.ownClanId = [] { return OwnClanRecord() != nullptr ? OwnClanId() : -1; };
  chat.ownClanName = [] {
    const ClanRecord* own = OwnClanRecord();
    return own != nullptr ? own->name : std::string();
  };
  chat.ownClanMembers = [] {
    std::vector<std::string> names;
    if (const ClanRecord* own = OwnClanRecord())
      for (const ClanMemberEntry& m : own->members)
        names.push_back(m.name);
    return names;
  };
}

// The lobby's clan invitations: only from a listed clan's manager, never to
// the own clan; each offered as a question once the message that brought
// it is handled, a Yes joining the clan.
void FillClanInvitations(CNetMenuInterface& controller) {
  // The sender, the ignore list and the timers are the controller's own.
  LobbyMessageHooks& h = controller.ClanInvitationHooks();
  h.ownClanId = [] { return OwnClanId(); };
  h.clanListed = [](std::int32_t id) { return TheClanList().FindById(id) != nullptr; };
  h.clanManager = [](std::int32_t id) {
    const ClanRecord* clan = TheClanList().FindById(id);
    // An unknown clan gives an empty manager name.
    return clan != nullptr ? clan->manager : std::string();
  };
  h.refreshClans = [] { RequestClans(); };
  h.offerClan = [](std::int32_t id) {
    // A zero timer runs when control is back in the event loop. With the main frame as its
    // context, Qt drops the call if the frame is destroyed first.
    QTimer::singleShot(0, TheMainFrame(), [id] {
      // The clan is searched again by id, because the list may have changed since the offer and a
      // kept pointer could dangle. A clan no longer listed is not offered.
      const ClanRecord* clan = TheClanList().FindById(id);
      if (clan == nullptr) return;
      ClanSummary summary{clan->manager, clan->name};
      const std::optional<std::string> text =
          ClanInvitationText(&summary, OwnClanRecord() != nullptr);
      const auto& ask = TheClanWebRequests().ask;
      if (text && ask) ask(*text, [id] { JoinClan(id); });
    });
    // True is returned before the question appears, so it says nothing about the user's answer.
    return true;
  };
}

// The offline messages are fetched as soon as the user can read them: once
// the service has logged him in and the web host has given its token (on a
// first log-in the token comes a little later; on the next one it is still
// there). The window's own timer asks only once a minute.
void FetchMessagesAtLogIn() {
  RoomServices& rooms = TheRoomServices();
  auto step = rooms.pollOnlineServices;
  // The earlier poll step is kept and runs first, so the state read below is the one it leaves
  // behind.
  rooms.pollOnlineServices = [step] {
    if (step) step();
    static bool readable = false;  // the GUI thread's
    // The order matters: InServiceMode() proves that the network front exists before it is
    // dereferenced.
    const bool now = InServiceMode() &&
                     TheNetworkFront()->GetConnectionState() >= kWebLoggedInState &&
                     TheWebClient().HasSessionToken();
    // Only the change from unreadable to readable fetches. For polls of no, yes, yes, no, yes, the
    // fetch falls on the second and the fifth.
    if (now && !readable)
      if (OfflineMessagesWindow* window = TheOfflineMessages()) window->Fetch();
    readable = now;
  };
}

}  // namespace

// Makes RowOf available outside this unit; like it, it needs the community front to be filled.
LobbyPlayer LobbyPlayerRow(const CLPlayer& player) {
  return RowOf(player);
}

// The controller must exist by now: without one, the clan invitations and the window events are
// left unhooked, and nothing here tries again later.
void InstallCommunity() {
  FillFront();
  FetchMessagesAtLogIn();
  FillRoomCalls();
  FillClanCalls();
  if (CNetMenuInterface* controller = TheNetMenu()) FillClanInvitations(*controller);
  if (CNetMenuInterface* controller = TheNetMenu()) HookController(*controller);
}

}  // namespace qv
