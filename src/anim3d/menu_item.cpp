/*
 * Keeps the menu as a tree of items whose Action and Draw run from parent to children. Action
 * advances fades and moves, suspending the menu input and asking for a redraw at each animated
 * step, and reports their start and end to the parent through Message. Focusable items shift the
 * one shared focus by arrow keys or hover, while active control groups turn the frame's input into
 * messages to themselves. The focus, last arrow key, screen size and redraw flag are shared by all
 * items.
 */
#include "anim3d/menu_item.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "anim3d/menu_input.h"

namespace qv {

namespace {

sMenuItem* gFocused = nullptr;
int gLastArrowKey = 0;
float gScreenWidth = 640;
float gScreenHeight = 448;
bool gRedraw = false;

constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

// The eased curve's keys at t = 0, 0.25, 0.5, 0.75 and 1.
constexpr std::array<double, 5> kEaseKeys{0.0, 0.15, 0.5, 0.85, 1.0};

// The slope at a key: the central difference inside, the one-sided one at the
// ends, so the segments join smoothly.
double EaseTangent(int i) {
  // The slopes are per segment, not per unit of t: 0.15, 0.25, 0.35, 0.25 and 0.15 for keys 0 to
  // 4.
  if (i <= 0) return kEaseKeys[1] - kEaseKeys[0];
  if (i >= 4) return kEaseKeys[4] - kEaseKeys[3];
  return (kEaseKeys[static_cast<std::size_t>(i + 1)] - kEaseKeys[static_cast<std::size_t>(i - 1)]) /
         2;
}

}  // namespace

sMenuItem* FocusedItem() {
  return gFocused;
}
void SetFocusedItem(sMenuItem* item) {
  gFocused = item;
}
int LastArrowKey() {
  return gLastArrowKey;
}
void SetLastArrowKey(int key) {
  gLastArrowKey = key;
}
float MenuScreenWidth() {
  return gScreenWidth;
}
float MenuScreenHeight() {
  return gScreenHeight;
}
void SetMenuScreenSize(float width, float height) {
  gScreenWidth = width;
  gScreenHeight = height;
}
void MenuRedraw() {
  gRedraw = true;
}
bool MenuRedrawPending() {
  return gRedraw;
}
bool TakeMenuRedraw() {
  const bool was = gRedraw;
  gRedraw = false;
  return was;
}

float MenuEase(float t) {
  // Written as a negation so that a NaN gives 0 too.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  // s counts in segments: t = 0.3 gives s = 1.2, segment n = 1 and u = 0.2 within it.
  const double s = 4.0 * static_cast<double>(t);
  const float shifted = static_cast<float>(s + 0.499);
  // The segment is clamped: a t near 0 would otherwise fall before the first
  // key.
  const int n = std::clamp(static_cast<int>(std::nearbyint(shifted)) - 1, 0, 3);
  const double u = s - n;
  const double p0 = kEaseKeys[static_cast<std::size_t>(n)];
  const double p1 = kEaseKeys[static_cast<std::size_t>(n + 1)];
  const double m0 = EaseTangent(n), m1 = EaseTangent(n + 1);
  // A cubic that meets p0 and p1 with slopes m0 and m1. For t = 0.3 that is 0.15 + 0.25u + 0.2u² -
  // 0.1u³ at u = 0.2, about 0.207.
  const double c1 = m0;
  const double c2 = 3 * (p1 - p0) - 2 * m0 - m1;
  const double c3 = 2 * (p0 - p1) + m0 + m1;
  return static_cast<float>(p0 + c1 * u + c2 * u * u + c3 * u * u * u);
}

sMenuItem::sMenuItem(sMenuItem* parentItem, const char* name, std::uint32_t id)
    : parent(parentItem), id_(id), name_(name != nullptr ? name : "") {
  // Being in the parent's list means being owned: the parent's destructor deletes the item, so it
  // must come from new.
  if (parent != nullptr) parent->children_.push_back(this);
}

sMenuItem::~sMenuItem() {
  // Each child takes itself out of children_ as it dies, so the loop asks for the front anew;
  // iterating over the list would use invalid iterators.
  while (!children_.empty())
    delete children_.front();
  // The focus pointer doesn't own its item and would dangle here.
  if (gFocused == this) gFocused = nullptr;
  if (parent != nullptr) {
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

int sMenuItem::Message(std::uint32_t, std::uint32_t, int) {
  return 0;
}

void sMenuItem::Notice(std::uint32_t code) {
  if (parent != nullptr) parent->Message(code, id_, 0);
}

bool sMenuItem::HasFocus() const {
  return gFocused == this;
}

// Positions are relative to the parent: a child at (20, -30) in a parent at (100, 400) lies at
// (120, 370).
void sMenuItem::GetAbsolutePosition(float& ax, float& ay) const {
  ax = 0;
  ay = 0;
  for (const sMenuItem* item = this; item != nullptr; item = item->parent) {
    ax += item->x;
    ay += item->y;
  }
}

sMenuItem* sMenuItem::FindChild(std::uint32_t id) const {
  // Direct children only; with duplicate ids the one added first wins.
  for (sMenuItem* child : children_)
    if (child->id_ == id) return child;
  return nullptr;
}

sMenuItem* sMenuItem::FindSibling(std::uint32_t id) const {
  // An item without a parent counts as its own only sibling.
  if (parent == nullptr) return id == id_ ? const_cast<sMenuItem*>(this) : nullptr;
  return parent->FindChild(id);
}

void sMenuItem::Fade(bool show, float duration, bool children) {
  if (duration <= 0) {
    // An immediate change sends no notices, so a parent waiting for the end of a fade hears
    // nothing.
    alpha = show ? 1.0f : 0.0f;
    fadeRate = 0;
    MenuRedraw();
  } else {
    // Alpha per second: half a second gives 2, or -2 when hiding.
    fadeRate = 1.0f / duration;
    MenuRedraw();
    if (show) {
      Notice(kNoticeFadeInStarted);
    } else {
      fadeRate = -fadeRate;
      Notice(kNoticeFadeOutStarted);
    }
  }
  if (children)
    for (std::size_t i = 0; i < children_.size(); ++i)
      children_[i]->Fade(show, duration, true);
}

void sMenuItem::SetRect(float nx, float ny, float nwidth, float nheight, float duration) {
  if (duration <= 0) {
    if (nx == x && ny == y && nwidth == width && nheight == height) return;
    x = nx;
    y = ny;
    width = nwidth;
    height = nheight;
    z = 0;
    MenuRedraw();
    return;
  }
  // Progress runs from 1 down to 0, the share of the way still to go.
  moveProgress = 1;
  moveRate = 1.0f / duration;
  fromX = x;
  fromY = y;
  fromZ = z;
  toX = nx;
  toY = ny;
  toZ = 0;
  fromWidth = width;
  // A timed move keeps the present size when given 0 or less; the immediate branch above stores
  // such a size as it is.
  toWidth = nwidth > 0 ? nwidth : width;
  fromHeight = height;
  toHeight = nheight > 0 ? nheight : height;
  Notice(kNoticeMoveStarted);
  MenuRedraw();
}

void sMenuItem::Action(float dt) {
  if (fadeRate != 0) {
    TheMenuInput().Suspend();
    MenuRedraw();
    alpha += dt * fadeRate;
    // Only passing the end finishes the fade: one that lands on exactly 1 or 0 takes another step
    // before its notice goes out.
    if (alpha > 1) {
      alpha = 1;
      fadeRate = 0;
      Notice(kNoticeFadeInDone);
    } else if (alpha < 0) {
      alpha = 0;
      fadeRate = 0;
      Notice(kNoticeFadeOutDone);
    }
  }
  if (moveProgress > 0) {
    TheMenuInput().Suspend();
    MenuRedraw();
    moveProgress -= moveRate * dt;
    if (moveProgress <= 0) {
      // The parent hears of the end before the rectangle lands.
      Notice(kNoticeMoveDone);
      x = toX;
      y = toY;
      z = toZ;
      width = toWidth;
      height = toHeight;
    } else {
      // The eased remainder weighs the start: moving x from 0 to 100 with progress 0.25, e is 0.15
      // and x is 85.
      const float e = MenuEase(moveProgress);
      x = toX + (fromX - toX) * e;
      y = toY + (fromY - toY) * e;
      z = toZ + (fromZ - toZ) * e;
      width = toWidth + (fromWidth - toWidth) * e;
      height = toHeight + (fromHeight - toHeight) * e;
    }
  }
  // Indexed: a child's step may add items to this list.
  for (std::size_t i = 0; i < children_.size(); ++i)
    children_[i]->Action(dt);
}

void sMenuItem::Draw(r3d::RenderDevice& device, const r3d::Camera& camera) {
  // Hides the whole subtree, whatever alpha the children have.
  if (alpha < 0.00001f) return;
  for (std::size_t i = 0; i < children_.size(); ++i)
    children_[i]->Draw(device, camera);
}

void sMenuItem::SetFocus(bool movePointer) {
  // The focus-lost message goes to the parent of the item taking the focus.
  if (gFocused != nullptr && parent != nullptr) parent->Message(kMsgFocusLost, gFocused->Id(), 0);
  // The order matters to handlers: during the lost message FocusedItem() still answers the old
  // item, during the gained one this item.
  gFocused = this;
  if (parent != nullptr) parent->Message(kMsgFocusGained, id_, 0);
  MenuRedraw();
  if (movePointer) {
    // The menu pointer goes onto the item, right of its middle; an item
    // placed by absurd skin values takes it no further than the screen's
    // reach.
    float ax = 0, ay = 0;
    GetAbsolutePosition(ax, ay);
    // y is the item's top edge and the height runs downwards: at (100, 300) with size 60 x 20 the
    // pointer goes to (140, 290).
    const float px = ax + width * 4 / 6, py = ay - height * 0.5f;
    if (std::isfinite(px) && std::isfinite(py)) {
      // Converting a float beyond int's range is undefined, and clamp passes a NaN through, hence
      // both checks.
      constexpr float kReach = 1e6f;
      TheMenuInput().SetPointer(static_cast<int>(std::clamp(px, -kReach, kReach)),
                                static_cast<int>(std::clamp(py, -kReach, kReach)));
    }
  }
}

sFocusMenuItem::sFocusMenuItem(sMenuItem* parentItem, const char* name, std::uint32_t id)
    : sMenuItem(parentItem, name, id) {
  gLastArrowKey = 0;
}

void sFocusMenuItem::SetNeighbours(std::uint32_t up, std::uint32_t down, std::uint32_t left,
                                   std::uint32_t right) {
  upId = up;
  downId = down;
  leftId = left;
  rightId = right;
}

bool sFocusMenuItem::HitTest(float px, float py) const {
  float ax = 0, ay = 0;
  GetAbsolutePosition(ax, ay);
  // Edges count as hits: at (100, 300) with size 60 x 20 it takes x 100 to 160 and y 280 to 300.
  return ax <= px && px <= ax + width && ay - height <= py && py <= ay;
}

std::uint32_t sFocusMenuItem::NeighbourFor(int key) const {
  switch (key) {
    case kKeyUp:
      return upId;
    case kKeyDown:
      return downId;
    case kKeyLeft:
      return leftId;
    case kKeyRight:
      return rightId;
    default:
      return 0;
  }
}

void sFocusMenuItem::MoveFocus() {
  std::uint32_t id = NeighbourFor(gLastArrowKey);
  // A chain of inactive neighbours that comes back on itself ends the walk.
  std::unordered_set<std::uint32_t> visited;
  // Inactive siblings are stepped over in the same direction: if 1 points to 2, 2 is inactive and
  // points to 3, the focus goes from 1 to 3. A 0 or an unknown id leaves it where it was.
  while (id != 0 && visited.insert(id).second) {
    sMenuItem* found = FindSibling(id);
    if (found == nullptr || found == gFocused) return;
    if (found->state == kItemActive) {
      if (gFocused != nullptr &&
          (gFocused->IsKindOf(kClassButton) || gFocused->IsKindOf(kClassCheckBox) ||
           gFocused->IsKindOf(kClassRadioButton)))
        static_cast<sFocusMenuItem*>(gFocused)->SetVisualState(kVisualSelectable);
      // The old item's look is reset before this call, while gFocused still names it. Moving the
      // pointer along keeps hover from handing the focus straight back.
      found->SetFocus(true);
      return;
    }
    if (!found->IsKindOf(kClassFocusMenuItem)) return;
    id = static_cast<sFocusMenuItem*>(found)->NeighbourFor(gLastArrowKey);
  }
}

void sFocusMenuItem::Action(float dt) {
  MenuInput& input = TheMenuInput();
  if (HasFocus()) {
    for (int key : {kKeyUp, kKeyDown, kKeyLeft, kKeyRight}) {
      if (!input.Pressed(key) || NeighbourFor(key) == 0) continue;
      // Cleared before the focus moves; otherwise a sibling stepped later in this frame would find
      // itself focused, see the same press and pass the focus on again.
      input.ClearPressed(key);
      gLastArrowKey = key;
      MoveFocus();
    }
  }
  if (input.WantsHoverFocus(this, parent,
                            HitTestFocusable(this, input.PointerX(), input.PointerY()))) {
    if (!HasFocus()) SetFocus(false);
    // Claimed even when the focus was already here, so no item stepped later takes it in this
    // frame.
    input.ClaimFocus();
  }
  sMenuItem::Action(dt);
}

bool HitTestFocusable(const sMenuItem* item, int px, int py) {
  if (item == nullptr) return false;
  // The kind check also makes the cast below valid.
  if (!item->IsKindOf(kClassButton) && !item->IsKindOf(kClassCheckBox) &&
      !item->IsKindOf(kClassRadioButton))
    return false;
  const auto* focusable = static_cast<const sFocusMenuItem*>(item);
  return focusable->VisualState() != kVisualNotSelectable && item->state == kItemActive &&
         focusable->HitTest(static_cast<float>(px), static_cast<float>(py));
}

sControlGroup::sControlGroup(sMenuItem* parentItem, const char* name, std::uint32_t id)
    : sMenuItem(parentItem, name, id) {}

int sControlGroup::Message(std::uint32_t, std::uint32_t, int) {
  MenuRedraw();
  return 0;
}

void sControlGroup::Activate() {
  MenuRedraw();
  if (defaultFocusId == 0) return;
  if (sMenuItem* child = FindChild(defaultFocusId)) child->SetFocus(true);
}

sMenuItem* sControlGroup::ActivateSibling(std::uint32_t id) {
  sMenuItem* found = FindSibling(id);
  // Only control groups can be activated; anything else gives null. The calling group isn't
  // deactivated here.
  if (found == nullptr || !found->IsKindOf(kClassControlGroup)) return nullptr;
  static_cast<sControlGroup*>(found)->Activate();
  return found;
}

void sControlGroup::Deactivate() {
  MenuRedraw();
}

int sControlGroup::Notify(int, std::uint32_t, std::uint32_t) {
  return 0;
}

void sControlGroup::Action(float dt) {
  if (state == kItemActive) {
    MenuInput& input = TheMenuInput();
    // Keys go only to the group whose direct child has the focus, while mouse events go to every
    // active group.
    if (gFocused != nullptr && gFocused->parent == this) {
      for (int key : kMenuKeys) {
        // The last argument tells a press (0) from a release (1). The handler runs before the
        // children step, so a press it clears no longer reaches the focused item.
        if (input.Pressed(key)) Message(kMsgKey, static_cast<std::uint32_t>(key), 0);
        if (input.Released(key)) Message(kMsgKey, static_cast<std::uint32_t>(key), 1);
      }
    }
    for (std::uint32_t bit : {kMenuLeftDown, kMenuRightDown, kMenuLeftUp, kMenuRightUp})
      if ((input.Events() & bit) != 0) Message(kMsgMouse, bit, 0);
  }
  // Children step in any state of the group, so their fades and moves go on even while it is
  // inactive.
  sMenuItem::Action(dt);
}

void sControlGroup::Draw(r3d::RenderDevice& device, const r3d::Camera& camera) {
  // A group that is neither active nor inactive is still drawn, though Action passes it no input.
  if (state != kItemInactive) sMenuItem::Draw(device, camera);
}

}  // namespace qv
