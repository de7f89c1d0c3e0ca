/*
 * Builds, steps and draws the root of the 3D menu tree. Creation sets the screen size, reads
 * settings and fonts, and builds either the start page or the rooms' pages. Each Action then steps
 * the tree, drops an unclaimed focus, handles window dragging and makes the two bars follow the
 * window table, while Draw lays the description boxes over the tree. Messages that reach the root
 * go to the navigation page, except the join button's press. The rest of the program is reached
 * through optional callbacks, so each is tested before use.
 */
#include "anim3d/root_menu.h"

#include <cmath>

#include "anim3d/menu_input.h"
#include "anim3d/menu_services.h"
#include "anim3d/start_page.h"
#include "anim3d/win_input.h"
#include "app/command_ids.h"

namespace qv {

namespace {

// Owned by CreateRootMenu and DestroyRootMenu. The destructor clears it too, so deleting the menu
// directly leaves no dangling pointer.
sMenu* gRoot = nullptr;
DescriptionStyle gStyle;

// The window table's slots of the two bars and the menu commands that show
// them; the layout operation that shows or hides a slot.
constexpr int kNavigationSlot = 2;
constexpr int kShortcutsSlot = 12;
constexpr int kKidsRoom = 2;
constexpr int kLayoutShowSlot = 6;
constexpr int kSlotShown = 5;
constexpr int kSlotHidden = 0;
constexpr char kMenuSource[] = "global";

const Menu3DServices& RootServices() {
  return TheMenu3DServices();
}

// Without the callback both bars count as hidden, and Action keeps hiding them.
bool BarSlotShown(int slot) {
  const auto& shown = RootServices().windowSlotShown;
  return shown && shown(slot);
}

void LayoutCommand(int slot, int value) {
  if (RootServices().windowLayoutCommand)
    RootServices().windowLayoutCommand(kLayoutShowSlot, slot, value);
}

void CheckCommand(int command, bool checked) {
  if (RootServices().checkMenuCommand) RootServices().checkMenuCommand(command, checked);
}

int CurrentRoomNumber() {
  const auto& room = RootServices().currentRoom;
  return room ? room() : 0;
}

// Null is accepted because the callers pass the online text and the join button without testing
// them. The size stays as it is.
void MoveAtOnce(sMenuItem* item, float x, float y) {
  if (item != nullptr) item->SetRect(x, y, item->width, item->height, 0);
}

// Red is in the top byte and alpha in the lowest. 0xFF800040 gives red 1, green about 0.5, blue 0
// and alpha about 0.25.
std::array<float, 4> Rgba(std::uint32_t c) {
  return {static_cast<float>(c >> 24 & 0xFF) / 255.0f, static_cast<float>(c >> 16 & 0xFF) / 255.0f,
          static_cast<float>(c >> 8 & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f};
}

// A plain rectangle in menu pixels (top-left corner (x, y), reaching down).
void FillRect(r3d::RenderDevice& device, const r3d::Camera& camera, const r3d::Material& material,
              float x, float y, float w, float h, std::uint32_t colour) {
  const std::array<float, 4> rgba = Rgba(colour);
  // Menu y grows upwards but the quad's y grows downwards. With a view height of 600, y 100 and h
  // 20 give a quad from 500 down to 520.
  const float top = static_cast<float>(camera.viewHeight) - y, bottom = top + h;
  const std::array<r3d::QuadVertex, 4> quad{r3d::QuadVertex{{x, top, 0}, rgba, 0, 0},
                                            r3d::QuadVertex{{x, bottom, 0}, rgba, 0, 1},
                                            r3d::QuadVertex{{x + w, bottom, 0}, rgba, 1, 1},
                                            r3d::QuadVertex{{x + w, top, 0}, rgba, 1, 0}};
  device.DrawQuad(material, quad, true);
}

// The framed box around a text box whose top-left corner is (x, y): the
// background, then a one-pixel border.
void DrawBox(r3d::RenderDevice& device, const r3d::Camera& camera, float x, float y, float w,
             float h) {
  // The padding widens the box on each side. A 100 x 20 text at (50, 200) gets a box from x 45 to
  // 155 and from y 203 down to 177.
  constexpr float px = 5, py = 3;
  r3d::Material back;
  back.name = "menu description";
  FillRect(device, camera, back, x - px, y + py, w + 2 * px, h + 2 * py, gStyle.backColour);
  const float left = x - px, right = x + w + px, top = y + py, bottom = y - h - py;
  FillRect(device, camera, back, left, top, right - left, 1, gStyle.borderColour);
  // FillRect reaches down and to the right from its corner, so the lower and right lines start one
  // pixel inside. Otherwise they would lie just outside the background.
  FillRect(device, camera, back, left, bottom + 1, right - left, 1, gStyle.borderColour);
  FillRect(device, camera, back, left, top, 1, top - bottom, gStyle.borderColour);
  FillRect(device, camera, back, right - 1, top, 1, top - bottom, gStyle.borderColour);
}

// May return null, when no font list is registered or the list has no such font. The drawing
// functions then draw nothing.
const CFontTGA* MenuFont(int index) {
  const FontList* fonts = MenuFontList();
  return fonts != nullptr ? fonts->Font(index) : nullptr;
}

}  // namespace

sMenu* RootMenu() {
  return gRoot;
}

const DescriptionStyle& MenuDescriptionStyle() {
  return gStyle;
}

// The old root is deleted before the new one is made, so pointers to it or its pages are invalid
// after this call. gRoot is set before Init, so RootMenu() already returns the new menu while the
// pages are built.
sMenu* CreateRootMenu(int mode, int clientWidth, int clientHeight) {
  DestroyRootMenu();
  // The pages place their items in the screen they will be drawn on.
  SetMenuScreenSize(static_cast<float>(clientWidth), static_cast<float>(clientHeight));
  gRoot = new sMenu();
  gRoot->Init(mode);
  gRoot->Layout(clientWidth, clientHeight);
  return gRoot;
}

void DestroyRootMenu() {
  delete gRoot;
  gRoot = nullptr;
}

// The font list is registered here but its fonts are loaded only in Init, so a menu that is
// constructed and not initialised has no text to draw with.
sMenu::sMenu() : sMenuItem(nullptr, nullptr, 1) {
  LoadMenuStrings(std::string());
  TheMenuInput().Reset();
  SetMenuFontList(&fonts_);
  Fade(true, 0, true);
}

// The loop ends only because a deleted child takes itself out of Children(). It must run in the
// destructor's body, since members such as the fonts are destroyed after it.
sMenu::~sMenu() {
  // The pages go while the fonts and the description file they use stand.
  while (!Children().empty())
    delete Children().front();
  // The shared pointer is cleared only if it still names this menu's list, so a list registered by
  // someone else stays.
  if (MenuFontList() == &fonts_) SetMenuFontList(nullptr);
  if (gRoot == this) gRoot = nullptr;
}

// The order matters: the settings file is opened first because the style, drag area, texts and
// pages are all read from it, and the pages must exist before the navigation bar can be shown.
void sMenu::Init(int mode) {
  enabled = true;
  fonts_.LoadMenuFonts();
  SetActiveCircleGroupId(0);
  menuMode = mode;
  navBarShown = false;
  const auto& folder = RootServices().menuDataFolder;
  ini_ = MenuIni(folder ? folder() : std::string());

  // The indices are the description alignments 1 to 4 of DrawCircleButtonDescription. Alignment 5
  // takes no offset from the settings.
  for (int i = 1; i <= 4; ++i) {
    gStyle.alignX[i] = ini_.GlobalIntAsFloat("AlignX" + std::to_string(i));
    gStyle.alignY[i] = ini_.GlobalIntAsFloat("AlignY" + std::to_string(i));
  }
  gStyle.textColour = static_cast<std::uint32_t>(ini_.GlobalInt("DescriptionTextColor"));
  gStyle.borderColour = static_cast<std::uint32_t>(ini_.GlobalInt("DescriptionBorderColor"));
  gStyle.backColour = static_cast<std::uint32_t>(ini_.GlobalInt("DescriptionBkColor"));
  // Two corners of the area by which the small window can be dragged, relative to the window's
  // top-left corner.
  winMoveX1 = ini_.GlobalInt("WinMoveX1");
  winMoveY1 = ini_.GlobalInt("WinMoveY1");
  winMoveX2 = ini_.GlobalInt("WinMoveX2");
  winMoveY2 = ini_.GlobalInt("WinMoveY2");
  draggingWindow = false;

  // The online texts get no parent, so the menu holds them itself and Draw must paint them. The
  // join button is made with the menu as its parent and belongs to the tree, so it is a plain
  // pointer that must not be deleted separately.
  onlineText.reset(ReadMenuText(nullptr, ini_, kMenuSource, "OnlineText", 0));
  onlineText->SetText(onlineBuffer_.c_str());
  onlineText->state = kItemInactive;
  joinButton = ReadPushButton(this, ini_, kMenuSource, "Join", kJoinButtonId);
  joinButton->state = kItemInactive;
  // The places from the settings are kept before anything moves. Showing the navigation bar
  // returns the text and the button to them, and hiding it uses the distance between them.
  onlineTextHomeX = onlineText->x;
  onlineTextHomeY = onlineText->y;
  joinHomeX = joinButton->x;
  joinHomeY = joinButton->y;
  onlineText2.reset(ReadMenuText(nullptr, ini_, kMenuSource, "OnlineText2", 0));
  onlineText2->SetText(online2Buffer_.c_str());
  onlineText2->state = kItemInactive;
  onlineText3.reset(ReadMenuText(nullptr, ini_, kMenuSource, "OnlineText2", 0));
  onlineText3->SetText(online3Buffer_.c_str());
  onlineText3->state = kItemInactive;

  // -1 means that no lobby choice has been asked for.
  lobbyRequest = -1;
  if (mode == kMenuModeStart) {
    background.reset(ReadMenuBitmap(nullptr, ini_, kStartRoomSection, "BackGround"));
    auto* page = new sPageMain(this, nullptr, kStartPageId, ini_);
    page->Activate();
    page->Fade(true, 0, true);
  } else if (mode == kMenuModeRooms) {
    background.reset();
    CreateNavigationPage(this);
    if (CurrentRoomNumber() == kKidsRoom) {
      if (sKidsPageBase* kids = CreateKidsPage(this)) kids->Activate();
    }
  }
  if (BarSlotShown(kNavigationSlot)) {
    // Set before the call so that ShowBar only shows the page and returns. The window is already
    // shown and the text is still at its home place, so the rest would be wasted.
    navBarShown = true;
    ShowBar(kNavigationBar);
  } else {
    PlaceOnlineTextForHiddenBar();
  }
}

// Shared screen size and input height are set first, then the pages are placed. Pages the current
// mode did not build are looked up as null and skipped.
void sMenu::Layout(int clientWidth, int clientHeight) {
  SetMenuScreenSize(static_cast<float>(clientWidth), static_cast<float>(clientHeight));
  TheMenuInput().SetScreenHeight(static_cast<float>(clientHeight));
  if (sNavigationPageBase* nav = NavigationPage())
    nav->LayoutShortcuts(static_cast<float>(clientWidth), static_cast<float>(clientHeight));
  if (sKidsPageBase* kids = KidsPage())
    kids->Layout(static_cast<float>(clientWidth), static_cast<float>(clientHeight));
  if (sPageMain* start = StartPage()) start->ApplyWindowMode();
  MenuRedraw();
}

// The cast is unchecked here and in the next two lookups, so each page id must be used only for
// its own page type.
sPageMain* sMenu::StartPage() const {
  return static_cast<sPageMain*>(FindChild(kStartPageId));
}
sNavigationPageBase* sMenu::NavigationPage() const {
  return static_cast<sNavigationPageBase*>(FindChild(kNavigationPageId));
}
sKidsPageBase* sMenu::KidsPage() const {
  return static_cast<sKidsPageBase*>(FindChild(kKidsPageId));
}

// Puts the text near the left edge and keeps the button at the same distance from it. With text
// home (200, 40), button home (320, 35) and text height 20, the text goes to (10, 25) and the
// button to (130, 20). The text must move first, because the button's y is taken from its new y.
void sMenu::PlaceOnlineTextForHiddenBar() {
  if (!onlineText) return;
  MoveAtOnce(onlineText.get(), 10, onlineText->height + 5);
  MoveAtOnce(joinButton, joinHomeX - onlineTextHomeX + 10,
             onlineText->y + joinHomeY - onlineTextHomeY);
}

// Action calls this every step while a bar's window is shown. The page gets Show each time, but
// the layout command, check mark and moves run only on a change: the navigation bar is compared
// with navBarShown, the shortcut bar with its slot in the window table.
void sMenu::ShowBar(int which) {
  if (sNavigationPageBase* nav = NavigationPage()) nav->Show(which);
  if (which == kNavigationBar) {
    if (navBarShown) return;
    navBarShown = true;
    LayoutCommand(kNavigationSlot, kSlotShown);
    MoveAtOnce(onlineText.get(), onlineTextHomeX, onlineTextHomeY);
    MoveAtOnce(joinButton, joinHomeX, joinHomeY);
    CheckCommand(kCommandNavigationBar, true);
  } else if (which == kShortcutBar) {
    if (BarSlotShown(kShortcutsSlot)) return;
    LayoutCommand(kShortcutsSlot, kSlotShown);
    CheckCommand(kCommandShortcutsBar, true);
  }
}

void sMenu::HideBar(int which) {
  if (sNavigationPageBase* nav = NavigationPage()) nav->Hide(which);
  if (which == kNavigationBar) {
    if (!navBarShown) return;
    // The flag changes before the layout command, so a call that comes back here from that command
    // returns early.
    navBarShown = false;
    LayoutCommand(kNavigationSlot, kSlotHidden);
    PlaceOnlineTextForHiddenBar();
    CheckCommand(kCommandNavigationBar, false);
  } else if (which == kShortcutBar) {
    if (!BarSlotShown(kShortcutsSlot)) return;
    LayoutCommand(kShortcutsSlot, kSlotHidden);
    CheckCommand(kCommandShortcutsBar, false);
  }
}

// Returns false when the item already shows this text. The comparison uses the shortened text, so
// an overlong text repeated each time still counts as unchanged. Null counts as empty, and an
// inactive item is shown again even with the same text.
bool sMenu::ShowText(sStaticText* item, std::string& buffer, const char* text) {
  const std::string cut = CutUtf8(text != nullptr ? text : "", kOnlineTextMax);
  if (item->state != kItemInactive && cut == buffer) return false;
  item->Fade(true, 0, true);
  item->state = kItemActive;
  buffer = cut;
  item->SetText(buffer.c_str());
  return true;
}

void sMenu::SetOnlineText(int mode, const char* text) {
  // Before Init there are no texts or button; past this test the other items exist as well.
  if (!onlineText) return;
  const auto hide = [](sMenuItem* item) {
    if (item != nullptr && item->state == kItemActive) {
      item->Fade(false, 0, true);
      item->state = kItemInactive;
    }
  };
  // Modes 0 to 2 set the first text and the join button: neither, text alone, or both. Modes 3 and
  // 4 show and hide the second text, and other values change nothing.
  switch (mode) {
    case 0:
      hide(onlineText.get());
      hide(joinButton);
      break;
    case 1:
      ShowText(onlineText.get(), onlineBuffer_, text);
      hide(joinButton);
      break;
    case 2:
      ShowText(onlineText.get(), onlineBuffer_, text);
      if (joinButton->state == kItemInactive) {
        joinButton->Fade(true, 0, true);
        joinButton->state = kItemActive;
      }
      break;
    case 3:
      ShowText(onlineText2.get(), online2Buffer_, text);
      break;
    case 4:
      hide(onlineText2.get());
      break;
    default:
      break;
  }
}

// A null text keeps the old wording and changes only whether it is shown.
void sMenu::SetOnlineText3(const char* text, bool show) {
  if (!onlineText3) return;
  if (text != nullptr) {
    online3Buffer_ = CutUtf8(text, kOnlineTextMax);
    onlineText3->SetText(online3Buffer_.c_str());
  }
  onlineText3->Fade(show, 0, true);
  onlineText3->state = show ? kItemActive : kItemInactive;
}

void sMenu::SetUserName(const char* text) {
  if (sPageMain* start = StartPage()) start->SetUserName(text);
}

void sMenu::RefreshNavigation(int value) {
  if (sNavigationPageBase* nav = NavigationPage()) nav->SetStartIndex(value);
}

void sMenu::BuildShortcuts(int set) {
  if (sNavigationPageBase* nav = NavigationPage()) nav->RebuildLobbyShortcuts(set);
}

// Despite the name, this reaches only the shortcut bar's buttons, through EnableShortcuts.
void sMenu::EnableNavigation(bool on) {
  if (sNavigationPageBase* nav = NavigationPage()) nav->EnableShortcuts(on);
}

sMenuItem* sMenuPageHost::RootItem() {
  return &root_;
}

// The save must come first, since it copies the old request. From -1, asking for 100 keeps -1 as
// the previous request, and RestorePreviousRequest brings it back.
void sMenuPageHost::RequestLobbyChoice(int choice) {
  root_.SaveRequest();
  root_.lobbyRequest = choice;
}

void sMenuPageHost::SetHoverFlag(bool on) {
  root_.hoverFlag = on;
}

void sMenuPageHost::DrawDescriptionBox(r3d::RenderDevice& device, const r3d::Camera& camera,
                                       float x, float y, const std::string& text, int font) {
  // The qualifier is needed: inside this class the plain name finds the member function, which
  // hides the free one.
  qv::DrawDescriptionBox(device, camera, x, y, text, font, MenuDescriptionStyle().textColour);
}

// Only one step back is kept; a second save replaces the first.
void sMenu::SaveRequest() {
  previousRequest = lobbyRequest;
  previousRow = CurrentStartIndex();
  previousGroup = CurrentStartGroup();
}

void sMenu::RestorePreviousRequest() {
  lobbyRequest = previousRequest;
  SetCurrentStartIndex(previousRow);
  SetCurrentStartGroup(previousGroup);
}

// Polled at each Action instead of driven by mouse messages. It works only in the lobby, room 0,
// and only while the main window has exactly the small size.
void sMenu::DragWindow() {
  MenuRect frame;
  const auto& getFrame = RootServices().mainWindowFrame;
  if (CurrentRoomNumber() != 0 || !getFrame || !getFrame(frame) ||
      frame.width != kSmallWindowSize || frame.height != kSmallWindowSize)
    return;
  const sWinInput& input = WinInput();
  const int px = static_cast<int>(input.Value(kChannelPointerX));
  const int py = static_cast<int>(input.Value(kChannelPointerY));
  const auto& leftDown = RootServices().physicalLeftButtonDown;
  const auto& captured = RootServices().mouseCaptured;
  const auto& capture = RootServices().captureMouse;
  const bool holding = captured && captured();
  if (leftDown && leftDown()) {
    // A running drag does not test the area again, so a fast pointer cannot lose the window. With
    // the frame at x 300 and a press at 340 the offset is -40, and moving the pointer to 400 puts
    // the window at 360.
    if (draggingWindow) {
      if (RootServices().placeMainWindow)
        RootServices().placeMainWindow({px + dragOffsetX, py + dragOffsetY, 0, 0});
      return;
    }
    const int left = frame.x + winMoveX1, top = frame.y + winMoveY1;
    const int right = frame.x + winMoveX2, bottom = frame.y + winMoveY2;
    // The area's right and bottom edges are outside it.
    if (px >= left && px < right && py >= top && py < bottom) {
      // Capture keeps the mouse input coming to this window when the pointer gets ahead of it.
      if (capture) capture(true);
      draggingWindow = true;
      dragOffsetX = frame.x - px;
      dragOffsetY = frame.y - py;
    } else if (holding) {
      if (capture) capture(false);
      draggingWindow = false;
    }
  } else {
    // Releasing the button ends the drag, and the capture is given back only if it is held.
    if (holding && capture) capture(false);
    draggingWindow = false;
  }
}

void sMenu::Action(float dt) {
  if (!enabled) return;
  sMenuItem::Action(dt);
  if (!TheMenuInput().FocusClaimed()) {
    if (sMenuItem* focused = FocusedItem()) {
      // The parent is told while the item is still focused; the shared pointer is cleared
      // afterwards. An item without a parent loses focus without a message.
      if (focused->parent != nullptr) focused->parent->Message(kMsgFocusLost, focused->Id(), 0);
      SetFocusedItem(nullptr);
      MenuRedraw();
    }
  }
  DragWindow();
  // The window table decides: a bar whose window was opened or closed elsewhere is brought into
  // line at the next step.
  if (BarSlotShown(kShortcutsSlot))
    ShowBar(kShortcutBar);
  else
    HideBar(kShortcutBar);
  if (BarSlotShown(kNavigationSlot))
    ShowBar(kNavigationBar);
  else
    HideBar(kNavigationBar);
}

// The tree is drawn first so that the boxes lie on top, and the third online text comes last, over
// a focused button's description.
void sMenu::Draw(r3d::RenderDevice& device, const r3d::Camera& camera) {
  sMenuItem::Draw(device, camera);
  if (onlineText && onlineText->state == kItemActive)
    DrawDescriptionBox(device, camera, onlineText->x, onlineText->y, onlineBuffer_, 2,
                       gStyle.textColour);
  if (onlineText2 && onlineText2->state == kItemActive)
    DrawDescriptionBox(device, camera, onlineText2->x, onlineText2->y, online2Buffer_, 2,
                       gStyle.textColour);
  // The kind test is what makes the cast valid, since any menu item can have the focus.
  if (sMenuItem* focused = FocusedItem();
      focused != nullptr && focused->IsKindOf(kClassCircleButton))
    DrawCircleButtonDescription(device, camera, *static_cast<sCircleButton*>(focused));
  if (onlineText3 && onlineText3->state == kItemActive)
    DrawDescriptionBox(device, camera, onlineText3->x, onlineText3->y, online3Buffer_, 2,
                       gStyle.textColour);
}

// The background has no parent, so Draw does not reach it. The caller must draw it before whatever
// should appear in front of it.
void sMenu::DrawBackground(r3d::RenderDevice& device, const r3d::Camera& camera) {
  if (background) background->Draw(device, camera);
}

// Without a navigation page, as in the start mode, other messages are dropped and the answer is 0.
int sMenu::Message(std::uint32_t code, std::uint32_t id, int argument) {
  if (code == kMsgButtonPressed && id == kJoinButtonId) {
    if (RootServices().postCommand) RootServices().postCommand(kCommandConnect);
    return 0;
  }
  if (sNavigationPageBase* nav = NavigationPage()) return nav->Message(code, id, argument);
  return 0;
}

void DrawDescriptionBox(r3d::RenderDevice& device, const r3d::Camera& camera, float x, float y,
                        const std::string& text, int fontIndex, std::uint32_t textColour) {
  const CFontTGA* font = MenuFont(fontIndex);
  if (font == nullptr || text.empty()) return;
  constexpr float px = 5;
  const float w = static_cast<float>(font->MeasureText(text, 1.0f));
  const float h = static_cast<float>(font->MaxHeight());
  // Moves the box left when it would pass the screen's right edge. On an 800 wide screen, x 750
  // with a text 100 wide becomes 690, and the box ends at 795.
  if (x + w + 2 * px > MenuScreenWidth()) x -= x + w + 2 * px - MenuScreenWidth();
  DrawBox(device, camera, x, y, w, h);
  font->DrawText(device, camera, x, y, w, h, text,
                 kTextOneLine | kTextNoClip | kTextCentre | kTextMiddle, textColour, 1.0f, 1.0f,
                 false, nullptr, nullptr, 0);
}

// Picks the text, places it around the button by its alignment, adds the offsets from the settings
// and keeps it on the screen. Nothing is drawn until the button says its description is due.
void DrawCircleButtonDescription(r3d::RenderDevice& device, const r3d::Camera& camera,
                                 const sCircleButton& button) {
  if (!button.DescriptionDue()) return;
  const CFontTGA* font = MenuFont(2);
  if (font == nullptr) return;
  constexpr float px = 5, py = 3;
  std::string text = button.description;
  // The lobby's "Create Game" joins the game on offer once logged in.
  const auto& lobbyReady = RootServices().onlineLobbyReady;
  const auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  // The swap comes before measuring, so the box fits the text that is drawn. The comparison
  // ignores the case of ASCII letters.
  if (lower(text) == "create game" && lobbyReady && lobbyReady()) text = "Join Game";
  const float w = static_cast<float>(font->MeasureText(text, 1.0f));
  const float h = static_cast<float>(font->MaxHeight());
  float x = 0, y = 0;
  button.GetAbsolutePosition(x, y);
  const float r = button.radius;
  const int align = button.descriptionAlign;
  std::uint16_t flags = 0;
  // Half the width in whole pixels: a text 81 wide gives 40.
  const float halfW = static_cast<float>(static_cast<int>(w) >> 1);
  if (r != 0) {
    // 1 places the text to the left, 2 to the right, 3 above, 4 below and 5 at a fixed offset from
    // the button's position. For 3, a button at (100, 300) with height 40 and radius 20 and a text
    // 81 x 16 give x 80 and y 342.
    switch (align) {
      case 1:
        x -= w;
        y = y - button.height + r;
        flags = kTextRight;
        break;
      case 2:
        x += 2 * r;
        y = y - button.height + r;
        flags = 0;
        break;
      case 3:
        x = x + r - halfW;
        y = y - button.height + 2 * r + h + py + 23;
        flags = kTextCentre | kTextMiddle;
        break;
      case 4:
        x = x + r - halfW;
        y -= button.height;
        flags = kTextCentre | kTextMiddle;
        break;
      case 5:
        x += 5;
        y += 23;
        flags = kTextCentre | kTextMiddle;
        break;
      default:
        return;  // no place for the box
    }
  } else {
    // An item without a radius can have its text only above it, centred on its width.
    if (align != 3) return;
    x = x + button.width / 2 - w / 2;
    y = y + h + py;
    flags = kTextCentre | kTextMiddle;
  }
  if (align != 5) {
    // Only 1 to 4 can get here, because other values have returned or are 5, so the index stays
    // within the entries that Init fills.
    x += gStyle.alignX[align];
    y += gStyle.alignY[align];
  }
  if (x + w + 2 * px > MenuScreenWidth()) x -= x + w + 2 * px - MenuScreenWidth();
  flags |= kTextOneLine | kTextNoClip;
  // Rounded last, after the centring, offsets and edge shift, each of which can leave a fraction;
  // text and border then start on whole pixels.
  x = std::floor(x);
  y = std::floor(y);
  DrawBox(device, camera, x, y, w, h);
  font->DrawText(device, camera, x, y, w, h, text, flags, gStyle.textColour, 1.0f, 1.0f, false,
                 nullptr, nullptr, 0);
}

}  // namespace qv
