// Helpers of the page tests: a root menu that forwards its children's
// messages to the navigation page as the real one does, the program's state
// behind the pages' services as plain fields, and a skin description with
// every section the pages read at known places.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "anim3d/nav_page.h"
#include "anim3d/page_services.h"
#include "anim3d/shortcut_page.h"
#include "render3d/tga_image.h"

namespace qv::pagetest {

// The defaulted comparison lets a test check all three values with one expected SavedState, so a
// mismatch in any of them fails the same check.
struct SavedState {
  int request, index, group;
  bool operator==(const SavedState&) const = default;
};

// One object is both the parent item and the host the pages ask, so RootItem() can answer with the
// object itself.
class FakeRoot : public sMenuItem, public MenuPageHost {
 public:
  FakeRoot() : sMenuItem(nullptr, "root", 1) { alpha = 1; }

  sMenuItem* RootItem() override { return this; }
  // The three values are copied before the request is overwritten, so saved holds the state from
  // before the call: with request -1, index 3 and group 0, asking for 20 leaves saved at {-1, 3,
  // 0}. The next request replaces that copy.
  void RequestLobbyChoice(int choice) override {
    saved = {lobbyRequest, startIndex, startGroup};
    lobbyRequest = choice;
  }
  void SetHoverFlag(bool on) override { hover = on; }
  int StartIndex() const override { return startIndex; }
  void SetStartIndex(int index) override { startIndex = index; }
  int StartGroup() const override { return startGroup; }
  void SetStartGroup(int group) override { startGroup = group; }
  // Start index 8 has no room here; the others ask for choice 20 + k.
  int LobbyChoiceOf(int k) const override { return k == 8 || k < 0 || k > 15 ? -1 : 20 + k; }
  void DrawDescriptionBox(r3d::RenderDevice&, const r3d::Camera&, float x, float y,
                          const std::string& text, int font) override {
    boxes.push_back({x, y, text, font});
  }
  // While page is still null, nothing is forwarded and the answer is 0, so the root can receive
  // messages before a test has set the pointer.
  int Message(std::uint32_t code, std::uint32_t id, int argument) override {
    return page != nullptr ? page->Message(code, id, argument) : 0;
  }

  sNavigationPage* page = nullptr;
  int lobbyRequest = -1;
  int startIndex = 0;
  int startGroup = 0;
  // None of the three fields starts at -9, so an untouched saved can be told from one that a
  // request has filled.
  SavedState saved{-9, -9, -9};
  bool hover = false;
  std::vector<std::tuple<float, float, std::string, int>> boxes;
};

struct Command {
  ShortcutTarget target;
  int command;
  int flag;
  bool operator==(const Command&) const = default;
};

// The program's state the pages ask about, as fields; installed in the
// services for the test's life.
class FakeProgram {
 public:
  // The functions capture this and read the fields when they are called, so a test may change a
  // field after the installation and the next question gets the new value. It also ties the
  // services to this address, which is why copying is ruled out.
  FakeProgram() {
    MenuPageServices& s = PageServices();
    // Starting from empty services keeps functions of an earlier test out of the members that are
    // not set below.
    s = {};
    s.currentRoom = [this] { return room; };
    s.isWindowSlotShown = [this](int slot) { return slotsShown.count(slot) != 0; };
    // The command is only written down; slotsShown stays as it is, so a test that wants the slot
    // to follow must change the set itself.
    s.windowLayoutCommand = [this](int op, int slot, int value) {
      layoutCommands.push_back({op, slot, value});
    };
    s.runCommand = [this](ShortcutTarget t, int c, int f) { commands.push_back({t, c, f}); };
    s.sandboxActive = [this] { return sandbox; };
    s.blunderAlertOn = [this] { return blunderAlert; };
    s.gameType = [this] { return gameType; };
    s.onlineGame = [this] { return onlineGame; };
    s.connectionState = [this] { return connectionState; };
    s.lobbyInfoReady = [this] { return lobbyInfo; };
    s.boardSetFlat = [this] { return flatBoard; };
    s.boardActive = [this] { return boardActive; };
    s.commandEnabled = [this](int c) { return enabledCommands.count(c) != 0; };
    s.correspondenceMoveState = [this] { return correspondenceState; };
    s.nowMs = [this] { return now; };
    // Four numbers mean that a rectangle is set and an empty vector means none, so a removal can
    // be checked without a separate flag.
    s.setSnapRect = [this](int l, int t, int r, int b) { snap = {l, t, r, b}; };
    s.removeSnapRect = [this] { snap.clear(); };
    // The coordinates are changed in place: with the window at (100, 50), the client point (10,
    // 20) becomes (110, 70).
    s.clientToScreen = [this](int& x, int& y) {
      x += windowX;
      y += windowY;
    };
    s.checkMenuCommand = [this](int c, bool on) { checks.push_back({c, on}); };
    s.playCloseSound = [this] { ++closeSounds; };
    // These two are kept outside the services and would otherwise carry over from the test before.
    TheSubmitMoveBlink() = {};
    SetCurrentLobbyShortcutSet(0);
  }
  // Emptying the services keeps them from calling into an object that is gone. It clears whatever
  // is installed, so two of these objects must not be alive together.
  ~FakeProgram() { PageServices() = {}; }
  FakeProgram(const FakeProgram&) = delete;
  FakeProgram& operator=(const FakeProgram&) = delete;

  int room = 1;
  std::set<int> slotsShown;
  bool sandbox = false, blunderAlert = false, onlineGame = false, lobbyInfo = false;
  bool flatBoard = false, boardActive = true;
  int gameType = 0, connectionState = 0, correspondenceState = 0;
  std::set<int> enabledCommands;
  std::uint32_t now = 0;
  std::vector<int> snap;
  int windowX = 0, windowY = 0;
  std::vector<Command> commands;
  std::vector<std::tuple<int, int, int>> layoutCommands;
  std::vector<std::pair<int, bool>> checks;
  int closeSounds = 0;
};

// The shortcut sets' sections with their button counts.
inline const std::pair<const char*, int> kShortcutSections[] = {
    {"Shortcuts-Training", 8},     {"Shortcuts-Expert", 5},          {"Shortcuts-SetupBoard", 8},
    {"Shortcuts-Tournament", 4},   {"Shortcuts-NetLobby", 9},        {"Shortcuts-NetLobbyLan", 8},
    {"Shortcuts-Academy", 3},      {"Shortcuts-Famous", 3},          {"Shortcuts-Kids", 5},
    {"Shortcuts-Puzzle", 2},       {"Shortcuts-KidsMiniGames", 1},   {"Shortcuts-KidsAcademy", 5},
    {"Shortcuts-NetTraining", 13}, {"Shortcuts-NetTrainingLan", 10}, {"Shortcuts-NetExpert", 6}};

// A button's keys: round, 24 pixels, at (x, y).
inline void WriteButton(std::ostream& out, const std::string& name, int x, int y) {
  // The radius of 12 is half the side of 24, so the circle just fills its square.
  out << "x-" << name << "=" << x << "\ny-" << name << "=" << y << "\ndx-" << name << "=24\ndy-"
      << name << "=24\nr-" << name << "=12\nSelectable-" << name << "=Dot\n";
}

// The navigation section: Play0..5 at x = first + 30 i, Learn and Kids the
// same; the groups, arrows and icons at y 40; "Back" 100 wide at x 0.
inline void WriteNavigation(std::ostream& out, const char* section, int first, bool delta) {
  out << "[" << section << "]\n";
  // The series lie over one another: with first = 50, Play2, Learn2 and Kids2 all get x 110. The
  // spelled-out std::pair on the first entry gives the list its element type, which the bare
  // braces after it need.
  for (const auto& [base, count] : {std::pair{"Play", 6}, {"Learn", 4}, {"Kids", 4}})
    for (int i = 0; i < count; ++i)
      WriteButton(out, SeriesName(base, i), first + 30 * i, 40);
  WriteButton(out, "ArrowUp", 300, 40);
  // Both arrows get one place, so a position alone does not tell a test which of them it means.
  WriteButton(out, "ArrowLeft", 330, 40);
  WriteButton(out, "ArrowRight", 330, 40);
  for (int i = 0; i < 3; ++i)
    WriteButton(out, SeriesName("Icon", i), 5, 40);
  out << "Desc-Icon0=Back to the lobby and its three big round buttons\n"
      << "Desc-Icon1=Lobby\nx-Back=0\ny-Back=44\ndx-Back=100\ndy-Back=30\nImg-Back=Strip\n";
  if (delta) out << "DeltaButtonX=-5\n";
}

// A folder with MainPage.ini and its one picture; removed with the object.
class MenuFolder {
 public:
  MenuFolder() {
    // The process id separates test programs that run side by side and the counter separates
    // folders within one program, so removing one folder leaves the others alone.
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("qv_pages_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(path_);
    std::ostringstream out;
    WriteNavigation(out, "Navigation", 50, false);
    WriteNavigation(out, "Navigation-Kids", 60, true);
    for (const auto& [section, count] : kShortcutSections) {
      out << "[" << section << "]\n";
      for (int i = 0; i < count; ++i)
        WriteButton(out, SeriesName("Play", i), 10 + 30 * i, 34);
      // The strip reaches 16 pixels past the last button: with 8 buttons it is 260 wide, and the
      // last one runs from 220 to 244.
      out << "x-Back=0\ny-Back=34\ndx-Back=" << 30 * count + 20 << "\ndy-Back=30\nImg-Back=Strip\n";
      // The std::string makes this a comparison of characters; two plain pointers would be
      // compared by address.
      if (std::string(section) == "Shortcuts-Kids") out << "DeltaButtonX=7\n";
    }
    out << kidsSection;
    // Each unnamed stream is closed at the end of its own statement, so the files are complete
    // before a menu reads them.
    std::ofstream(path_ / "MainPage.ini") << out.str();
    std::ofstream(path_ / "Dot.tga", std::ios::binary) << WriteTga(MakeTgaImage(8, 8, 0xFFFFFFFF));
    std::ofstream(path_ / "Strip.tga", std::ios::binary)
        << WriteTga(MakeTgaImage(16, 8, 0x808080FF));
  }
  ~MenuFolder() { std::filesystem::remove_all(path_); }
  MenuFolder(const MenuFolder&) = delete;
  MenuFolder& operator=(const MenuFolder&) = delete;
  std::string Path() const { return path_.string(); }

  // The kids room's overlays.
  static inline const char* kidsSection = R"([kidsroom]
x-CoachBack=0
y-CoachBack=0
dx-CoachBack=200
dy-CoachBack=150
Img-CoachBack=Dot
x-CoachCapture=10
y-CoachCapture=140
dx-CoachCapture=20
dy-CoachCapture=20
Checked-CoachCapture=Dot
Unchecked-CoachCapture=Dot
x-Out=170
y-Out=140
dx-Out=24
dy-Out=24
x-GameStatusBack=-220
y-GameStatusBack=120
dx-GameStatusBack=220
dy-GameStatusBack=120
Img-GameStatusBack=Dot
x-GameStatusFace=-210
y-GameStatusFace=110
dx-GameStatusFace=64
dy-GameStatusFace=64
Img-GameStatusFace=Dot
x-ClockText=-120
y-ClockText=100
dx-ClockText=60
dy-ClockText=20
x-PlayerNameText=-120
y-PlayerNameText=70
dx-PlayerNameText=100
dy-PlayerNameText=20
)";

 private:
  std::filesystem::path path_;
};

}  // namespace qv::pagetest
