// The 3D board's red/cyan stereo pair and its frame statistics overlay.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "anim3d/font_list.h"
#include "app/app_state.h"
#include "app/timers.h"
#include "render3d/ui/display_board_3d.h"
#include "shell/main_loop.h"

namespace qv {

// Runs the caller's scene drawing once per eye, each eye limited to its own colour channels, and
// lays a box of frame figures over the picture. DrawForEachEye puts each derived camera into
// camera_ and activates it on the device before the drawing runs, so that drawing must read
// camera_ afresh on each run. Afterwards the camera and the full channel mask come back.
// DrawFrameStatistics gathers the counters into one text, has it scaled to fit the box and draws
// both with the depth test off.
StereoEyes StereoEyeCameras(const r3d::Camera& camera, float camDistance, bool startRoom) {
  StereoEyes eyes;
  const float upper = startRoom ? 350.0f : 150.0f;
  // Linear in the distance: 0.46 at 36.9, and 4.6 at 186.9, or at 386.9 in the start room. Nothing
  // clamps it, so distances outside that range extrapolate.
  eyes.separation = (camDistance - 36.9f) * (4.6f - 0.46f) / upper + 0.46f;
  // Half the separation seen from camDistance, so the two view axes cross there: at distance 100
  // outside the start room the separation is about 2.2 and the angle about 0.011 radians. A
  // distance of 0 would divide by zero.
  eyes.angle = camDistance > 0 ? std::atan(eyes.separation * 0.5f / camDistance) : 0.0f;
  const r3d::Transform3D& t = camera.transform;
  const r3d::Vec3 right{t.r[0][0], t.r[1][0], t.r[2][0]};
  const r3d::Vec3 forward{t.r[0][2], t.r[1][2], t.r[2][2]};
  // side -1 the left eye, +1 the right: moved along the right, turned
  // about the camera's up towards the middle.
  const auto eye = [&](float side) {
    r3d::Camera c = camera;
    const float half = side * eyes.separation / 2;
    c.transform.t = {t.t.x + right.x * half, t.t.y + right.y * half, t.t.z + right.z * half};
    // The left eye has side -1 and so a positive sn, which leans its forward towards the right;
    // the right eye leans the other way.
    const float cs = std::cos(eyes.angle), sn = -side * std::sin(eyes.angle);
    const r3d::Vec3 newRight{right.x * cs - forward.x * sn, right.y * cs - forward.y * sn,
                             right.z * cs - forward.z * sn};
    const r3d::Vec3 newForward{forward.x * cs + right.x * sn, forward.y * cs + right.y * sn,
                               forward.z * cs + right.z * sn};
    // Column 1, the up axis, stays as copied, since the turn is about it.
    for (std::size_t row = 0; row < 3; ++row) {
      c.transform.r[row][0] = row == 0 ? newRight.x : row == 1 ? newRight.y : newRight.z;
      c.transform.r[row][2] = row == 0 ? newForward.x : row == 1 ? newForward.y : newForward.z;
    }
    return c;
  };
  eyes.left = eye(-1);
  eyes.right = eye(1);
  return eyes;
}

std::string FrameStatisticsText(const FrameStatisticsValues& v) {
  char text[640];
  std::snprintf(text, sizeof text,
                "fps = %u\naction cpu = %.2f%%\nrender cpu = %.2f%%\nother cpu = %.2f%%\n\n"
                "vertices = %u\nfaces = %u\nobjects = %u\nrenderctl = %u\n\n"
                "tex = %uKB\nmem = %uKB\nalltex = %uKB\n\n"
                "dynCam = %u\ndynFaces = %u\nshdFaces = %u\nscdFaces = %u\nstxFaces = %u\n\n"
                "Render Steps = %u\n",
                v.framesPerSecond, static_cast<double>(v.actionShare),
                static_cast<double>(v.renderShare), static_cast<double>(v.otherShare),
                v.drawn.vertices, v.drawn.faces, v.drawn.objects, v.drawn.renderControllers,
                v.textureKB, v.memoryKB, v.allTextureKB, v.effectCounters[0], v.effectCounters[1],
                v.effectCounters[2], v.effectCounters[3], v.effectCounters[4], v.renderSteps);
  return text;
}

void DisplayBoard3D::DrawForEachEye(r3d::RenderDevice& device, const std::function<void()>& draw) {
  if (StereoOn() == 0) {
    draw();
    return;
  }
  // Both eyes are derived before camera_ is overwritten; otherwise the right eye would start from
  // the left one's shifted camera.
  const r3d::Camera saved = camera_;
  const StereoEyes eyes = StereoEyeCameras(camera_, camDistance_, InStartRoom());
  camera_ = eyes.left;
  device.SetActive(camera_);
  device.SetColorMask(kLeftEyeChannels);
  draw();
  // The right eye draws over the left one's colours, not its depth.
  device.ClearDepth();
  // Its own background would have left every pixel opaque.
  if (backgroundShared_) device.ClearAlpha();
  // Switched only after ClearDepth, which draws the waiting transparent faces first: those still
  // belong to the left eye's camera and channels.
  camera_ = eyes.right;
  device.SetActive(camera_);
  device.SetColorMask(kRightEyeChannels);
  draw();
  camera_ = saved;
  device.SetColorMask(15);
  device.SetActive(camera_);
}

float StatisticsTextScale(const CFontTGA& font, std::string_view text, float width, float height) {
  std::vector<std::string_view> lines;
  // A closing newline adds no empty last line, but an empty line between two others counts:
  // "a\n\nb\n" gives three lines.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (lines.empty()) return 1;
  // Measured as the font lays them out: advances and pitch are whole pixels.
  const auto fits = [&](float scale) {
    const float pitch = std::trunc(static_cast<float>(font.MaxHeight() + font.LineGap()) * scale);
    const float tall =
        pitch * static_cast<float>(lines.size() - 1) + static_cast<float>(font.MaxHeight()) * scale;
    if (tall > height) return false;
    for (std::string_view line : lines)
      if (static_cast<float>(font.MeasureText(line, scale)) > width) return false;
    return true;
  };
  if (fits(1)) return 1;
  int widest = 1;
  for (std::string_view line : lines)
    widest = std::max(widest, font.MeasureText(line, 1));
  const float tall = static_cast<float>(std::max(1, font.MaxHeight() + font.LineGap())) *
                     static_cast<float>(lines.size());
  // A first guess from unscaled sizes: a 240 wide line in a width of 180 gives 0.75. The loop
  // below then shrinks it by 3% a step until the rounded layout fits, and gives up once it is at
  // 0.05 or less.
  float scale = std::min({1.0f, width / static_cast<float>(widest), height / tall});
  // The spacing between glyphs does not shrink with them.
  while (scale > 0.05f && !fits(scale))
    scale *= 0.97f;
  return scale;
}

void DisplayBoard3D::DrawFrameStatistics(r3d::RenderDevice& device) {
  FrameStatisticsValues v;
  const FrameStats& stats = TheFrameStats();
  const ProfileTimer& profiler = FrameProfiler();
  v.framesPerSecond = stats.framesPerSecond;
  // A percentage in which a sixtieth of a second is 100: 0.005 s prints as 30.00%.
  v.actionShare = profiler.Seconds(1) * 6000.0f;
  // This frame's drawing is still under way: the last whole one's.
  v.renderShare = stats.renderShare;
  v.otherShare = stats.otherShare;
  v.drawn = device.counts;
  for (std::size_t i = 0; i < v.effectCounters.size(); ++i)
    v.effectCounters[i] = stats.rendererCounters[i];
  v.renderSteps = device.counts.batches;
  statisticsText_ = FrameStatisticsText(v);

  if (statisticsMaterial_ == nullptr) {
    statisticsMaterial_ = std::make_shared<r3d::Material>();
    statisticsMaterial_->name = "Statistics";
    const float backdrop[4] = {0, 0, 0, 0.55f};
    std::copy(std::begin(backdrop), std::end(backdrop), statisticsMaterial_->colour);
  }
  device.SetActive(camera_);
  device.SetDepthTest(false);
  std::array<r3d::QuadVertex, 4> box;
  // Corners go round the box in view pixels, y down, the order in which the device splits a quad
  // into triangles 0 1 2 and 0 2 3.
  const float corners[4][2] = {{0, 0},
                               {kStatisticsBoxWidth, 0},
                               {kStatisticsBoxWidth, kStatisticsBoxHeight},
                               {0, kStatisticsBoxHeight}};
  for (std::size_t i = 0; i < 4; ++i)
    box[i].position = {corners[i][0], corners[i][1], 0};
  device.DrawQuad(*statisticsMaterial_, box, true);
  FontList* fonts = MenuFontList();
  const CFontTGA* font = fonts != nullptr ? fonts->Font(0) : nullptr;
  if (font != nullptr && font->Loaded()) {
    // Inside the box with a margin of 10 all round, smaller than the font's
    // own size where that would run past the box.
    const float scale = StatisticsTextScale(*font, statisticsText_, kStatisticsBoxWidth - 20,
                                            kStatisticsBoxHeight - 20);
    // The text's y counts up from the bottom while the box counts down from the top: in a view 600
    // high, 590 is ten pixels below the top edge.
    const float h = static_cast<float>(camera_.viewHeight);
    font->DrawText(device, camera_, 10, h - 10, kStatisticsBoxWidth - 20, kStatisticsBoxHeight - 20,
                   statisticsText_, kTextNoClip, 0xFFFFFFFFu, scale, scale, false, nullptr, nullptr,
                   0);
  }
  device.SetDepthTest(true);
}

}  // namespace qv
