/*
 * Builds a room's row of round shortcut buttons, picks which of them show and turns a press into a
 * program command. A ShortcutSet gives MakeShortcutBar its section, count and base id; that base
 * is also the bar's id, by which ApplyShortcutRules picks its rules, and RunShortcut finds rows in
 * kCommands by it. Tables, rules and rows must therefore agree on what button n of a set is.
 * Program state comes in and commands go out through the callbacks of PageServices. The lobby set
 * and the Submit Move blink live outside the bar and survive its rebuilding.
 */
#include "anim3d/shortcut_page.h"

#include <array>
#include <cmath>

#include "app/command_ids.h"
#include "app/room_ids.h"
#include "app/window_slot_ids.h"

namespace qv {

namespace {

// Indexed by start index, so the order of the rows matters. Rows 4 and 5 share one base although
// their button counts differ (9 and 8); code keyed by the base has to ask for the room as well.
constexpr std::array<ShortcutSet, kStartIndexCount> kSetOfIndex{{
    {"Shortcuts-Training", 8, kShortcutsTraining},
    {"Shortcuts-Expert", 5, kShortcutsExpert},
    {"Shortcuts-SetupBoard", 8, kShortcutsSetupBoard},
    {"Shortcuts-Tournament", 4, kShortcutsTournament},
    {"Shortcuts-NetLobby", 9, kShortcutsNetLobby},
    {"Shortcuts-NetLobbyLan", 8, kShortcutsNetLobby},
    {"Shortcuts-Academy", 3, kShortcutsAcademy},
    {"Shortcuts-Famous", 3, kShortcutsFamous},
    {"", 0, 0},
    {"", 0, 0},
    {"Shortcuts-Kids", 5, kShortcutsKids},
    {"Shortcuts-Puzzle", 2, kShortcutsPuzzle},
    {"Shortcuts-KidsMiniGames", 1, kShortcutsKidsMiniGames},
    {"Shortcuts-KidsAcademy", 5, kShortcutsKidsAcademy},
    {"", 0, 0},
    {"", 0, 0},
}};
// Shorter than kSetOfIndex: start indexes 14 and 15 have no entry. Indexes 8 and 9 do have a group
// here, though their shortcut set is empty.
constexpr std::array<int, 14> kGroupOfIndex{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};

// The online and LAN tables are parallel: entry i of both has the same base, so a bar's id tells
// the set but not which of the two forms it is.
constexpr std::array<ShortcutSet, 3> kLobbySets{{
    {"Shortcuts-NetLobby", 9, kShortcutsNetLobby},
    {"Shortcuts-NetTraining", 13, kShortcutsNetTraining},
    {"Shortcuts-NetExpert", 6, kShortcutsNetExpert},
}};
// The two LAN forms with fewer buttons number them differently from their online forms. That is
// why kCommands has separate kLan and kNotLan rows for them.
constexpr std::array<ShortcutSet, 3> kLanSets{{
    {"Shortcuts-NetLobbyLan", 8, kShortcutsNetLobby},
    {"Shortcuts-NetTrainingLan", 10, kShortcutsNetTraining},
    {"Shortcuts-NetExpert", 6, kShortcutsNetExpert},
}};

// Stored unchecked; LobbyShortcutSet turns a value outside 0..2 into set 0.
int gLobbySet = 0;

// The shortcut tiles of the game rooms and the kids room.
constexpr int kTileGameRoom = 21660;
constexpr int kTileKidsRoom = 21615;
// The online lobby's "get game" button of the competition window.
constexpr int kGetGameButton = 5422;
// Passed in the flag column of the kSendToSlot row, as that target needs a slot besides the button
// number.
constexpr int kCompetitionWindowSlot = 25;
constexpr int kCorrespondenceMoveSubmitted = 24;
// A lower bound: the lobby rule compares with >=, so higher connection states count as logged in
// too.
constexpr int kLoggedIn = 4;

// kNotLan means every room but the LAN room, not just the online room.
enum class RoomKind { kAny, kLan, kNotLan };

// One command for a run of buttons of a set. Both looks of a pair share a row: Training 6 and 7
// both run kCommandBlunderAlert, whichever of them is on show.
struct CommandRow {
  std::uint32_t base;
  // Both ends are included.
  int first, last;  // buttons
  RoomKind room;
  ShortcutTarget target;
  int command;
  // Handed to runCommand unchanged. It tells apart Academy 1 (flag 0) and Academy 4 (flag 1),
  // which run the same command; the Academy set has only three buttons, so 4 is an id without a
  // button.
  int flag;
};

using T = ShortcutTarget;
constexpr RoomKind kAny = RoomKind::kAny, kLan = RoomKind::kLan, kNotLan = RoomKind::kNotLan;

// Buttons without a row (NetTraining 8 and 13, its LAN form's 7 and 10,
// NetExpert 6) stand in for commands a variant or an online game lacks.
constexpr CommandRow kCommands[] = {
    {kShortcutsTraining, 1, 1, kAny, T::kPost, kCommandNewGame, 0},
    {kShortcutsTraining, 2, 2, kAny, T::kRoomHandler, kCommandOfferDraw, 0},
    {kShortcutsTraining, 3, 3, kAny, T::kRoomHandler, kCommandResign, 0},
    {kShortcutsTraining, 4, 4, kAny, T::kRoomHandler, kCommandQuickHint, 0},
    {kShortcutsTraining, 5, 5, kAny, T::kRoomTile, kTileGameRoom, 0},
    {kShortcutsTraining, 6, 7, kAny, T::kRoomHandler, kCommandBlunderAlert, 0},
    {kShortcutsTraining, 8, 8, kAny, T::kRoomHandler, kCommandTakeBackMove, 0},
    {kShortcutsExpert, 1, 1, kAny, T::kTournamentRoom, kCommandRatedGame, 0},
    {kShortcutsExpert, 2, 2, kAny, T::kRoomHandler, kCommandOfferDraw, 0},
    {kShortcutsExpert, 3, 3, kAny, T::kRoomHandler, kCommandResign, 0},
    {kShortcutsExpert, 4, 5, kAny, T::kSandbox, 0, 0},
    {kShortcutsKids, 1, 1, kAny, T::kPost, kCommandNewGame, 0},
    {kShortcutsKids, 2, 2, kAny, T::kRoomTile, kTileKidsRoom, 0},
    {kShortcutsKids, 3, 3, kAny, T::kRoomHandler, kCommandTakeBackMove, 0},
    {kShortcutsKids, 4, 5, kAny, T::kRoomHandler, kCommandSwitch2D3D, 0},
    {kShortcutsSetupBoard, 1, 1, kAny, T::kRoomCallback, kCommandSetUpPosition, 0},
    {kShortcutsSetupBoard, 2, 2, kAny, T::kRoomHandler, kCommandOfferDraw, 0},
    {kShortcutsSetupBoard, 3, 3, kAny, T::kRoomHandler, kCommandResign, 0},
    {kShortcutsSetupBoard, 4, 4, kAny, T::kRoomHandler, kCommandQuickHint, 0},
    {kShortcutsSetupBoard, 5, 5, kAny, T::kRoomTile, kTileGameRoom, 0},
    {kShortcutsSetupBoard, 6, 7, kAny, T::kRoomHandler, kCommandBlunderAlert, 0},
    {kShortcutsSetupBoard, 8, 8, kAny, T::kRoomHandler, kCommandTakeBackMove, 0},
    {kShortcutsNetLobby, 1, 1, kAny, T::kSendToSlot, kGetGameButton, kCompetitionWindowSlot},
    {kShortcutsNetLobby, 2, 2, kAny, T::kRoomCallback, kCommandCreateOnlineGame, 0},
    {kShortcutsNetLobby, 3, 3, kNotLan, T::kRoomCallback, kCommandCreateCcGame, 0},
    {kShortcutsNetLobby, 4, 5, kNotLan, T::kRoomCallback, kCommandToolWindow22, 0},
    {kShortcutsNetLobby, 6, 7, kNotLan, T::kRoomCallback, kCommandToolWindow23, 0},
    {kShortcutsNetLobby, 8, 9, kNotLan, T::kRoomCallback, kCommandToolWindow21, 0},
    {kShortcutsNetLobby, 3, 4, kLan, T::kRoomCallback, kCommandToolWindow22, 0},
    {kShortcutsNetLobby, 5, 6, kLan, T::kRoomCallback, kCommandToolWindow23, 0},
    {kShortcutsNetLobby, 7, 8, kLan, T::kRoomCallback, kCommandToolWindow21, 0},
    {kShortcutsNetTraining, 1, 1, kAny, T::kRoomCallback, kCommandCreateOnlineGame, 0},
    {kShortcutsNetTraining, 2, 2, kNotLan, T::kRoomCallback, kCommandCreateCcGame, 0},
    {kShortcutsNetTraining, 3, 3, kNotLan, T::kRoomCallback, kCommandOfferDraw, 0},
    {kShortcutsNetTraining, 4, 4, kNotLan, T::kRoomCallback, kCommandResign, 0},
    {kShortcutsNetTraining, 5, 6, kNotLan, T::kRoomHandler, kCommandChessCoach, 0},
    {kShortcutsNetTraining, 7, 7, kNotLan, T::kRoomCallback, kCommandTakeBackMove, 0},
    {kShortcutsNetTraining, 9, 10, kNotLan, T::kRoomCallback, kCommandSubmitCcMove, 0},
    {kShortcutsNetTraining, 11, 12, kNotLan, T::kSandbox, 0, 0},
    {kShortcutsNetTraining, 2, 2, kLan, T::kRoomCallback, kCommandOfferDraw, 0},
    {kShortcutsNetTraining, 3, 3, kLan, T::kRoomCallback, kCommandResign, 0},
    {kShortcutsNetTraining, 4, 5, kLan, T::kRoomHandler, kCommandChessCoach, 0},
    {kShortcutsNetTraining, 6, 6, kLan, T::kRoomCallback, kCommandTakeBackMove, 0},
    {kShortcutsNetTraining, 8, 9, kLan, T::kSandbox, 0, 0},
    {kShortcutsNetExpert, 1, 1, kAny, T::kRoomCallback, kCommandCreateOnlineGame, 0},
    {kShortcutsNetExpert, 2, 2, kAny, T::kRoomCallback, kCommandOfferDraw, 0},
    {kShortcutsNetExpert, 3, 3, kAny, T::kRoomCallback, kCommandResign, 0},
    {kShortcutsNetExpert, 4, 5, kAny, T::kSandbox, 0, 0},
    {kShortcutsTournament, 1, 1, kAny, T::kRoomHandler, kCommandOfferDraw, 0},
    {kShortcutsTournament, 2, 2, kAny, T::kRoomHandler, kCommandResign, 0},
    {kShortcutsTournament, 3, 4, kAny, T::kSandbox, 0, 0},
    {kShortcutsFamous, 1, 1, kAny, T::kFamousRoom, kCommandLoadFamousGame, 0},
    {kShortcutsFamous, 2, 2, kAny, T::kFamousRoom, kCommandTakeBackMove, 0},
    {kShortcutsFamous, 3, 3, kAny, T::kFamousRoom, kCommandReplayMove, 0},
    {kShortcutsPuzzle, 1, 1, kAny, T::kPuzzleRoom, kCommandRandomPuzzle, 0},
    {kShortcutsPuzzle, 2, 2, kAny, T::kPuzzleRoom, kCommandAnotherPuzzle, 0},
    {kShortcutsAcademy, 1, 1, kAny, T::kAcademyRoom, kCommandNavigationAcademy, 0},
    {kShortcutsAcademy, 2, 2, kAny, T::kAcademyRoom, kCommandNavigationBack, 0},
    {kShortcutsAcademy, 3, 3, kAny, T::kAcademyRoom, kCommandNavigationNext, 0},
    {kShortcutsAcademy, 4, 4, kAny, T::kAcademyRoom, kCommandNavigationAcademy, 1},
    {kShortcutsKidsMiniGames, 1, 1, kAny, T::kRoomCallback, kCommandCreateMiniGame, 0},
    {kShortcutsKidsAcademy, 1, 1, kAny, T::kKidsAcademyRoom, kCommandNavigationAcademy, 0},
    {kShortcutsKidsAcademy, 2, 2, kAny, T::kKidsAcademyRoom, kCommandNavigationBack, 0},
    {kShortcutsKidsAcademy, 3, 3, kAny, T::kKidsAcademyRoom, kCommandNavigationNext, 0},
    {kShortcutsKidsAcademy, 4, 5, kAny, T::kRoomHandler, kCommandSwitch2D3D, 0},
};

int Room() {
  const auto& s = PageServices();
  return s.currentRoom ? s.currentRoom() : kRoomLobby;
}
// Calling an empty std::function would throw, so an absent callback answers false here and 0 in
// AskInt.
bool Ask(const std::function<bool()>& f) {
  return f ? f() : false;
}
int AskInt(const std::function<int()>& f) {
  return f ? f() : 0;
}
bool SlotShown(int slot) {
  const auto& s = PageServices();
  return s.isWindowSlotShown ? s.isWindowSlotShown(slot) : false;
}

// Shows or hides button n; a change asks for a redraw, an unchanged state
// does not, so a still bar asks no frames.
void Show(const sCircleButtonGroupShortcuts& bar, int n, bool shown) {
  sCircleButton* b = bar.Button(n);
  // Rules may name a button that this form of the set lacks; it is passed over.
  if (b == nullptr) return;
  const int next = shown ? kItemActive : kItemInactive;
  if (b->state == next) return;
  b->state = next;
  MenuRedraw();
}

// As Show, with the button faded in or out at once on a change.
void ShowFaded(const sCircleButtonGroupShortcuts& bar, int n, bool shown) {
  sCircleButton* b = bar.Button(n);
  if (b == nullptr) return;
  const int next = shown ? kItemActive : kItemInactive;
  // The alpha is compared as well as the state: a button in the right state but still partly faded
  // has to be brought to its final alpha.
  if (b->state == next && b->alpha == (shown ? 1.0f : 0.0f)) return;
  b->state = next;
  b->Fade(shown, 0, false);
}

// Runs the blink from the moment the command becomes enabled. Counter 4 shows button 10; steps at
// 200, 400, 600 and 800 ms give 3, 2, 1, 0 and so buttons 9, 10, 9, 10; the step at 1000 ms ends
// it on button 9. The caller must be showing the online training set, since 9 and 10 are other
// buttons in the LAN form.
void SubmitMoveBlinkStep(const sCircleButtonGroupShortcuts& bar, int room) {
  const auto& s = PageServices();
  SubmitMoveBlink& blink = TheSubmitMoveBlink();
  const bool enabled = s.commandEnabled ? s.commandEnabled(kCommandSubmitCcMove) : false;
  const std::uint32_t now = s.nowMs ? s.nowMs() : 0;
  // Disarming is what lets the next enabling start a new blink.
  if (!enabled) blink.armed = false;
  if (enabled && !blink.armed) {
    blink.start = now;
    blink.armed = true;
    blink.done = false;
    blink.counter = 4;
  }
  // At rest button 9 is the one on show, whether the command is disabled or the blink has run out.
  if (!enabled || blink.done) {
    ShowFaded(bar, 9, true);
    ShowFaded(bar, 10, false);
    return;
  }
  blink.now = now;
  const sCircleButton* b9 = bar.Button(9);
  const sCircleButton* b10 = bar.Button(10);
  if ((b9 != nullptr && b9->visualState == kVisualPressed) ||
      (b10 != nullptr && b10->visualState == kVisualPressed) ||
      AskInt(s.correspondenceMoveState) == kCorrespondenceMoveSubmitted) {
    // Stays armed: the blinking comes back only when the command turns
    // disabled and then enabled again.
    blink.counter = 4;
    // The buttons stay as they are for this call; the next one takes the resting branch above and
    // settles on button 9.
    blink.done = true;
    return;
  }
  if (room != kRoomOnline) return;
  // The unsigned difference stays right when the millisecond clock wraps past zero. Advancing
  // start by one step, not to now, keeps the 200 ms rhythm free of frame jitter; after a long
  // frame the steps catch up one per call.
  if (blink.now - blink.start >= kBlinkStepMs) {
    blink.start += kBlinkStepMs;
    // Tested before the decrement, so counter 0 still gets its full 200 ms. The counter then
    // becomes -1, and since -1 % 2 is -1, not 0, it counts as odd and shows button 9.
    if (blink.counter == 0) blink.done = true;
    blink.counter = static_cast<std::int8_t>(blink.counter - 1);
  }
  const bool even = blink.counter % 2 == 0;
  ShowFaded(bar, 9, !even);
  ShowFaded(bar, 10, even);
}

}  // namespace

// Indexes 8, 9, 14 and 15 are in range but yield an empty set too; test base for 0 to tell that
// there is no bar.
ShortcutSet ShortcutSetOfIndex(int startIndex) {
  if (startIndex < 0 || startIndex >= kStartIndexCount) return {"", 0, 0};
  return kSetOfIndex[static_cast<std::size_t>(startIndex)];
}

std::optional<int> StartGroupOfIndex(int startIndex) {
  if (startIndex < 0 || startIndex >= static_cast<int>(kGroupOfIndex.size())) return std::nullopt;
  return kGroupOfIndex[static_cast<std::size_t>(startIndex)];
}

ShortcutSet LobbyShortcutSet(int set, bool lanRoom) {
  const std::size_t i = set >= 0 && set < 3 ? static_cast<std::size_t>(set) : 0;
  return lanRoom ? kLanSets[i] : kLobbySets[i];
}

int CurrentLobbyShortcutSet() {
  return gLobbySet;
}
void SetCurrentLobbyShortcutSet(int set) {
  gLobbySet = set;
}

// One state for the whole program, so a bar built anew while the command stays enabled does not
// start the blink again.
SubmitMoveBlink& TheSubmitMoveBlink() {
  static SubmitMoveBlink blink;
  return blink;
}

// ---- the bar

sCircleButtonGroupShortcuts::sCircleButtonGroupShortcuts(sMenuItem* parentItem, const char* name,
                                                         std::uint32_t id, std::uint32_t first,
                                                         std::string_view buttonName,
                                                         const MenuIni& ini,
                                                         std::string_view section, int count)
    : sCircleButtonGroup(parentItem, name, id, first, buttonName, count, ini, section) {
  // The shift goes into the home rectangle and starts from the home position read from the skin. A
  // section without the key gives 0 and leaves the buttons in place.
  const float delta = ini.Float(section, "DeltaButtonX", 0);
  for (sCircleButton* b : buttons)
    b->SetHomeRect(b->homeX + delta, b->homeY, b->homeWidth, b->homeHeight, 0);
  if (PageServices().removeSnapRect) PageServices().removeSnapRect();
  enabled = true;
}

// removeSnapRect names no bar, so destroy the old bar before a new one places its rectangle, or
// the new rectangle goes with it.
sCircleButtonGroupShortcuts::~sCircleButtonGroupShortcuts() {
  if (PageServices().removeSnapRect) PageServices().removeSnapRect();
}

// Counts from 1 to match the ids: button 1 is buttons[0] and has the id base + 1.
sCircleButton* sCircleButtonGroupShortcuts::Button(int n) const {
  if (n < 1 || n > static_cast<int>(buttons.size())) return nullptr;
  return buttons[static_cast<std::size_t>(n - 1)];
}

// Menu y grows upwards and client y downwards, hence the subtraction from the screen height. With
// a menu height of 600, the bar at y 100 and a back picture 80 high, bottom is 500 and top 419,
// before clientToScreen moves both. The size comes from the back picture, not from the bar's own
// width and height; without a picture the width is 0.
void sCircleButtonGroupShortcuts::ScreenRect(int& left, int& top, int& right, int& bottom) const {
  float ax = 0, ay = 0;
  GetAbsolutePosition(ax, ay);
  int sx = static_cast<int>(ax);
  int sy = static_cast<int>(MenuScreenHeight() - ay);
  if (PageServices().clientToScreen) PageServices().clientToScreen(sx, sy);
  const int backWidth = backBitmap != nullptr ? static_cast<int>(backBitmap->width) : 0;
  const int backHeight = backBitmap != nullptr ? static_cast<int>(backBitmap->height) : 0;
  left = sx;
  top = sy - backHeight - 1;
  right = sx + backWidth;
  bottom = sy;
}

void sCircleButtonGroupShortcuts::PlaceSnapRect() const {
  const auto& s = PageServices();
  if (s.removeSnapRect) s.removeSnapRect();
  int left = 0, top = 0, right = 0, bottom = 0;
  ScreenRect(left, top, right, bottom);
  if (s.setSnapRect) s.setSnapRect(left, top, right, bottom);
}

// Disabling stops the update of the whole group, but Draw does not look at enabled, so the bar
// stays visible.
void sCircleButtonGroupShortcuts::Action(float dt) {
  if (enabled) sCircleButtonGroup::Action(dt);
}

void DrawWithBackFirst(const sMenuItem& group, sMenuItem* back, r3d::RenderDevice& device,
                       const r3d::Camera& camera) {
  // The group's own state and alpha are tested here because this replaces the group's drawing and
  // goes straight to the children.
  if (group.state == kItemInactive || group.alpha < 0.00001f) return;
  if (back != nullptr) back->Draw(device, camera);
  // The back picture is normally among the children, so it is skipped here to avoid drawing it
  // twice, which would also cover buttons already drawn. With a null back all children are drawn
  // in their order.
  for (sMenuItem* child : group.Children())
    if (child != back) child->Draw(device, camera);
}

void sCircleButtonGroupShortcuts::Draw(r3d::RenderDevice& device, const r3d::Camera& camera) {
  DrawWithBackFirst(*this, backBitmap, device, camera);
}

// Does nothing on an active bar, so repeated calls do not restart the fade. The snap rectangle is
// taken from the bar's present position.
void sCircleButtonGroupShortcuts::Activate() {
  if (state == kItemActive) return;
  state = kItemActive;
  Fade(true, 0, true);
  PlaceSnapRect();
  sControlGroup::Activate();
}

void sCircleButtonGroupShortcuts::Deactivate() {
  if (state == kItemInactive) return;
  state = kItemInactive;
  Fade(false, 0, true);
  if (PageServices().removeSnapRect) PageServices().removeSnapRect();
  sControlGroup::Deactivate();
}

// Keeps y and the size and moves x so that the back picture ends at the right edge: a screen 1024
// wide and a picture 200 wide give x 824. The snap rectangle is in screen coordinates and does not
// follow the bar, so it must be placed again after the move.
void sCircleButtonGroupShortcuts::Layout(float screenWidth, float /*screenHeight*/) {
  const float backWidth = backBitmap != nullptr ? backBitmap->width : 0;
  SetRect(screenWidth - backWidth, y, width, height, 0);
  PlaceSnapRect();
}

// Passing base + 1 as the first button id gives button n the id base + n, which RunShortcut takes
// apart again. The bar is neither placed nor shown here; call Layout after this, as it needs the
// back picture's width.
sCircleButtonGroupShortcuts* MakeShortcutBar(sMenuItem* parent, const MenuIni& ini,
                                             const ShortcutSet& set, int backFillMode,
                                             float height) {
  auto* bar = new sCircleButtonGroupShortcuts(parent, nullptr, set.base, set.base + 1, "Play", ini,
                                              set.section, set.count);
  bar->backBitmap = ReadMenuBitmap(bar, ini, set.section, "Back");
  bar->backBitmap->fillMode = backFillMode;
  bar->height = height;
  return bar;
}

// A slot without an answer from the program counts as hidden and leaves button n on show.
void SetShortcutPair(sCircleButtonGroupShortcuts& bar, int slot, int n) {
  const bool shown = SlotShown(slot);
  Show(bar, n, !shown);
  Show(bar, n + 1, shown);
}

// ---- the state rules

void ApplyShortcutRules(sCircleButtonGroupShortcuts& bar) {
  const auto& s = PageServices();
  const int room = Room();
  const bool lan = room == kRoomLan;
  const auto show = [&bar](std::initializer_list<int> on, std::initializer_list<int> off) {
    for (int n : on)
      Show(bar, n, true);
    for (int n : off)
      Show(bar, n, false);
  };
  // Sets without a case here, such as Famous and Puzzle, keep all their buttons as they are.
  switch (bar.Id()) {
    case kShortcutsTraining:
    case kShortcutsSetupBoard:
      if (Ask(s.blunderAlertOn))
        show({6}, {7});
      else
        show({7}, {6});
      break;
    case kShortcutsExpert:
    case kShortcutsNetExpert: {
      const bool net = bar.Id() == kShortcutsNetExpert;
      if (Ask(s.sandboxActive))
        show({4}, {5, 6});  // the Expert set has no button 6: Show passes it over
      else if (!net)
        show({5}, {4});
      else if (AskInt(s.gameType) == 0)
        show({5}, {4, 6});
      else
        show({6}, {4, 5});
      // Runs after the sandbox and variant choice so that an online game overrides it. Button 6
      // has no row in kCommands, so RunShortcut runs nothing for it.
      if (Ask(s.onlineGame)) show({6}, {4, 5});
      break;
    }
    case kShortcutsKids:
    case kShortcutsKidsAcademy:
      if (Ask(s.boardSetFlat))
        show({5}, {4});
      else
        show({4}, {5});
      break;
    case kShortcutsTournament:
      if (Ask(s.sandboxActive))
        show({3}, {4});
      else
        show({4}, {3});
      break;
    case kShortcutsNetLobby: {
      // Both are needed for the "get game" button to go: being logged in is not enough until the
      // lobby's information is there.
      const bool loggedIn = AskInt(s.connectionState) >= kLoggedIn && Ask(s.lobbyInfoReady);
      ShowFaded(bar, 1, !loggedIn);
      if (lan) {
        // The LAN form has no button for kCommandCreateCcGame, so its pairs start one lower than
        // online: 3, 5 and 7 instead of 4, 6 and 8. These numbers must match the kLan and kNotLan
        // rows of kCommands.
        SetShortcutPair(bar, kReservedSlot22, 3);
        SetShortcutPair(bar, kReservedSlot23, 5);
        SetShortcutPair(bar, kReservedSlot21, 7);
      } else {
        SetShortcutPair(bar, kReservedSlot22, 4);
        SetShortcutPair(bar, kReservedSlot23, 6);
        SetShortcutPair(bar, kReservedSlot21, 8);
      }
      break;
    }
    case kShortcutsNetTraining: {
      const bool sandbox = Ask(s.sandboxActive);
      const bool variant = AskInt(s.gameType) != 0;
      // Two choices at once. Take back is 7, or 8 for a variant; the sandbox is 11 while active,
      // 12 while not and 13 for a variant outside it. In the LAN form these are 6 and 7, then 8, 9
      // and 10. A LAN game of a variant without the sandbox thus shows 7 and 10, two buttons
      // without a command. The order matters: the later branches rely on the sandbox having been
      // dealt with.
      if (sandbox && lan)
        show({8}, {9, 10});
      else if (sandbox && !variant)
        show({7, 11}, {8, 12, 13});
      else if (sandbox)
        show({8, 11}, {7, 12, 13});
      else if (lan && !variant)
        show({6, 9}, {7, 8, 10});
      else if (lan)
        show({7, 10}, {6, 8, 9});
      else if (!variant)
        show({7, 12}, {8, 11, 13});
      else
        show({8, 13}, {7, 11, 12});
      // Applied after the choice above, so an online game replaces the sandbox button by the one
      // without a command and leaves take back alone.
      const bool online = Ask(s.onlineGame);
      if (lan) {
        SetShortcutPair(bar, kCoachSlot, 4);
        if (online) show({10}, {8, 9});
      } else {
        SetShortcutPair(bar, kCoachSlot, 5);
        if (online) show({13}, {11, 12});
        SubmitMoveBlinkStep(bar, room);
      }
      break;
    }
    default:
      break;
  }
}

// ---- the commands

bool RunShortcut(std::uint32_t id) {
  // The low byte is the button and the rest the base, which works because the bases end in 00.
  // 0x30001609 splits into 0x30001600 and 9, which outside the LAN room finds the row 9..10 and
  // runs kCommandSubmitCcMove.
  const std::uint32_t base = id & ~0xFFu;
  const int n = static_cast<int>(id & 0xFFu);
  const bool lan = Room() == kRoomLan;
  for (const CommandRow& row : kCommands) {
    if (row.base != base || n < row.first || n > row.last) continue;
    // The same id can mean two commands: NetTraining 3 offers a draw online but resigns in the LAN
    // room.
    if ((row.room == kLan && !lan) || (row.room == kNotLan && lan)) continue;
    if (PageServices().runCommand) PageServices().runCommand(row.target, row.command, row.flag);
    // True means that a row was found; it is returned even when there is no runCommand callback to
    // take the command.
    return true;
  }
  return false;
}

}  // namespace qv
