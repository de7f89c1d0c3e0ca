/*
 * Steps and draws the leaf controls of the menu tree: buttons, check boxes, radio buttons, texts
 * and pictures. Action reads the shared MenuInput, changes the control's visual state and reports
 * to the parent by message; Draw then turns that state into textured quads and text. Most pictures
 * go through DrawMenuImage, which cuts the rectangle into pieces by fill mode, while the rotating
 * picture builds its own quad. Positions are menu pixels with y upwards until the last step, where
 * they are subtracted from the view height. Textures come from one shared cache keyed by resolved
 * path, so controls showing the same file share its texture.
 */
#include "anim3d/menu_controls.h"

#include <algorithm>
#include <cmath>

#include "anim3d/font_list.h"
#include "anim3d/menu_input.h"
#include "platform/native_path.h"
#include "render3d/tga_image.h"

namespace qv {

namespace {

// The menus' textures by file, shared while some material holds them.
r3d::TextureManager& MenuTextures() {
  static r3d::TextureManager textures;
  return textures;
}

// One piece of a picture: the rectangle with its top-left corner at (x, y)
// in menu pixels (y upwards), the texture from (u, v) over the extents.
void DrawBitmap(r3d::RenderDevice& device, const r3d::Camera& camera, const r3d::Material& material,
                float x, float y, float w, float h, const float colour[3], float alpha, float u,
                float v, float du, float dv) {
  const std::array<float, 4> rgba{colour[0], colour[1], colour[2], alpha};
  // Menu pixels (y upwards) to the device's view pixels (y downwards).
  const float top = static_cast<float>(camera.viewHeight) - y, bottom = top + h;
  // The corners run top left, bottom left, bottom right, top right on the screen. With a view 600
  // high, y = 500 and h = 40 give top = 100 and bottom = 140.
  const std::array<r3d::QuadVertex, 4> quad{
      r3d::QuadVertex{{x, top, 0}, rgba, u, v}, r3d::QuadVertex{{x, bottom, 0}, rgba, u, v + dv},
      r3d::QuadVertex{{x + w, bottom, 0}, rgba, u + du, v + dv},
      r3d::QuadVertex{{x + w, top, 0}, rgba, u + du, v}};
  device.DrawQuad(material, quad, true);
}

bool HasFocusNow(const sMenuItem* item) {
  return FocusedItem() == item;
}

// The name with its first "." and what follows replaced by the digit and
// ".tga"; empty for a name without ".".
std::string NumberedName(const std::string& file, int digit) {
  // "box.tga" with digit 2 gives "box2.tga". The digit is a single character, so callers must keep
  // it within 0..9.
  const std::size_t dot = file.find('.');
  if (dot == std::string::npos) return {};
  return file.substr(0, dot) + static_cast<char>('0' + digit) + ".tga";
}

}  // namespace

// The path is brought to its final form first because the same string serves as the key for both
// Find and AddTexture. A file that fails to read or decode is not remembered, so the next call
// tries it again.
std::shared_ptr<r3d::Texture> LoadMenuTexture(const std::string& file) {
  const std::string path = ResolvePathCase(NativePath(file));
  if (auto known = MenuTextures().Find(path)) return known;
  std::string bytes;
  TgaImage image;
  if (!ReadWholeFile(path, bytes) || !ReadTga(bytes, image)) return nullptr;
  return MenuTextures().AddTexture(path, image.width, image.height, std::move(image.rgba));
}

// The result is never null, even when the file does not read; whoever draws it has to test the
// texture inside.
std::shared_ptr<r3d::Material> MakeMenuMaterial(const std::string& file) {
  auto material = std::make_shared<r3d::Material>();
  material->name = file;
  material->texture = LoadMenuTexture(file);
  return material;
}

// Out-of-range values are settled before the conversion, so a component such as 255 simply becomes
// the full byte. 0.5 gives 127.5, which rounds to 128; opaque red (1, 0, 0, 1) gives 0xFF0000FF.
std::uint32_t PackColourRGBA(float r, float g, float b, float a) {
  const auto byte = [](float c) -> std::uint32_t {
    if (c < 0) return 0;
    if (c > 1) return 255;
    return static_cast<std::uint32_t>(std::nearbyint(c * 255.0f));
  };
  return byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | byte(a);
}

// Each fill mode is reduced to calls of piece, which takes a rectangle by its top-left corner and
// the part of the texture laid over it. Since y grows upwards, moving down the picture means
// subtracting from y.
void DrawMenuImage(r3d::RenderDevice& device, const r3d::Camera& camera,
                   const r3d::Material* material, int fillMode, float x, float y, float width,
                   float height, const float colour[3], float alpha) {
  // The texture's extents are divisors below, so an empty texture has to stop here.
  if (material == nullptr || !material->texture || material->texture->width <= 0 ||
      material->texture->height <= 0)
    return;
  const r3d::Material& m = *material;
  const int tw = m.texture->width, th = m.texture->height;
  const float fw = static_cast<float>(tw), fh = static_cast<float>(th);
  const auto piece = [&](float px, float py, float w, float h, float u, float v, float du,
                         float dv) {
    DrawBitmap(device, camera, m, px, py, w, h, colour, alpha, u, v, du, dv);
  };
  switch (fillMode) {
    case 0:
      // The texture keeps its natural scale and the coordinates run past 1 to repeat it: a width
      // of 100 over a texture 40 wide reaches u = 2.5.
      piece(x, y, width, height, 0, 0, width / fw, height / fh);
      break;
    case 1:
      // A picture larger than the rectangle gets a negative margin and so overhangs both sides
      // equally; nothing is clipped here.
      piece(x + (width - fw) / 2, y - (height - fh) / 2, fw, fh, 0, 0, 1, 1);
      break;
    case 2:
      piece(x, y, width, height, 0, 0, 1, 1);
      break;
    case 3: {
      // The two end caps leave the middle two texels to be stretched. A texture 32 wide gives c =
      // 15; in a width of 100 the middle covers 100 - 32 + 2 = 70 pixels, and 15 + 70 + 15 fills
      // the rectangle.
      const float c = static_cast<float>(tw / 2 - 1);
      piece(x, y, c, fh, 0, 0, c / fw, 1);
      piece(x + c, y, width - fw + 2, fh, c / fw, 0, 2 / fw, 1);
      piece(x + width - c, y, c, fh, c / fw + 2 / fw, 0, c / fw, 1);
      break;
    }
    case 4: {
      // The three-slice split applied to both axes: corners keep their size, edges stretch one way
      // and the centre both ways. For a height of 50 and a texture 20 high, d = 9, the middle row
      // is 32 high and the last row starts 41 below the top.
      const float c = static_cast<float>(tw / 2 - 1), d = static_cast<float>(th / 2 - 1);
      const float colX[3] = {x, x + c, x + width - c};
      const float colW[3] = {c, width - fw + 2, c};
      const float colU[3] = {0, c / fw, (c + 2) / fw};
      const float colDu[3] = {c / fw, 2 / fw, c / fw};
      const float rowY[3] = {y, y - d, y - height + d};
      const float rowH[3] = {d, height - fh + 2, d};
      const float rowV[3] = {0, d / fh, (d + 2) / fh};
      const float rowDv[3] = {d / fh, 2 / fh, d / fh};
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
          piece(colX[k], rowY[r], colW[k], rowH[r], colU[k], rowV[r], colDu[k], rowDv[r]);
      break;
    }
    case 5: {
      const float mx = (width - fw) / 2, my = (height - fh) / 2;
      const float ix = x + mx, iy = y - my;
      piece(ix, iy, fw, fh, 0, 0, 1, 1);
      // The outermost texel column or row of each side, stretched.
      const float halfU = 0.5f / fw, halfV = 0.5f / fh;
      // The side strips take the full height, corners included, which is why the strips above and
      // below span just the picture's width. A du of 0 repeats one texel column across the strip,
      // and half a texel inwards hits that column's centre. A picture wider than the rectangle has
      // a negative margin and gets no side strips.
      if (mx > 0) {
        piece(x, y, mx, height, halfU, 0, 0, 1);
        piece(ix + fw, y, mx, height, 1 - halfU, 0, 0, 1);
      }
      if (my > 0) {
        piece(ix, y, fw, my, 0, halfV, 1, 0);
        piece(ix, iy - fh, fw, my, 0, 1 - halfV, 1, 0);
      }
      break;
    }
    case 6:
    case 7: {
      // The count wraps at 256; a width beyond any screen is held to a
      // range the integer arithmetic keeps.
      const double whole = std::isfinite(width)
                               ? std::clamp(std::trunc(static_cast<double>(width)), -1e12, 1e12)
                               : 0;
      // Counts the half textures that fit the width: 100 over a texture 40 wide gives 200 / 40 =
      // 5. The product is formed in 64 bits and wrapped before it is narrowed to int.
      const int n = static_cast<int>(static_cast<long long>(whole) * 2 / tw % 256);
      const float half = fw / 2;
      if (fillMode == 6) {
        piece(x, y, half, fh, 0, 0, 0.5f, 1);
        for (int i = 1; i <= n; ++i)
          piece(x + half * static_cast<float>(i), y, half, fh, 0.5f, 0, 0.5f, 1);
      } else {
        // The end cap is placed from the right edge, so its position does not depend on n. With n
        // below 2 the loop after it draws nothing and the cap stands alone.
        piece(x + width - fw, y, fw, fh, 0, 0, 1, 1);
        for (int i = 0; i <= n - 2; ++i)
          piece(x + half * static_cast<float>(i), y, half, fh, 0, 0, 0.5f, 1);
      }
      break;
    }
    default:
      break;
  }
}

// ---- sButton

sButton::sButton(sMenuItem* parentItem, const char* name, std::uint32_t id, int visual, int key,
                 bool follows, int fill)
    : sFocusMenuItem(parentItem, name, id),
      visualState(visual),
      followsFocus(follows),
      hotKey(key),
      fillMode(fill),
      previousState(visual) {}

void sButton::SetImage(int index, const std::string& file) {
  if (index < 0 || index > 3) return;
  images[static_cast<std::size_t>(index)] = MakeMenuMaterial(file);
}

// A null material is accepted and leaves that state without a picture.
void sButton::SetImageMaterial(int index, std::shared_ptr<r3d::Material> material) {
  if (index < 0 || index > 3) return;
  images[static_cast<std::size_t>(index)] = std::move(material);
}

void sButton::SetTextById(int number) {
  text_ = MenuCaption(number);
}

// The level is the share of alpha still given to the previous picture; it starts at the full alpha
// and falls to 0. A crossfadeTime of 0.25 gives a rate of 4 per second, so a button with alpha 1
// fades in a quarter of a second. A time of 0 switches at once, and also avoids the division.
// Callers set previousState themselves, since Draw takes the outgoing picture from it.
void sButton::StartCrossfade() {
  if (crossfadeTime != 0) {
    crossfadeRate = 1 / crossfadeTime;
    crossfadeLevel = alpha;
  } else {
    crossfadeRate = 0;
    crossfadeLevel = 0;
  }
  MenuRedraw();
}

// Called from both Action and Draw, so a focus change shows even when the button is drawn before
// its next step. Without followsFocus the button keeps its selected or pressed look when the focus
// leaves, but gaining the focus still selects it. Each change alters the condition that caused it,
// so a repeated call does not restart the fade.
void sButton::FollowFocus() {
  const bool focused = HasFocusNow(this);
  if ((visualState == kVisualSelected || visualState == kVisualPressed) && !focused &&
      state == kItemActive && followsFocus) {
    previousState = kVisualSelected;
    visualState = kVisualSelectable;
    StartCrossfade();
  } else if (focused && visualState == kVisualSelectable && state == kItemActive) {
    previousState = kVisualSelectable;
    visualState = kVisualSelected;
    StartCrossfade();
  }
}

// Derived buttons count too, because their IsKindOf passes the question on to the base class.
// Siblings switch back without a crossfade and without a message to the parent.
void sButton::ReleasePressedSiblings() {
  if (parent == nullptr) return;
  for (sMenuItem* sibling : parent->Children()) {
    if (sibling == this || !sibling->IsKindOf(kClassButton)) continue;
    auto* button = static_cast<sButton*>(sibling);
    if (button->visualState == kVisualPressed && button->state == kItemActive)
      button->visualState = kVisualSelectable;
  }
}

// Pressing an already pressed button does not restart the fade, but the parent is told again. The
// redraw is requested in either case because siblings may have changed. The message goes last,
// when the new states are in place.
void sButton::Press() {
  ReleasePressedSiblings();
  if (visualState != kVisualPressed) {
    previousState = visualState;
    visualState = kVisualPressed;
    StartCrossfade();
  }
  MenuRedraw();
  if (parent != nullptr) parent->Message(kMsgButtonDown, Id(), 0);
}

void sButton::Action(float dt) {
  // No input is taken and a running crossfade stands still, but the base class is still stepped.
  if (state == kItemInactive || state == kItemDisabled) {
    sFocusMenuItem::Action(dt);
    return;
  }
  MenuInput& input = TheMenuInput();
  FollowFocus();
  // A button that follows the focus hears its hot key just while focused; one that does not hears
  // it at any time.
  const bool keyReaches = HasFocusNow(this) || !followsFocus;
  if (hotKey != 0 && input.Pressed(hotKey) && keyReaches) {
    input.ClearPressed(hotKey);
    Press();
  }
  // Pressed and released are tested separately, so both can be handled in one step. After a
  // release the button looks selected if it follows the focus, otherwise normal. The key event is
  // cleared before the parent is told.
  if (hotKey != 0 && input.Released(hotKey) && keyReaches) {
    input.ClearReleased(hotKey);
    previousState = visualState;
    visualState = followsFocus ? kVisualSelected : kVisualSelectable;
    StartCrossfade();
    if (parent != nullptr) parent->Message(kMsgButtonPressed, Id(), 0);
  }
  const int px = input.PointerX(), py = input.PointerY();
  // Pressing takes the capture, which ties the later release to this button even if the pointer
  // has moved elsewhere by then.
  if (HitTestFocusable(this, px, py) && input.InCapture(this, parent) &&
      (input.Events() & kMenuLeftDown) != 0) {
    Press();
    input.SetCapture(this);
    input.ConsumeClick();
  }
  // Letting go outside the button cancels the click: the capture ends and the look goes to
  // selected, but kMsgButtonPressed is sent only if the pointer is still over it.
  if ((input.Events() & kMenuLeftUp) != 0 && input.Capture() == this) {
    input.ReleaseCapture();
    previousState = visualState;
    visualState = kVisualSelected;
    StartCrossfade();
    if (HitTestFocusable(this, px, py) && parent != nullptr)
      parent->Message(kMsgButtonPressed, Id(), 0);
    input.ConsumeClick();
  }
  // With a rate of 4 and steps of 0.1 s the level goes 1, 0.6, 0.2 and then below 0, where it is
  // held at 0. Clearing the rate as well ends the redraw requests.
  if (crossfadeRate != 0) {
    crossfadeLevel -= crossfadeRate * dt;
    MenuRedraw();
    if (crossfadeLevel < 0) {
      crossfadeLevel = 0;
      crossfadeRate = 0;
    }
  }
  sFocusMenuItem::Action(dt);
}

void sButton::Draw(r3d::RenderDevice& device, const r3d::Camera& camera) {
  // A return here skips the children too, so hiding a button hides what lies on it.
  if (alpha < 0.00001f || state == kItemInactive) return;
  float ax = 0, ay = 0;
  GetAbsolutePosition(ax, ay);
  FollowFocus();
  const auto imageAt = [&](int index) -> const r3d::Material* {
    if (index < 0 || index > 3) return nullptr;
    return images[static_cast<std::size_t>(index)].get();
  };
  // The override replaces the current state's picture, but not the outgoing one of a crossfade,
  // nor the text colours and offsets, which still go by visualState.
  const int index = imageOverride != -1 ? imageOverride : visualState;
  // During a fade both pictures are drawn, with strengths that add up to alpha: at alpha 1 and
  // level 0.6 the old one gets 0.6 and the new one 0.4.
  if (crossfadeLevel == 0) {
    DrawMenuImage(device, camera, imageAt(index), fillMode, ax, ay, width, height, colour, alpha);
  } else {
    DrawMenuImage(device, camera, imageAt(previousState), fillMode, ax, ay, width, height, colour,
                  crossfadeLevel);
    DrawMenuImage(device, camera, imageAt(index), fillMode, ax, ay, width, height, colour,
                  alpha - crossfadeLevel);
  }
  // The range test protects the four-entry colour and offset arrays; a state outside 0..3 draws
  // neither picture nor text unless imageOverride names a picture.
  if (font != nullptr && !text_.empty() && visualState >= 0 && visualState <= 3) {
    const auto s = static_cast<std::size_t>(visualState);
    font->DrawText(device, camera, ax + static_cast<float>(textOffsetX[s]),
                   ay + static_cast<float>(textOffsetY[s]), width, height, text_, textFlags,
                   textColours[s], 1.0f, 1.0f, false, nullptr, nullptr, 0);
  }
  // Children are drawn last so that they lie on top of the button.
  sMenuItem::Draw(device, camera);
}

// ---- sCheckBox and sRadioButton

sCheckBox::sCheckBox(sMenuItem* parentItem, const char* name, std::uint32_t id, int visual,
                     bool isChecked, int fill)
    : sFocusMenuItem(parentItem, name, id),
      visualState(visual),
      checked(isChecked),
      fillMode(fill) {}

void sCheckBox::SetImage(int stateIndex, bool isChecked, const std::string& file) {
  if (stateIndex < 0 || stateIndex > 3) return;
  images[isChecked ? 1 : 0][static_cast<std::size_t>(stateIndex)] = MakeMenuMaterial(file);
}

// Unnumbered, each state gets its own material over one shared texture. Numbered, "box.tga"
// becomes "box0.tga" to "box3.tga"; a name without a dot leaves the present images alone.
void sCheckBox::SetImages(bool isChecked, const std::string& file, bool numbered) {
  for (int s = 0; s < 4; ++s) {
    if (!numbered) {
      SetImage(s, isChecked, file);
      continue;
    }
    const std::string name = NumberedName(file, s);
    if (!name.empty()) SetImage(s, isChecked, name);
  }
}

void sCheckBox::SetText(int captionNumber, bool boxLeft, int boxPixels, int flags,
                        const CFontTGA* f) {
  text_ = MenuCaption(captionNumber);
  boxOnLeft = boxLeft;
  boxWidth = boxPixels;
  textFlags = flags;
  font = f;
}

// The value is flipped before the message, so the parent receives the new one: 1 for checked, 0
// for unchecked. Action calls this for both key and pointer, and sRadioButton replaces it.
void sCheckBox::Choose() {
  checked = !checked;
  MenuRedraw();
  if (parent != nullptr) parent->Message(kMsgCheckToggled, Id(), checked ? 1 : 0);
}

void sCheckBox::Action(float dt) {
  MenuInput& input = TheMenuInput();
  if (state == kItemDisabled) visualState = kVisualNotSelectable;
  const bool focused = HasFocusNow(this);
  if (state == kItemActive && !focused &&
      (visualState == kVisualSelected || visualState == kVisualPressed)) {
    visualState = kVisualSelectable;
    MenuRedraw();
  }
  // Input counts only while the box has the focus. Unlike sButton it acts on the button's release
  // alone and takes no capture, so the press need not have been on the box.
  if (focused) {
    visualState = kVisualSelected;
    MenuRedraw();
    constexpr int kEnter = 13;
    if (input.Released(kEnter)) {
      input.ClearReleased(kEnter);
      Choose();
    }
    if (HitTestFocusable(this, input.PointerX(), input.PointerY()) &&
        input.InCapture(this, parent) && (input.Events() & kMenuLeftUp) != 0) {
      Choose();
      input.ConsumeClick();
    }
  }
  sFocusMenuItem::Action(dt);
}

void sCheckBox::Draw(r3d::RenderDevice& device, const r3d::Camera& camera) {
  if (alpha < 0.00001f || state == kItemInactive) return;
  // The state indexes the image, text colour and offset arrays, so a value outside them draws
  // nothing at all, children included.
  if (visualState < 0 || visualState > 3) return;
  const auto s = static_cast<std::size_t>(visualState);
  const r3d::Material* image = images[checked ? 1 : 0][s].get();
  float ax = 0, ay = 0;
  GetAbsolutePosition(ax, ay);
  float textX = ax, textWidth = width;
  // A boxWidth of 0 means the picture covers the whole item, with the text over it. Otherwise the
  // box takes one side and the text the rest, 7 pixels apart: an item 200 wide with a box of 20 on
  // the right puts the box at 180 and leaves 173 for the text.
  if (boxWidth == 0) {
    DrawMenuImage(device, camera, image, fillMode, ax, ay, width, height, colour, alpha);
  } else {
    const float bw = static_cast<float>(boxWidth);
    const float th =
        image != nullptr && image->texture ? static_cast<float>(image->texture->height) : height;
    const float bx = boxOnLeft ? ax : ax + width - bw;
    // A box lower than the item keeps its texture's height and is centred: height 30 and texture
    // height 20 move it down by 5. A taller one is squeezed to the item's height.
    if (height > th)
      DrawMenuImage(device, camera, image, 2, bx, ay - (height - th) / 2, bw, th, colour, alpha);
    else
      DrawMenuImage(device, camera, image, 2, bx, ay, bw, height, colour, alpha);
    textWidth = width - bw - 7;
    textX = boxOnLeft ? ax + bw + 7 : ax;
  }
  // The offset is subtracted, so a positive textOffsetY lowers the text here, while sButton::Draw
  // adds it and raises the text.
  if (font != nullptr && !text_.empty())
    font->DrawText(device, camera, textX, ay - static_cast<float>(textOffsetY[s]), textWidth,
                   height, text_, static_cast<std::uint16_t>(textFlags), textColours[s], 1.0f, 1.0f,
                   false, nullptr, nullptr, 0);
  sMenuItem::Draw(device, camera);
}

sRadioButton::sRadioButton(sMenuItem* parentItem, const char* name, std::uint32_t id, int visual,
                           bool isChecked, int group, int fill)
    : sCheckBox(parentItem, name, id, visual, isChecked, fill), radioGroup(group) {}

// Choosing a checked radio button leaves it checked and still sends the message. Siblings of the
// same radioGroup are cleared first, so the parent finds the group settled; the cleared ones send
// nothing themselves.
void sRadioButton::Choose() {
  checked = true;
  if (parent != nullptr)
    for (sMenuItem* sibling : parent->Children()) {
      if (sibling == this || !sibling->IsKindOf(kClassRadioButton)) continue;
      auto* radio = static_cast<sRadioButton*>(sibling);
      if (radio->radioGroup == radioGroup) radio->checked = false;
    }
  MenuRedraw();
  if (parent != nullptr) parent->Message(kMsgRadioSelected, Id(), 1);
}

// ---- sStaticText

sStaticText::sStaticText(sMenuItem* parentItem, const char* name, std::uint32_t id, const char* t,
                         const CFontTGA* f, std::uint16_t flags)
    : sMenuItem(parentItem, name, id), font(f), textFlags(flags), text(t) {
  colour[0] = colour[1] = colour[2] = 0;
  // Fully opaque until a fade sets it: the packing clamps it to 255.
  alpha = 255.0f;
}

void sStaticText::Draw(r3d::RenderDevice& device, const r3d::Camera& camera) {
  if (alpha < 0.00001f || state == kItemInactive) return;
  if (font != nullptr && text != nullptr) {
    float ax = 0, ay = 0;
    GetAbsolutePosition(ax, ay);
    // The colour is packed anew at each draw, so changes to colour or alpha need no further call.
    // The text is read through the owner's pointer, so its buffer must outlive this item or be
    // replaced with SetText.
    font->DrawText(device, camera, ax, ay, width, height, text, textFlags,
                   PackColourRGBA(colour[0], colour[1], colour[2], alpha), 1.0f, 1.0f, false,
                   nullptr, nullptr, 0);
  }
  sMenuItem::Draw(device, camera);
}

// ---- sStaticBitmap and sRotationBitmap

sStaticBitmap::sStaticBitmap(sMenuItem* parentItem, const std::string& file)
    : sStaticBitmap(parentItem, nullptr, 1, file) {}

sStaticBitmap::sStaticBitmap(sMenuItem* parentItem, const char* name, std::uint32_t id,
                             const std::string& file)
    : sMenuItem(parentItem, name, id), material(MakeMenuMaterial(file)) {}

void sStaticBitmap::Draw(r3d::RenderDevice& device, const r3d::Camera& camera) {
  if (alpha < 0.00001f || state == kItemInactive) return;
  float ax = 0, ay = 0;
  GetAbsolutePosition(ax, ay);
  // opacity scales alpha without altering it: 0.5 of each draws at 0.25.
  DrawMenuImage(device, camera, material.get(), fillMode, ax, ay, width, height, colour,
                opacity * alpha);
  sMenuItem::Draw(device, camera);
}

sRotationBitmap::sRotationBitmap(sMenuItem* parentItem, const std::string& file)
    : sStaticBitmap(parentItem, file) {}

sRotationBitmap::sRotationBitmap(sMenuItem* parentItem, const char* name, std::uint32_t id,
                                 const std::string& file)
    : sStaticBitmap(parentItem, name, id, file) {}

// The previous angle is returned so that a caller can put it back. The corners are not computed
// until the next Draw.
float sRotationBitmap::SetAngle(float a) {
  const float previous = angle;
  angle = a;
  MenuRedraw();
  return previous;
}

void sRotationBitmap::SetPivot(float px, float py) {
  pivotX = px;
  pivotY = py;
}

void sRotationBitmap::SetSize(float w, float h) {
  width = w;
  height = h;
}

// Pixel values are divided by the texture's extents, so 32 in a texture 64 wide becomes 0.5. The
// material has to be in place before the call: without a texture the values are stored as given.
void sRotationBitmap::SetTexCoords(const std::array<std::array<float, 2>, 4>& uv, bool inPixels) {
  const r3d::Texture* texture = material ? material->texture.get() : nullptr;
  for (std::size_t i = 0; i < 4; ++i) {
    float u = uv[i][0], v = uv[i][1];
    if (inPixels && texture != nullptr && texture->width > 0 && texture->height > 0) {
      u /= static_cast<float>(texture->width);
      v /= static_cast<float>(texture->height);
    }
    corners[i].u = u;
    corners[i].v = v;
  }
}

void sRotationBitmap::Draw(r3d::RenderDevice& device, const r3d::Camera& camera) {
  if (!material || !material->texture) return;
  float ax = 0, ay = 0;
  GetAbsolutePosition(ax, ay);
  // Negating the angle here, together with the signs in the corner formulas, gives a
  // counter-clockwise turn in menu pixels, where y points up.
  const float s = std::sin(-angle), c = std::cos(-angle);
  // The pivot is the local origin and lands on the item's absolute position. At angle 0 the item's
  // height runs along x and its width along y: width 10, height 100 and pivot (5, 20) give corners
  // from (-20, -5) to (80, 5), a hand pointing right. A quarter turn takes (80, 5) to (-5, 80),
  // pointing up.
  const float p0x = -pivotY, p0y = pivotX - width;
  const std::array<std::array<float, 2>, 4> local{
      {{p0x, p0y}, {p0x + height, p0y}, {p0x + height, p0y + width}, {p0x, p0y + width}}};
  const float viewHeight = static_cast<float>(camera.viewHeight);
  std::array<r3d::QuadVertex, 4> quad;
  for (std::size_t i = 0; i < 4; ++i) {
    const float px = local[i][0], py = local[i][1];
    // The corners keep their menu pixel positions, while the quad gets y flipped to view pixels.
    // Their u and v come from SetTexCoords; until it is called all are 0 and the whole quad
    // samples a single point of the texture.
    corners[i].x = px * c + py * s + ax;
    corners[i].y = -px * s + py * c + ay;
    quad[i].position = {corners[i].x, viewHeight - corners[i].y, 0};
    quad[i].colour = {colour[0], colour[1], colour[2], alpha};
    quad[i].u = corners[i].u;
    quad[i].v = corners[i].v;
  }
  device.DrawQuad(*material, quad, true);
}

}  // namespace qv
