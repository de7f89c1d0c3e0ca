// The 3D board's side of the figures' piece effects: which figures there
// are, the frame step, and what a metal or glass figure sees around it.
#include "board/board_view.h"
#include "render3d/effects/dyn_cube_map.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {

std::vector<r3d::Object*> DisplayBoard3D::FigureObjects() const {
  std::vector<r3d::Object*> objects;
  if (view_ == nullptr) return objects;
  for (const BoardSquare& record : view_->Squares())
    for (PieceFigure* figure : {record.pieceFigure, record.ghostFigure})
      if (r3d::Object* object = FigureObject(figure)) objects.push_back(object);
  return objects;
}

void DisplayBoard3D::StepFigureEffects(float seconds) {
  const std::vector<r3d::Object*> figures = FigureObjects();
  for (r3d::Object* figure : figures)
    figure->UpdateMatrix();
  // Animated figures step their own controllers with their objects.
  const std::uint32_t letters = (lettersWhite_ != nullptr && lettersWhite_->visible ? 1u : 0u) |
                                (lettersBlack_ != nullptr && lettersBlack_->visible ? 2u : 0u);
  effects_.Step(figures, seconds, animatedSet_, letters);
  // A face waiting to be drawn (the one after a figure left it, too) needs
  // a frame.
  if (effects_.FacesPending(figures)) redrawPending_ = true;
}

int DisplayBoard3D::DrawFigureReflections(r3d::RenderDevice& device) {
  if (!HasBoard() || change_ != nullptr || !effects_.HasCubes()) return 0;
  // As far as the frame reaches.
  r3d::Vec3 centre;
  float radius = 40;
  if (frame_ != nullptr && !r3d::WorldSphere(*frame_, centre, radius)) radius = 40;
  root_->UpdateMatrix();
  const bool piecesShown = !PiecesHidden();
  const int drawn = effects_.DrawReflections(
      device, FigureObjects(), radius,
      [this, piecesShown](r3d::RenderDevice& d, const r3d::Camera& face, const r3d::Object& self) {
        // A face draws only what reaches into its view: most figures lie in
        // one or two of the six.
        const auto seen = [&face](const r3d::Object& object) {
          r3d::Vec3 c;
          float r = 0;
          return !r3d::WorldSphere(object, c, r) || r3d::SphereInFaceCamera(face, c, r);
        };
        d.DrawObject(*field_);
        for (r3d::Object* square : looseSquares_)
          if (seen(*square)) d.DrawObject(*square);
        if (frame_ != nullptr) d.DrawObject(*frame_);
        for (r3d::Object* letters : {lettersWhite_, lettersBlack_})
          if (letters != nullptr && letters->visible) d.DrawObject(*letters);
        if (!piecesShown || view_ == nullptr) return;
        for (const BoardSquare& record : view_->Squares())
          if (record.ghostShown == 0)
            if (const r3d::Object* figure = FigureObject(record.pieceFigure))
              if (figure != &self && seen(*figure)) d.DrawObject(*figure);
      });
  if (drawn > 0) device.SetActive(camera_);
  return drawn;
}

}  // namespace qv
