// The 3D board's piece shadows: bringing each figure's shadow up to date
// once a frame, laying the blob or picture shadows on the board before the
// figures, and, with volumes, darkening what the volumes hold after them.
#include <cmath>

#include "board/board_view.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {

namespace {

// Towards the sun the device lights the board with.
r3d::Vec3 TowardsSun() {
  r3d::Vec3 l;
  // kSunShines is the way the light travels, so its opposite, brought to length one, points from
  // the board to the sun. LayShadowQuads divides by its height part.
  r3d::Vec3Scale(l, r3d::kSunShines, -1);
  r3d::Normalize(l);
  return l;
}

// The box round a figure's geometry in the world; false without any.
bool WorldBox(r3d::Object& figure, r3d::Vec3& low, r3d::Vec3& high) {
  // The box starts inside out, so the first corner replaces both ends. It stays that way when no
  // node has points, so the result matters before low and high are used.
  low = {1e30f, 1e30f, 1e30f};
  high = {-1e30f, -1e30f, -1e30f};
  bool any = false;
  r3d::WalkScene(figure, [&](r3d::Object& node) {
    if (node.geometry == nullptr || node.geometry->positions.empty()) return true;
    const r3d::Vec3& a = node.geometry->boundsMin;
    const r3d::Vec3& b = node.geometry->boundsMax;
    // All eight corners go through the node's matrix, since a turned node's two extreme corners
    // alone would not bound it. The bits of the number pick the sides: corner 5 takes b.x, a.y and
    // b.z.
    for (int corner = 0; corner < 8; ++corner) {
      r3d::Vec3 w;
      r3d::TransformPoint(w, node.World(),
                          {(corner & 1) != 0 ? b.x : a.x, (corner & 2) != 0 ? b.y : a.y,
                           (corner & 4) != 0 ? b.z : a.z});
      low = {std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z)};
      high = {std::max(high.x, w.x), std::max(high.y, w.y), std::max(high.z, w.z)};
    }
    any = true;
    return true;
  });
  return any;
}

}  // namespace

const r3d::DynShadow* DisplayBoard3D::FigureShadow(PieceFigure* figure) const {
  const Figure* f = AsFigure(figure);
  return f != nullptr ? f->shadow.get() : nullptr;
}

// Visits the current set's figures in square order and never those of a kept set. Flat sets,
// hidden pieces and squares showing a ghost are passed over, so fn can use the figure's shadow
// without a null test.
template <typename Fn>
void DisplayBoard3D::ForEachShadowFigure(Fn fn) {
  if (view_ == nullptr || flatSet_ || PiecesHidden()) return;
  for (const BoardSquare& record : view_->Squares()) {
    if (record.ghostShown != 0) continue;
    Figure* f = AsFigure(record.pieceFigure);
    if (f != nullptr && f->shadow != nullptr && f->object->visible) fn(*f);
  }
}

namespace {

// A set the change turns over (the flat types) casts no shadows meanwhile:
// its figures stand on a board that is no longer where the ground is.
bool Turned(const r3d::Object* root) {
  // Only the rotation is compared, and exactly: a root that has merely moved does not count as
  // turned, while the slightest turn does.
  return root != nullptr && root->local.r != r3d::Transform3D::Identity().r;
}

}  // namespace

// The current set comes first, even with no figures in it, and the kept set follows only while a
// change runs. The entries point into this board and kept_ and own nothing, so they must not
// outlive either.
std::vector<DisplayBoard3D::ShadowCasters> DisplayBoard3D::ShadowCasterSets() {
  std::vector<ShadowCasters> sets;
  if (view_ == nullptr || PiecesHidden()) return sets;
  const TransitionManager& manager = TheTransitionManager();
  const bool changing = change_ != nullptr && kept_ != nullptr;
  ShadowCasters now;
  now.blobs = &blobMaterials_;
  now.ground = boardMax_.y;
  now.raisedSquares = !looseSquares_.empty();
  now.animated = animatedSet_;
  if (!flatSet_ && (!changing || (change_->current.drawPieces && !Turned(root_.get())))) {
    const auto& squares = view_->Squares();
    for (std::size_t j = 0; j < squares.size() && j < 64; ++j) {
      // While a change runs, only the squares it shows this set's figure on.
      if (changing && !manager.NewSquareShown(static_cast<int>(j))) continue;
      if (squares[j].ghostShown != 0) continue;
      Figure* f = AsFigure(squares[j].pieceFigure);
      if (f != nullptr && f->shadow != nullptr && f->object->visible) now.figures.push_back(f);
    }
  }
  sets.push_back(std::move(now));
  if (!changing || kept_->flat || !change_->kept.drawPieces || Turned(kept_->root.get()))
    return sets;
  ShadowCasters old;
  old.blobs = &kept_->blobMaterials;
  // The height of the kept centre does here what boardMax_.y does for the new set: it is the level
  // the shadows lie on.
  old.ground = kept_->centre.y;
  old.raisedSquares = !kept_->looseSquares.empty();
  old.animated = kept_->animated;
  for (std::size_t j = 0; j < 64; ++j) {
    r3d::Object* piece = kept_->pieces[j];
    // A square that showed its ghost casts nothing.
    if (piece == nullptr || kept_->shown[j] != piece || !piece->visible ||
        !manager.KeptSquareShown(static_cast<int>(j)))
      continue;
    // The kept squares hold only scene objects, so the figure that owns the shadow is found by
    // comparing its object.
    for (const auto& figure : kept_->figures) {
      auto* f = static_cast<Figure*>(figure.get());
      if (f->object.get() == piece && f->shadow != nullptr) old.figures.push_back(f);
    }
  }
  sets.push_back(std::move(old));
  return sets;
}

// Brings each caster's shadow up to date but lays nothing on the board; LayShadowQuads needs the
// visibility, materials and footprints afterwards.
void DisplayBoard3D::DrawPieceShadows(r3d::RenderDevice& device,
                                      const std::vector<ShadowCasters>& sets) {
  if (shadowType_ == 0) return;
  r3d::ShadowFrame frame;
  frame.shadowType = shadowType_;
  frame.light = TowardsSun();
  frame.introFlightChanged = introRunning_ != shadowIntroRunning_;
  frame.stencil = r3d::CurrentEffectCaps().stencilBits != 0;
  for (const ShadowCasters& set : sets) {
    frame.groundPoint = {0, set.ground, 0};
    for (Figure* f : set.figures)
      f->shadow->UpdateShadow(device, camera_, frame);
  }
  // Stored after the loop, so every figure of both sets is told of the same flip. With shadow type
  // 0 this is not reached, and a flip in the meantime is reported once shadows are on again.
  shadowIntroRunning_ = introRunning_;
}

void DisplayBoard3D::PrepareFrameShadows(r3d::RenderDevice& device) {
  if (frameShadows_.prepared) return;
  // Set before the early returns, so a frame that cannot have shadows is not tried again. The
  // lists are emptied at the same point because they hold plain pointers to materials and figures.
  frameShadows_.prepared = true;
  frameShadows_.casters.clear();
  frameShadows_.quads.clear();
  frameShadows_.received.clear();
  if (!HasBoard()) return;
  // The figures stand where this frame draws them.
  if (change_ != nullptr) {
    if (kept_ == nullptr || view_ == nullptr) return;
    const int room = view_->RoomId();
    if (room == 14 || room == 8) return;
    kept_->root->UpdateMatrix();
  } else {
    UpdateSquareStates();
  }
  // The matrices come first because the boxes are measured in the world; then the shadows are
  // updated, and only then can their quads be laid.
  root_->UpdateMatrix();
  frameShadows_.casters = ShadowCasterSets();
  DrawPieceShadows(device, frameShadows_.casters);
  LayShadowQuads(frameShadows_.casters);
}

void DisplayBoard3D::LayShadowQuads(const std::vector<ShadowCasters>& sets) {
  if (shadowType_ != 1 && shadowType_ != 2) return;
  // Per unit of height a point's shadow moves by q along the ground; n is
  // that way and s across it, half as long.
  const r3d::Vec3 light = TowardsSun();
  // A sun level with the board or below it would make the quotients below endless or throw the
  // shadows the wrong way.
  if (light.y <= 0) return;
  // With light (0.6, 0.8, 0), q is (-0.75, 0, 0): a point 4 high casts its shadow 3 away. Then n
  // is (-1, 0, 0) and s is (0, 0, 0.5), so going t to both sides gives the full width.
  const r3d::Vec3 q{-light.x / light.y, 0, -light.z / light.y};
  r3d::Vec3 n = q;
  r3d::Normalize(n);
  const r3d::Vec3 s{0.5f * n.z, 0, -0.5f * n.x};
  const auto along = [](const r3d::Vec3& v, float k) {
    r3d::Vec3 out;
    r3d::Vec3Scale(out, v, k);
    return out;
  };
  const auto plus = [](const r3d::Vec3& a, const r3d::Vec3& b) {
    r3d::Vec3 out;
    r3d::Vec3Add(out, a, b);
    return out;
  };
  for (const ShadowCasters& set : sets) {
    const std::vector<std::shared_ptr<r3d::Material>>& blobs = *set.blobs;
    // Figure indexes are halved to find the blob, so 4 and 5 share blob 2, and six blobs cover
    // indexes 0 to 11.
    if (shadowType_ == 1 && blobs.size() < 6) continue;
    // Just over the surface (over the raised squares where there are some).
    const float ground = set.ground + (set.raisedSquares ? 0.02f : 0.0f) + 0.02f;
    for (Figure* figure : set.figures) {
      Figure& f = *figure;
      r3d::DynShadow& shadow = *f.shadow;
      if (!shadow.ShadowVisible()) continue;
      const r3d::Material* material = shadowType_ == 2
                                          ? shadow.ShadowMaterial().get()
                                          : blobs[static_cast<std::size_t>(f.index / 2)].get();
      r3d::Vec3 low, high;
      if (material == nullptr || !WorldBox(*f.object, low, high)) continue;
      const r3d::Vec3 c{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
      const float height = c.y - ground;
      const r3d::Vec3 foot{c.x, ground, c.z};
      r3d::Vec3 m, t, o;
      if (shadowType_ == 1 && set.animated) {
        // A square blob, centred where a point at half the centre's height casts its shadow. A box
        // 2 wide with its centre 3 up gets a side of 2.4, and with q 0.75 long its middle lies
        // 1.125 from the foot.
        const float length = 1.2f * (high.x - low.x);
        m = along(n, length);
        t = along(s, length);
        o = plus(plus(foot, along(q, height / 2)), along(m, -0.5f));
      } else if (shadowType_ == 1) {
        // As long as the shadow of the box's full height, begun a tenth early so that it reaches
        // under the figure. At height 4 and q 0.75 long it runs from 0.3 before the foot to 2.7
        // beyond it.
        m = along(q, high.y - low.y);
        t = along(s, high.x - low.x);
        o = plus(foot, along(m, -0.1f));
      } else {
        // The footprint is measured square to the light, so the slanting ground stretches it. With
        // q 0.75 long the root is 1.25, and a footprint 2 high covers 2.5. Its middle lies where
        // the box's centre casts its shadow.
        m = along(n, std::sqrt(r3d::Dot(q, q) + 1) * shadow.FootprintHeight());
        t = along(s, shadow.FootprintWidth());
        o = plus(plus(foot, along(q, height)), along(m, -0.5f));
      }
      const r3d::Vec3 e = plus(o, m);
      // The far edge comes first, then the near one. The corners are kept in the shadow because
      // ReceivedShadowOf reads them again, and there corner 1 less corner 2 must give m.
      std::array<r3d::Vec3, 4>& corners = shadow.GroundCorners();
      corners = {plus(e, t), plus(e, along(t, -1)), plus(o, along(t, -1)), plus(o, t)};
      // The picture's top (the figure's head) lies away from the light.
      static constexpr float kUv[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
      std::array<r3d::QuadVertex, 4> quad;
      for (std::size_t i = 0; i < 4; ++i) {
        quad[i].position = corners[i];
        quad[i].u = kUv[i][0];
        quad[i].v = kUv[i][1];
      }
      frameShadows_.quads.emplace_back(material, quad);
    }
  }
}

void DisplayBoard3D::DrawShadowQuads(r3d::RenderDevice& device) {
  if (frameShadows_.quads.empty()) return;
  device.BeginShadowQuads(shadowType_ == 2);
  for (const auto& [material, quad] : frameShadows_.quads)
    device.DrawQuad(*material, quad, false);
  device.EndShadowQuads();
  device.RenderTransparentFaces();
}

bool DisplayBoard3D::FrameReceivedShadow(const Figure& receiver, r3d::ReceivedShadow& out) {
  // Each receiver is worked out once a frame. An empty entry records that nothing falls on it, so
  // a failed search is not repeated either.
  auto [at, added] = frameShadows_.received.try_emplace(&receiver);
  if (added) {
    // A local result, because ReceivedShadowOf may already have set the texture when it returns
    // false; out is written only on success.
    r3d::ReceivedShadow found;
    if (ReceivedShadowOf(receiver, found)) at->second = found;
  }
  if (!at->second) return false;
  out = *at->second;
  return true;
}

bool DisplayBoard3D::ReceivedShadowOf(const Figure& receiver, r3d::ReceivedShadow& out) {
  if (receiver.shadow == nullptr || receiver.ghost) return false;
  r3d::Vec3 low, high;
  if (!WorldBox(*receiver.object, low, high)) return false;
  const r3d::Vec3 centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
  const float dx = high.x - low.x, dz = high.z - low.z;
  // A quarter of the squared width is the half width squared: a box 2 wide gives 1. Picture
  // shadows add the depth, so a box 2 by 2 gives 2, its half diagonal squared.
  const float radius2 = (dx * dx + (shadowType_ == 2 ? dz * dz : 0)) * 0.25f;
  // The candidates in square order, rank 8 first.
  std::vector<r3d::ShadowCasterCandidate> candidates;
  std::vector<Figure*> figures;
  ForEachShadowFigure([&](Figure& f) {
    r3d::ShadowCasterCandidate c;
    r3d::Vec3 a, b;
    c.eligible = f.shadow->ShadowVisible() && WorldBox(*f.object, a, b) &&
                 (shadowType_ == 1 || f.shadow->ShadowMaterial() != nullptr);
    c.centre = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    c.groundCorners = f.shadow->GroundCorners();
    // Casters that are not eligible are added too, so the chosen index fits both lists.
    candidates.push_back(c);
    figures.push_back(&f);
  });
  const r3d::Vec3 light = TowardsSun();
  const int chosen = r3d::ChooseShadowCaster(centre, light, radius2, candidates);
  if (chosen < 0) return false;
  const Figure& caster = *figures[static_cast<std::size_t>(chosen)];
  const std::array<r3d::Vec3, 4>& corners = caster.shadow->GroundCorners();
  float scale = 0;
  if (shadowType_ == 2) {
    if (caster.shadow->FootprintHeight() <= 0) return false;
    scale = 1 / caster.shadow->FootprintHeight();
    out.texture = caster.shadow->ShadowTexture();
  } else {
    r3d::Vec3 a, b, side;
    WorldBox(*caster.object, a, b);
    const float h = b.y - a.y;
    r3d::Vec3Sub(side, corners[1], corners[2]);
    const float l2 = r3d::Dot(side, side);
    if (h <= 0 || l2 <= 0) return false;
    // One over the shadow's length seen square to the light, to match the footprint height used
    // above. With height 4 and ground length 3 that is 12 / 5 = 2.4, giving a scale of about
    // 0.417.
    scale = r3d::FastInverseSqrt(l2 * h * h / (h * h + l2));
    const auto& material = blobMaterials_[static_cast<std::size_t>(caster.index / 2)];
    if (material == nullptr) return false;
    out.texture = material->texture;
    out.blob = true;
  }
  r3d::ReceiverPlanes planes;
  if (out.texture == nullptr ||
      !r3d::ComputeReceiverPlanes(corners, light, scale, r3d::Transform3D::Identity(), planes))
    return false;
  out.planeS = planes.s;
  out.planeT = planes.t;
  // The picture's rows run from 0 at the shadow's foot to 1 at its far end.
  out.planeT[3] -= 1;
  return true;
}

void DisplayBoard3D::StencilShadowPass(r3d::RenderDevice& device, bool mirror) {
  // Not while one set turns into another: the volumes belong to one set.
  if (shadowType_ != 3 || r3d::CurrentEffectCaps().stencilBits == 0 || change_ != nullptr) return;
  bool begun = false;
  ForEachShadowFigure([&](Figure& f) {
    if (!f.shadow->ShadowVisible()) return;
    for (const r3d::Object* volume : f.shadow->Volumes()) {
      // Begun only at the first volume, so a frame without one changes no device state and skips
      // the redraw.
      if (!begun) device.BeginShadowVolumes();
      begun = true;
      // The cast is unchecked: Volumes() must hold nothing but ShadowVolume objects.
      const int faces = static_cast<const r3d::ShadowVolume*>(volume)->DrawnFaces();
      device.DrawShadowVolume(*volume, faces, false);
      device.DrawShadowVolume(*volume, faces, true);
    }
  });
  if (!begun) return;
  // Everything the shadows fall on again, with the sun at half strength,
  // where the count says a volume holds it.
  device.BeginShadowedRedraw();
  // An object left out of this redraw would keep its full sunlight inside a volume, so whatever is
  // to receive shadows has to be drawn before EndShadowedRedraw.
  DrawBoardObjects(device, mirror);
  if (lettersWhite_ != nullptr && lettersWhite_->visible) device.DrawObject(*lettersWhite_);
  if (lettersBlack_ != nullptr && lettersBlack_->visible) device.DrawObject(*lettersBlack_);
  device.RenderTransparentFaces();
  if (!InStartRoom()) DrawMarkers(device);
  DrawFigures(device);
  device.EndShadowedRedraw();
}

}  // namespace qv
