// The items the 3D menus are built of. Every control, group and page is an
// `sMenuItem`: a node of the menu tree with a colour, an opacity that fades,
// a rectangle that moves along an eased curve, and children that it steps and
// draws in list order. `sFocusMenuItem` can hold the focus (four keyboard
// neighbours, a rectangle hit test, hover focus); `sControlGroup` holds other
// items, is switched on and off as a whole and turns the frame's key and mouse
// edges (MenuInput) into messages to itself.
//
// Coordinates are menu pixels: origin at the bottom left of the main window's
// client area, y upwards; an item's (x, y) is its top-left corner relative to
// its parent and it reaches down to y - height.
//
// Ownership: an item made with a parent is linked at the end of the parent's
// child list and owned by it (make it with new); destroying an item destroys
// its children first and unlinks it from its parent. Items report to their
// parent through Message with the codes below. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render3d/camera.h"
#include "render3d/render_device.h"

namespace qv {

// Class ids of the menu family (ClassId, IsKindOf).
inline constexpr int kClassFocusMenuItem = 1024;
inline constexpr int kClassControlGroup = 1025;
inline constexpr int kClassStaticText = 1026;
inline constexpr int kClassStaticBitmap = 1028;
inline constexpr int kClassButton = 1030;
inline constexpr int kClassCheckBox = 1031;
inline constexpr int kClassRadioButton = 1034;
inline constexpr int kClassCircleButton = 1037;
inline constexpr int kClassButton3D = 1038;
inline constexpr int kClassMenu3D = 1039;

// Messages an item sends its parent (code, id of the sender, argument).
inline constexpr std::uint32_t kMsgFocusLost = 0xAAAA0001;
inline constexpr std::uint32_t kMsgFocusGained = 0xAAAA0002;
inline constexpr std::uint32_t kMsgButtonDown = 0xAAAA0003;
inline constexpr std::uint32_t kMsgButtonPressed = 0xAAAA0004;
inline constexpr std::uint32_t kMsgCheckToggled = 0xAAAA0005;
inline constexpr std::uint32_t kMsgRadioSelected = 0xAAAA0007;
inline constexpr std::uint32_t kMsgKey = 0xAAAA0019;    // id: key code; arg 0 down, 1 up
inline constexpr std::uint32_t kMsgMouse = 0xAAAA001C;  // id: event bit
// Notices about an item's own animation.
inline constexpr std::uint32_t kNoticeFadeInStarted = 0xAABB0001;
inline constexpr std::uint32_t kNoticeFadeInDone = 0xAABB0002;
inline constexpr std::uint32_t kNoticeFadeOutStarted = 0xAABB0003;
inline constexpr std::uint32_t kNoticeFadeOutDone = 0xAABB0004;
inline constexpr std::uint32_t kNoticeMoveStarted = 0xAABB0009;
inline constexpr std::uint32_t kNoticeMoveDone = 0xAABB000A;

// State of an item: controls and groups neither draw nor act when inactive.
inline constexpr int kItemInactive = 0;
inline constexpr int kItemActive = 1;
inline constexpr int kItemDisabled = 2;

// Visual states of the clickable controls.
inline constexpr int kVisualNotSelectable = 0;
inline constexpr int kVisualSelectable = 1;
inline constexpr int kVisualSelected = 2;
inline constexpr int kVisualPressed = 3;

class sMenuItem {
 public:
  sMenuItem(sMenuItem* parent, const char* name, std::uint32_t id);
  virtual ~sMenuItem();
  sMenuItem(const sMenuItem&) = delete;
  sMenuItem& operator=(const sMenuItem&) = delete;

  // The menu family has no class id of its own below 1024.
  virtual int ClassId() const { return 0; }
  virtual bool IsKindOf(int classId) const { return classId != 0 && classId == ClassId(); }
  virtual int Message(std::uint32_t code, std::uint32_t id, int argument);
  virtual void Action(float dt);
  virtual void Draw(r3d::RenderDevice& device, const r3d::Camera& camera);
  // Shows or hides at once (duration <= 0) or over the duration.
  virtual void Fade(bool show, float duration, bool children);
  // Moves at once (duration <= 0) or over the duration; a width or height
  // of -1 keeps the current one in a timed move.
  virtual void SetRect(float x, float y, float width, float height, float duration);
  virtual void SetFocus(bool movePointer);

  // The item's position plus those of every ancestor.
  void GetAbsolutePosition(float& ax, float& ay) const;
  // The sibling (item of the parent's list, this one included) with that id.
  sMenuItem* FindSibling(std::uint32_t id) const;
  sMenuItem* FindChild(std::uint32_t id) const;

  std::uint32_t Id() const { return id_; }
  const std::string& Name() const { return name_; }
  sMenuItem* Parent() const { return parent; }
  const std::vector<sMenuItem*>& Children() const { return children_; }
  bool HasFocus() const;

  sMenuItem* parent = nullptr;
  float colour[3] = {1, 1, 1};
  float alpha = 0;
  float fadeRate = 0;
  float x = 0, y = 0, z = 0;
  float width = -1, height = -1;
  int state = kItemActive;
  float fromX = 0, fromY = 0, fromZ = 0;
  float toX = 0, toY = 0, toZ = 0;
  float fromWidth = 0, toWidth = 0;
  float fromHeight = 0, toHeight = 0;
  float moveProgress = 0;
  float moveRate = 0;

 protected:
  // Sends a notice about this item's animation to the parent.
  void Notice(std::uint32_t code);

 private:
  std::uint32_t id_;
  std::string name_;
  std::vector<sMenuItem*> children_;
};

class sFocusMenuItem : public sMenuItem {
 public:
  sFocusMenuItem(sMenuItem* parent, const char* name, std::uint32_t id);

  int ClassId() const override { return kClassFocusMenuItem; }
  bool IsKindOf(int classId) const override { return classId == kClassFocusMenuItem; }
  void Action(float dt) override;
  virtual void SetNeighbours(std::uint32_t up, std::uint32_t down, std::uint32_t left,
                             std::uint32_t right);
  // Edges included.
  virtual bool HitTest(float px, float py) const;
  // Moves the focus along LastArrowKey's neighbour, past inactive items.
  void MoveFocus();
  // The clickable controls' visual state; -1 for items without one.
  virtual int VisualState() const { return -1; }
  virtual void SetVisualState(int /*visual*/) {}
  std::uint32_t NeighbourFor(int key) const;

  std::uint32_t upId = 0, downId = 0, leftId = 0, rightId = 0;
};

class sControlGroup : public sMenuItem {
 public:
  sControlGroup(sMenuItem* parent, const char* name, std::uint32_t id);

  int ClassId() const override { return kClassControlGroup; }
  bool IsKindOf(int classId) const override { return classId == kClassControlGroup; }
  int Message(std::uint32_t code, std::uint32_t id, int argument) override;
  void Action(float dt) override;
  void Draw(r3d::RenderDevice& device, const r3d::Camera& camera) override;
  virtual void Activate();
  // Activates the sibling of that id; null, and nothing activated, when no
  // sibling has it.
  virtual sMenuItem* ActivateSibling(std::uint32_t id);
  virtual void Deactivate();
  virtual int Notify(int kind, std::uint32_t code, std::uint32_t id);

  std::uint32_t defaultFocusId = 0;
};

// A button, check box or radio button that is selectable, active and under
// the pointer.
bool HitTestFocusable(const sMenuItem* item, int px, int py);

// The eased curve of the moves: 0 at t = 0 rising smoothly to 1 at t = 1
// through 0.15, 0.5 and 0.85 at the quarters.
float MenuEase(float t);

// The one focused item, or null.
sMenuItem* FocusedItem();
void SetFocusedItem(sMenuItem* item);
// The arrow key (37..40) of the keyboard focus move in progress.
int LastArrowKey();
void SetLastArrowKey(int key);
// The menu screen's size; 640 x 448 until the root menu lays itself out.
float MenuScreenWidth();
float MenuScreenHeight();
void SetMenuScreenSize(float width, float height);

// Set by every change to what the menus show; the frame loop draws again and
// takes it back.
void MenuRedraw();
bool MenuRedrawPending();
bool TakeMenuRedraw();

}  // namespace qv
