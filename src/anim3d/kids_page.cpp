/*
 * Runs two overlays of the kids page, the coach's controls and the game status, each checking
 * every frame whether its window slot is shown and fading in or out to match. Items are built from
 * the skin's ini data, and game state passes in and out through the optional callbacks of
 * PageServices, tested before they are called. Clicks on coach controls arrive in Message and
 * leave as teach mode commands, while keys are read in Action. The page itself gates both: its
 * groups are polled only while it is active.
 */
#include "anim3d/kids_page.h"

#include <cstdio>
#include <cstdlib>

#include "anim3d/font_list.h"
#include "anim3d/menu_input.h"
#include "app/command_ids.h"
#include "app/window_layout_ops.h"
#include "app/window_slot_ids.h"

namespace qv {

namespace {

constexpr int kKeySpace = 32;
constexpr int kKeyTab = 9;
constexpr int kShowHide = 0;
// In the drawing flags of font.h, 33 is 0x21: kTextOneLine (0x20) with kTextCentre (0x01).
constexpr std::uint16_t kStatusTextFlags = 33;
constexpr int kClockFont = 7;
constexpr int kPlayerNameFont = 8;
constexpr std::array<std::uint32_t, 4> kCoachCaptionColours{0x505050FF, 0x000000FF, 0xFFFFFFFF,
                                                            0xFFFFFFFF};
constexpr const char* kUserPicture = "User.BMP";

struct CoachControl {
  const char* name;
  int radioGroup;  // -1: a check box
};
// The order matters to other code: Message uses the position to index kCoachCommand,
// MirrorTeachMode takes 0 to 2 as the check boxes and 3 to 6 as the board choices, and the
// constructor takes 7 and 8 as the two sides. Move an entry and all of these must follow.
constexpr std::array<CoachControl, kCoachControlCount> kCoachControls{{
    {"CoachCapture", -1},
    {"CoachCheck", -1},
    {"CoachPin", -1},
    {"CoachBoardOff", 0},
    {"CoachBoardLegalMoves", 0},
    {"CoachBoardDangerZones", 0},
    {"CoachBoardSafeZones", 0},
    {"CoachForWhite", 1},
    {"CoachForBlack", 1},
}};

// Places in TeachModeValues.
constexpr std::size_t kTeachCapture = 1, kTeachPin = 2, kTeachCheck = 4, kTeachLocations = 6,
                      kTeachOpposite = 8;
// First of four consecutive values, one for each of controls 3 to 6: 5270 marks CoachBoardOff, and
// 5272 marks control 5, CoachBoardDangerZones.
constexpr int kLocationsOff = 5270;

// An unset callback counts as false; calling an empty std::function would throw.
bool Ask(const std::function<bool()>& f) {
  return f ? f() : false;
}
bool SlotShown(int slot) {
  const auto& s = PageServices();
  return s.isWindowSlotShown ? s.isWindowSlotShown(slot) : false;
}
void Run(const std::function<void()>& f) {
  if (f) f();
}

// Items look their font up once, while they are built, so a list made current later does not reach
// them.
const CFontTGA* MenuFontAt(int index) {
  const FontList* fonts = MenuFontList();
  return fonts != nullptr ? fonts->Font(index) : nullptr;
}

void FillCoachControl(sCheckBox* box, const MenuIni& ini, std::string_view section,
                      std::string_view name) {
  box->SetRect(ini.Float(section, "x-", name), ini.Float(section, "y-", name),
               ini.Float(section, "dx-", name), ini.Float(section, "dy-", name), 0);
  box->SetImages(true, ini.ImageFile(ini.Text(section, "Checked-", name)), false);
  box->SetImages(false, ini.ImageFile(ini.Text(section, "Unchecked-", name)), false);
  box->font = MenuFontAt(0);
  box->textColours = kCoachCaptionColours;
  box->fillMode = 0;
}

// A file name without a folder: no separators, not "." or "..".
bool IsBareFileName(const std::string& name) {
  // The colon rules out drive prefixes, and ".." is refused anywhere in the name: "User.BMP"
  // passes, "C:x.bmp" and "a..b.bmp" do not.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

sCheckBox* CoachCheckBox(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                         std::string_view name, std::uint32_t id) {
  auto* box = new sCheckBox(parent, nullptr, id, kVisualSelectable, false, 0);
  FillCoachControl(box, ini, section, name);
  return box;
}

sRadioButton* CoachRadioButton(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                               std::string_view name, std::uint32_t id, int radioGroup) {
  auto* radio = new sRadioButton(parent, nullptr, id, kVisualSelectable, false, radioGroup, 0);
  FillCoachControl(radio, ini, section, name);
  return radio;
}

// ---- the coach overlay

sCoachGroup::sCoachGroup(sMenuItem* parentItem, const char* name, std::uint32_t id,
                         const MenuIni& ini, std::string_view section)
    : sControlGroup(parentItem, name, id) {
  const auto& s = PageServices();
  // Without a board view the group stays empty, which is why Layout, MirrorTeachMode and SwapSides
  // test for null.
  if (!Ask(s.hasBoardView)) return;
  // The panel first, so that the controls are drawn over it.
  coachBack = ReadMenuBitmap(this, ini, section, "CoachBack");
  for (std::size_t k = 0; k < controls.size(); ++k) {
    const CoachControl& c = kCoachControls[k];
    // Ids run from id + 1, and Message reverses the sum: CoachBoardOff at k = 3 gets id + 4, which
    // comes back as command index 3.
    const std::uint32_t childId = id + 1 + static_cast<std::uint32_t>(k);
    if (c.radioGroup < 0)
      controls[k] = CoachCheckBox(this, ini, section, c.name, childId);
    else
      controls[k] = CoachRadioButton(this, ini, section, c.name, childId, c.radioGroup);
  }
  // The casts hold only while entries 7 and 8 of the table have a radioGroup of 0 or more and so
  // were created as radio buttons.
  forWhiteBox = static_cast<sRadioButton*>(controls[7]);
  forBlackBox = static_cast<sRadioButton*>(controls[8]);
  outButton = ReadPushButton(this, ini, section, "Out", id + kCoachOutOffset);
  if (s.teachMode) MirrorTeachMode(s.teachMode());
}

// Sets the marks directly and sends no command, so showing a mode does not apply it again. A
// location or side value outside the expected ones leaves that whole radio group unmarked.
void sCoachGroup::MirrorTeachMode(const TeachModeValues& values) {
  if (controls[0] == nullptr) return;
  controls[0]->checked = values[kTeachCapture] == 1;
  controls[1]->checked = values[kTeachCheck] == 1;
  controls[2]->checked = values[kTeachPin] == 1;
  for (int i = 0; i < 4; ++i)
    controls[static_cast<std::size_t>(3 + i)]->checked =
        values[kTeachLocations] == kLocationsOff + i;
  forWhiteBox->checked = values[kTeachOpposite] == 0;
  forBlackBox->checked = values[kTeachOpposite] == 1;
  MenuRedraw();
}

// Works as a toggle. The first call saves the mode in use and sets kTeachModeAllOff; the next puts
// the saved mode back and leaves kTeachModeAllOff as the saved one.
void sCoachGroup::SwitchAllOff() {
  const auto& s = PageServices();
  if (!Ask(s.hasBoardView) || !s.teachMode || !s.savedTeachMode) return;
  if (Ask(s.teachModeAllOff)) {
    if (s.setTeachModeAllOff) s.setTeachModeAllOff(false);
    if (s.setTeachMode) s.setTeachMode(s.savedTeachMode());
    if (s.setSavedTeachMode) s.setSavedTeachMode(kTeachModeAllOff);
  } else {
    if (s.setTeachModeAllOff) s.setTeachModeAllOff(true);
    // Saving must come before the mode is overwritten, or there would be nothing to return to.
    if (s.setSavedTeachMode) s.setSavedTeachMode(s.teachMode());
    if (s.setTeachMode) s.setTeachMode(kTeachModeAllOff);
  }
  MirrorTeachMode(s.teachMode());
  Run(s.redrawTeachOverlays);
}

void sCoachGroup::SwapSides() {
  const auto& s = PageServices();
  if (!Ask(s.hasBoardView)) return;
  Run(s.toggleTeachModeOpposite);
  if (forWhiteBox != nullptr) {
    // Both marks are derived from the white one, so they always end up opposite: white marked
    // becomes black marked, and the other way round.
    const bool white = forWhiteBox->checked;
    forWhiteBox->checked = !white;
    forBlackBox->checked = white;
    MenuRedraw();
  }
  Run(s.redrawTeachOverlaysForHeldPiece);
}

// Activate and Deactivate return at once when the state already fits, so calling one of them each
// frame costs little. A hidden overlay takes no keys and does not run its children.
void sCoachGroup::Action(float dt) {
  if (SlotShown(kKidsCoachSlot))
    Activate();
  else
    Deactivate();
  if (state != kItemActive) return;
  MenuInput& input = TheMenuInput();
  if (input.Released(kKeySpace)) {
    // The release is used up here; left set, it could trigger the switch again on the next frame.
    input.ClearReleased(kKeySpace);
    SwitchAllOff();
  }
  if (input.Released(kKeyTab)) {
    input.ClearReleased(kKeyTab);
    SwapSides();
  }
  sControlGroup::Action(dt);
}

int sCoachGroup::Message(std::uint32_t code, std::uint32_t id, int argument) {
  const auto& s = PageServices();
  if (code == kMsgButtonPressed && id == Id() + kCoachOutOffset) {
    Deactivate();
    // The slot must be hidden as well, or the next Action would find it still shown and bring the
    // overlay back.
    if (s.windowLayoutCommand) s.windowLayoutCommand(kLayoutShow, kKidsCoachSlot, kShowHide);
    Run(s.playCloseSound);
  } else if ((code == kMsgCheckToggled || code == kMsgRadioSelected) && id > Id() &&
             id <= Id() + kCoachControlCount) {
    if (Ask(s.hasBoardView) && s.applyTeachModeCommand) {
      s.applyTeachModeCommand(kCoachCommand[id - Id() - 1]);
      Run(s.redrawTeachOverlays);
    }
  }
  return sControlGroup::Message(code, id, argument);
}

void sCoachGroup::Activate() {
  // Keeps the per-frame call from restarting the fade.
  if (state == kItemActive) return;
  state = kItemActive;
  Fade(true, 0, true);
  sControlGroup::Activate();
}

void sCoachGroup::Deactivate() {
  if (state == kItemInactive) return;
  state = kItemInactive;
  Fade(false, 0, true);
  // The menu's check follows the overlay, whatever it showed before.
  if (PageServices().checkMenuCommand) PageServices().checkMenuCommand(kCommandKidsCoach, false);
  sControlGroup::Deactivate();
}

void sCoachGroup::Layout(float width, float height) {
  // The y is the screen height less the panel's: a screen of 768 with a panel of 200 gives 568. A
  // group without a panel counts it as 0 high.
  const float backHeight = coachBack != nullptr ? coachBack->height : 0;
  SetRect(0, MenuScreenHeight() - backHeight, width, height, 0);
}

// ---- the game-status overlay

std::string FormatStatusClock(long long seconds) {
  // The sign is split off first so that the divisions work on a positive number: -75 gives
  // "-01:15", 3599 gives "59:59" and 3600 gives "01:00:00".
  const long long a = seconds < 0 ? -seconds : seconds;
  const long long h = a / 3600, m = a % 3600 / 60, s = a % 60;
  const char* sign = seconds < 0 ? "-" : "";
  char text[32];
  if (a < 3600)
    std::snprintf(text, sizeof text, "%s%02lld:%02lld", sign, m, s);
  else
    std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld", sign, h, m, s);
  return text;
}

// Chooses which picture stands for a player; nullopt makes ShowPlayerPicture fall back to the
// skin's face.
std::optional<PlayerPicture> PlayerPictureOf(const PlayerView& player) {
  PlayerPicture picture;
  switch (player.kind) {
    case PlayerView::kEngine:
      if (!player.personalityPicture) return std::nullopt;
      picture.name = *player.personalityPicture;
      break;
    case PlayerView::kRemote:
      picture.name = kUserPicture;
      break;
    default:
      if (player.avatar < 1) {
        picture.name = kUserPicture;
      } else {
        // The star name is the key by which ShowPlayerPicture notices a change: avatar 3 becomes
        // "*3".
        picture.name = "*" + std::to_string(player.avatar);
        picture.avatar = player.avatar;
      }
      break;
  }
  // Avatars are picked by number and skip the check; a personality's picture name holding a folder
  // yields no picture.
  if (picture.avatar < 1 && !IsBareFileName(picture.name)) return std::nullopt;
  return picture;
}

sGameStatusGroup::sGameStatusGroup(sMenuItem* parentItem, const char* name, std::uint32_t id,
                                   const MenuIni& ini, std::string_view section)
    : sControlGroup(parentItem, name, id) {
  // Back to front: the panel, the faces, then the texts over them.
  statusBack = ReadMenuBitmap(this, ini, section, "GameStatusBack");
  whiteFace = ReadMenuBitmap(this, ini, section, "GameStatusFace");
  blackFace = ReadMenuBitmap(this, ini, section, "GameStatusFace");
  // The faces' pictures are the players' own, never the skin's shared one.
  whiteFace->material = std::make_shared<r3d::Material>(*whiteFace->material);
  blackFace->material = std::make_shared<r3d::Material>(*blackFace->material);
  // Kept so that a face can return to it when a player has no picture or the loading fails.
  skinFace_ = whiteFace->material->texture;
  // A player's picture (an avatar, a personality's portrait) comes in its
  // own size: it is fitted to the face's rectangle, not cut to it.
  whiteFace->fillMode = blackFace->fillMode = 2;
  clockText = ReadMenuText(this, ini, section, "ClockText", 0);
  clockText->SetFont(MenuFontAt(kClockFont));
  clockText->textFlags = kStatusTextFlags;
  clockText->SetText(clockString.c_str());
  playerNameText = ReadMenuText(this, ini, section, "PlayerNameText", 0);
  playerNameText->SetFont(MenuFontAt(kPlayerNameFont));
  playerNameText->textFlags = kStatusTextFlags;
  playerNameText->SetText(playerName.c_str());
  clockMargin = 2;
  shortClockWidth = clockText->width;
  shortClockX = clockText->x;
  // The wider box for clocks with hours grows to the left and keeps its right end: x 100 and width
  // 60 become 98 and 62, both ending at 160.
  longClockX = shortClockX - clockMargin;
  longClockWidth = shortClockWidth + clockMargin;
  lastClockValue = -1;
}

void sGameStatusGroup::ShowPlayerPicture(const PlayerView& player, sStaticBitmap* face) {
  // The remembered name starts as an empty optional, which equals no string, so the first call
  // gets through even with an empty name. Since only names are compared, new contents under the
  // same name are not picked up.
  std::optional<std::string>& shown = face == whiteFace ? whiteShown_ : blackShown_;
  const std::optional<PlayerPicture> picture = PlayerPictureOf(player);
  const std::string name = picture ? picture->name : std::string();
  // Loaded once per name: a picture that does not read is not asked for
  // again every frame.
  if (shown == name) return;
  shown = name;
  // Without a picture of its own the face shows the skin's.
  face->material->texture = skinFace_;
  const auto& load = PageServices().loadPicture;
  if (picture && load) {
    // When nothing is read, the skin's texture set just above stays.
    if (std::optional<PicturePixels> pixels = load(*picture)) {
      auto texture = std::make_shared<r3d::Texture>();
      texture->name = name;
      texture->width = pixels->width;
      texture->height = pixels->height;
      texture->rgba = std::move(pixels->rgba);
      face->material->texture = std::move(texture);
    }
  }
  MenuRedraw();
}

void sGameStatusGroup::Action(float dt) {
  if (SlotShown(kKidsGameStatusSlot))
    Activate();
  else
    Deactivate();
  if (state != kItemActive) return;
  const auto& s = PageServices();
  // Without a game the block is skipped, and the clock, face and name keep what they last showed.
  if (const std::optional<GameStatusView> game = s.gameStatus ? s.gameStatus() : std::nullopt) {
    const int v = game->clockSeconds;
    if (v != lastClockValue) {
      lastClockValue = v;
      clockString = FormatStatusClock(v);
      clockText->SetText(clockString.c_str());
      MenuRedraw();
    }
    // Widened before taking the absolute value, since the lowest int has no positive counterpart.
    // The limit of 3600 must match FormatStatusClock, so that the wide box goes with the text that
    // has hours.
    const long long a = std::llabs(static_cast<long long>(v));
    if (a < 3600)
      clockText->SetRect(shortClockX, clockText->y, shortClockWidth, clockText->height, 0);
    else
      clockText->SetRect(longClockX, clockText->y, longClockWidth, clockText->height, 0);
    // Repeated each frame, so the group follows a change of the screen size.
    Layout(MenuScreenWidth(), MenuScreenHeight());
    const PlayerView& player = game->whiteToMove ? game->white : game->black;
    sStaticBitmap* face = game->whiteToMove ? whiteFace : blackFace;
    ShowPlayerPicture(player, face);
    // Both faces are read from the same ini entry and so share one place; only the one of the side
    // to move is active.
    whiteFace->state = game->whiteToMove ? kItemActive : kItemInactive;
    blackFace->state = game->whiteToMove ? kItemInactive : kItemActive;
    // Cut before comparing: playerName holds the cut form, so a longer full name would look
    // changed on every frame.
    const std::string name = CutUtf8(player.name, kPlayerNameMax);
    if (name != playerName) {
      playerName = name;
      playerNameText->SetText(playerName.c_str());
      MenuRedraw();
    }
  }
  sControlGroup::Action(dt);
}

void sGameStatusGroup::Activate() {
  if (state == kItemActive) return;
  state = kItemActive;
  Fade(true, 0, true);
  sControlGroup::Activate();
}

void sGameStatusGroup::Deactivate() {
  // Also limits the menu command below to the moment of hiding, instead of sending it every frame
  // while hidden.
  if (state == kItemInactive) return;
  state = kItemInactive;
  Fade(false, 0, true);
  if (PageServices().checkMenuCommand)
    PageServices().checkMenuCommand(kCommandKidsGameStatus, false);
  sControlGroup::Deactivate();
}

void sGameStatusGroup::Layout(float width, float height) {
  // The width passed in serves as the x, and the group keeps its own size; the parameters hide the
  // members, hence this->. A 1024 by 768 screen and a panel of 150 give (1024, 618).
  SetRect(width, height - statusBack->height, this->width, this->height, 0);
}

// ---- the page

sKidsPage::sKidsPage(sMenuItem* parentItem, const char* name, std::uint32_t id, const MenuIni& ini)
    : sKidsPageBase(parentItem, name, id) {
  // The two offsets must keep the groups' id ranges apart: the coach group alone uses its own id,
  // one for each control after it, and the one at kCoachOutOffset.
  coachGroup = new sCoachGroup(this, nullptr, id + kCoachGroupOffset, ini, kKidsRoomSection);
  gameStatusGroup =
      new sGameStatusGroup(this, nullptr, id + kGameStatusGroupOffset, ini, kKidsRoomSection);
}

void sKidsPage::Action(float dt) {
  if (state == kItemActive) sControlGroup::Action(dt);
}

// Unlike the groups' Activate this has no state test, so every call starts the fade again.
void sKidsPage::Activate() {
  state = kItemActive;
  Fade(true, 0, true);
  sControlGroup::Activate();
}

void sKidsPage::Layout(float width, float height) {
  coachGroup->Layout(width, height);
  gameStatusGroup->Layout(width, height);
}

sKidsPage* CreateKidsPage(MenuPageHost& host, const MenuIni& ini) {
  return new sKidsPage(host.RootItem(), nullptr, kKidsPageId, ini);
}

}  // namespace qv
