// The leaves of the menu tree: push buttons with four state pictures,
// check boxes and radio buttons, texts in a bitmap font, pictures and
// rotating pictures (the hands of the menu clock). Each draws itself in menu
// pixels through the render device and then its children. The clickable
// controls take the focus and the clicks through MenuInput and report to
// their parent with the messages of menu_item.h.
//
// Pictures are drawn by `DrawMenuImage` in one of eight fill modes:
// 0 tile, 1 centred at natural size, 2 stretched, 3 three-slice at natural
// height, 4 nine-slice, 5 centred with the outermost texels stretched into
// the margins, 6 the left half once and the right half repeated, 7 an end cap
// at the right with the left half repeated before it. Standard library only;
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "anim3d/font.h"
#include "anim3d/menu_item.h"
#include "render3d/scene.h"

namespace qv {

// A menu picture: the TGA file (a full path) as a texture, shared by every
// material of the same file; null when it does not read.
std::shared_ptr<r3d::Texture> LoadMenuTexture(const std::string& file);
// A material over that file's texture (without one when the file does not
// read: such a material draws nothing).
std::shared_ptr<r3d::Material> MakeMenuMaterial(const std::string& file);

// 0xRRGGBBAA: each component clamped to 0..1, times 255, rounded half to
// even.
std::uint32_t PackColourRGBA(float r, float g, float b, float a);

// Draws the material's texture in the rectangle whose top-left corner is
// (x, y) in menu pixels, reaching down to y - height; nothing without a
// texture or for a mode outside 0..7.
void DrawMenuImage(r3d::RenderDevice& device, const r3d::Camera& camera,
                   const r3d::Material* material, int fillMode, float x, float y, float width,
                   float height, const float colour[3], float alpha);

class sButton : public sFocusMenuItem {
 public:
  sButton(sMenuItem* parent, const char* name, std::uint32_t id, int visualState, int hotKey,
          bool followsFocus, int fillMode);

  int ClassId() const override { return kClassButton; }
  bool IsKindOf(int classId) const override {
    return classId == kClassButton || sFocusMenuItem::IsKindOf(classId);
  }
  void Action(float dt) override;
  void Draw(r3d::RenderDevice& device, const r3d::Camera& camera) override;
  int VisualState() const override { return visualState; }
  void SetVisualState(int visual) override { visualState = visual; }

  // Index 0..3; others do nothing.
  void SetImage(int index, const std::string& file);
  void SetImageMaterial(int index, std::shared_ptr<r3d::Material> material);
  void SetTextById(int number);
  void SetText(std::string text) { text_ = std::move(text); }
  const std::string& Text() const { return text_; }
  void SetFont(const CFontTGA* f) { font = f; }

  int visualState;
  std::array<std::shared_ptr<r3d::Material>, 4> images;
  std::array<std::uint32_t, 4> textColours{0xB0B0B0FF, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF};
  std::array<int, 4> textOffsetX{};
  std::array<int, 4> textOffsetY{};
  bool followsFocus;
  int hotKey;
  const CFontTGA* font = nullptr;
  std::uint16_t textFlags = 0;
  float crossfadeTime = 0;
  float crossfadeRate = 0;
  float crossfadeLevel = 0;
  int fillMode;
  int imageOverride = -1;
  int previousState;

 protected:
  // The visual state follows the focus.
  void FollowFocus();
  void StartCrossfade();
  // Every other pressed, active button of the parent goes back to normal.
  void ReleasePressedSiblings();
  void Press();

  std::string text_;
};

class sCheckBox : public sFocusMenuItem {
 public:
  sCheckBox(sMenuItem* parent, const char* name, std::uint32_t id, int visualState, bool checked,
            int fillMode);

  int ClassId() const override { return kClassCheckBox; }
  bool IsKindOf(int classId) const override {
    return classId == kClassCheckBox || sFocusMenuItem::IsKindOf(classId);
  }
  void Action(float dt) override;
  void Draw(r3d::RenderDevice& device, const r3d::Camera& camera) override;
  int VisualState() const override { return visualState; }
  void SetVisualState(int visual) override { visualState = visual; }

  // State index 0..3 of the unchecked (false) or checked box.
  void SetImage(int stateIndex, bool isChecked, const std::string& file);
  // The same file for the four states, or (numbered) the files made from the
  // name by replacing its first "." and what follows with the state's digit
  // and ".tga".
  void SetImages(bool isChecked, const std::string& file, bool numbered);
  void SetText(int captionNumber, bool boxLeft, int boxPixels, int flags, const CFontTGA* f);
  void SetCaption(std::string text) { text_ = std::move(text); }

  int visualState;
  bool checked;
  std::array<std::array<std::shared_ptr<r3d::Material>, 4>, 2> images;
  const CFontTGA* font = nullptr;
  int textFlags = 0;
  bool boxOnLeft = false;
  int boxWidth = 0;
  std::array<std::uint32_t, 4> textColours{0x000000FF, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF};
  std::array<int, 4> textOffsetY{};
  int fillMode;

 protected:
  // Toggles (check box) or selects (radio button).
  virtual void Choose();

  std::string text_;
};

class sRadioButton : public sCheckBox {
 public:
  sRadioButton(sMenuItem* parent, const char* name, std::uint32_t id, int visualState, bool checked,
               int radioGroup, int fillMode);

  int ClassId() const override { return kClassRadioButton; }
  bool IsKindOf(int classId) const override {
    return classId == kClassRadioButton || sCheckBox::IsKindOf(classId);
  }

  int radioGroup;

 protected:
  void Choose() override;
};

class sStaticText : public sMenuItem {
 public:
  // The text is not copied: it lives in a buffer of the owner.
  sStaticText(sMenuItem* parent, const char* name, std::uint32_t id, const char* text,
              const CFontTGA* font, std::uint16_t flags);

  int ClassId() const override { return kClassStaticText; }
  bool IsKindOf(int classId) const override { return classId == kClassStaticText; }
  void Draw(r3d::RenderDevice& device, const r3d::Camera& camera) override;
  void SetText(const char* t) { text = t; }
  void SetFont(const CFontTGA* f) { font = f; }

  const CFontTGA* font;
  std::uint16_t textFlags;
  const char* text;
};

class sStaticBitmap : public sMenuItem {
 public:
  // Id 1, no name; the file's picture (none when it does not read).
  sStaticBitmap(sMenuItem* parent, const std::string& file);
  sStaticBitmap(sMenuItem* parent, const char* name, std::uint32_t id, const std::string& file);

  int ClassId() const override { return kClassStaticBitmap; }
  bool IsKindOf(int classId) const override { return classId == kClassStaticBitmap; }
  void Draw(r3d::RenderDevice& device, const r3d::Camera& camera) override;

  int fillMode = 2;
  std::shared_ptr<r3d::Material> material;
  float opacity = 1;
};

class sRotationBitmap : public sStaticBitmap {
 public:
  struct Corner {
    float x = 0, y = 0;
    float u = 0, v = 0;
  };

  sRotationBitmap(sMenuItem* parent, const std::string& file);
  sRotationBitmap(sMenuItem* parent, const char* name, std::uint32_t id, const std::string& file);

  void Draw(r3d::RenderDevice& device, const r3d::Camera& camera) override;
  // Answers the previous angle (radians, counter-clockwise).
  float SetAngle(float a);
  void SetPivot(float px, float py);
  void SetSize(float w, float h);
  // The four corners' (u, v); in pixels of the texture when inPixels.
  void SetTexCoords(const std::array<std::array<float, 2>, 4>& uv, bool inPixels);

  std::array<Corner, 4> corners{};
  float pivotX = 0, pivotY = 0;
  float angle = 0;
};

}  // namespace qv
