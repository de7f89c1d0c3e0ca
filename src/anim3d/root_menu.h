// The root of the 3D menu tree: one `sMenu` per main window (RootMenu()).
// It reads the skin's MainPage.ini, builds the start page (mode 0, the start
// screen) or the room pages (mode 1: the navigation page, and in the kids
// room the kids page), and keeps what belongs to no page: the online texts,
// the "Join" button and the start screen's background. Each frame it runs the
// tree, drops a focus nobody claimed, lets the small lobby window be dragged
// by the skin's area and keeps the two bars in step with the window layout.
// The rest of the program reaches it through menu3d_ops.h. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "anim3d/circle_button.h"
#include "anim3d/font_list.h"
#include "anim3d/menu_controls.h"
#include "anim3d/menu_ini.h"
#include "anim3d/menu_pages.h"
#include "anim3d/page_services.h"

namespace qv {

inline constexpr int kMenuModeStart = 0;
inline constexpr int kMenuModeRooms = 1;
inline constexpr std::uint32_t kJoinButtonId = 0x40000001;
// The lobby request that asks for the lobby itself.
inline constexpr int kLobbyRequestLobby = 100;
// The longest online text, in bytes.
inline constexpr std::size_t kOnlineTextMax = 127;

class sPageMain;
class sMenu;

// What the room pages ask of the root menu they hang under.
class sMenuPageHost : public MenuPageHost {
 public:
  explicit sMenuPageHost(sMenu& root) : root_(root) {}

  sMenuItem* RootItem() override;
  void RequestLobbyChoice(int choice) override;
  void SetHoverFlag(bool on) override;
  int StartIndex() const override { return CurrentStartIndex(); }
  void SetStartIndex(int index) override { SetCurrentStartIndex(index); }
  int StartGroup() const override { return CurrentStartGroup(); }
  void SetStartGroup(int group) override { SetCurrentStartGroup(group); }
  int LobbyChoiceOf(int startIndex) const override { return StartLobbyChoice(startIndex); }
  void DrawDescriptionBox(r3d::RenderDevice& device, const r3d::Camera& camera, float x, float y,
                          const std::string& text, int font) override;

 private:
  sMenu& root_;
};

class sMenu : public sMenuItem {
 public:
  sMenu();
  ~sMenu() override;

  // Builds the menu for the mode from the skin's MainPage.ini.
  void Init(int mode);
  // The menu screen takes the size of the main window's client area and
  // every page lays itself out again.
  void Layout(int clientWidth, int clientHeight);

  void Action(float dt) override;
  void Draw(r3d::RenderDevice& device, const r3d::Camera& camera) override;
  int Message(std::uint32_t code, std::uint32_t id, int argument) override;
  // The start screen's background, drawn before the scene.
  void DrawBackground(r3d::RenderDevice& device, const r3d::Camera& camera);

  // 0 hides the online text and "Join", 1 shows the text, 2 the text and
  // "Join", 3 shows the second text, 4 hides it.
  void SetOnlineText(int mode, const char* text);
  void SetOnlineText3(const char* text, bool show);
  void SetUserName(const char* text);
  void ShowBar(int which);
  void HideBar(int which);
  void RefreshNavigation(int value);
  void BuildShortcuts(int set);
  void EnableNavigation(bool on);
  void SetEnabled(bool on) { enabled = on; }
  // lobbyRequest and the start choice saved, and taken back.
  void SaveRequest();
  void RestorePreviousRequest();
  bool IsNavigationBarShown() const { return navBarShown; }
  bool GetHoverFlag() const { return hoverFlag; }

  const MenuIni& Ini() const { return ini_; }
  // The pages' way back to this menu; it stands until the pages are gone.
  MenuPageHost& PageHost() { return pageHost_; }
  FontList& Fonts() { return fonts_; }
  sPageMain* StartPage() const;
  sNavigationPageBase* NavigationPage() const;
  sKidsPageBase* KidsPage() const;

  int lobbyRequest = -1;
  int menuMode = kMenuModeStart;
  bool navBarShown = false;
  int previousRequest = -1;
  int previousRow = 0;
  int previousGroup = 0;
  int winMoveX1 = 0, winMoveX2 = 0, winMoveY1 = 0, winMoveY2 = 0;
  bool draggingWindow = false;
  int dragOffsetX = 0, dragOffsetY = 0;
  bool hoverFlag = false;
  std::unique_ptr<sStaticBitmap> background;
  std::unique_ptr<sStaticText> onlineText;
  sButton* joinButton = nullptr;
  std::unique_ptr<sStaticText> onlineText2;
  std::unique_ptr<sStaticText> onlineText3;
  float onlineTextHomeX = 0, onlineTextHomeY = 0;
  float joinHomeX = 0, joinHomeY = 0;
  bool enabled = false;

 private:
  void PlaceOnlineTextForHiddenBar();
  void DragWindow();
  bool ShowText(sStaticText* item, std::string& buffer, const char* text);

  MenuIni ini_;
  FontList fonts_;
  sMenuPageHost pageHost_{*this};
  std::string onlineBuffer_, online2Buffer_, online3Buffer_;
};

// The one root menu, or null.
sMenu* RootMenu();
// Makes a root menu for the mode (the old one goes first); the menu is
// initialised and laid out for the main window's client area.
sMenu* CreateRootMenu(int mode, int clientWidth, int clientHeight);
void DestroyRootMenu();

// The colours and offsets of the description boxes, from [global].
struct DescriptionStyle {
  std::uint32_t textColour = 0;
  std::uint32_t borderColour = 0;
  std::uint32_t backColour = 0;
  float alignX[5] = {};
  float alignY[5] = {};
};
const DescriptionStyle& MenuDescriptionStyle();

// A framed label with its top-left text corner at (x, y) in menu pixels,
// kept inside the menu screen; font index of the menu font list.
void DrawDescriptionBox(r3d::RenderDevice& device, const r3d::Camera& camera, float x, float y,
                        const std::string& text, int fontIndex, std::uint32_t textColour);
// The description box of a circle button once the pointer rested on it.
void DrawCircleButtonDescription(r3d::RenderDevice& device, const r3d::Camera& camera,
                                 const sCircleButton& button);

}  // namespace qv
