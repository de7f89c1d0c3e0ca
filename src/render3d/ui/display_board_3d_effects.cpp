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
  sceneLook_ = (lettersWhite_ != nullptr && lettersWhite_->visible ? 1u : 0u) |
               (lettersBlack_ != nullptr && lettersBlack_->visible ? 2u : 0u);
  effects_.Step(figures, seconds, animatedSet_, sceneLook_);
  // A face waiting to be drawn (the one after a figure left it, too) needs
  // a frame.
  if (effects_.FacesPending(figures)) redrawPending_ = true;
}

namespace {

// While a change turns a set over (the flat types) its figures are drawn
// turned with it; for as long as this lives they stand where they are drawn,
// so that their cubes are taken from there.
class FiguresWithTheirSets {
 public:
  void Carry(const std::vector<r3d::Object*>& figures, const r3d::Object* root) {
    if (root == nullptr || root->local.r == r3d::Transform3D::Identity().r) return;
    for (r3d::Object* figure : figures) {
      held_.emplace_back(figure, figure->local);
      r3d::TransformCompose(figure->local, held_.back().second, root->World());
      figure->UpdateMatrix();
    }
  }
  ~FiguresWithTheirSets() {
    for (auto& [figure, local] : held_) {
      figure->local = local;
      figure->UpdateMatrix();
    }
  }

 private:
  std::vector<std::pair<r3d::Object*, r3d::Transform3D>> held_;
};

}  // namespace

std::vector<r3d::Object*> DisplayBoard3D::KeptFigureObjects() const {
  std::vector<r3d::Object*> objects;
  if (kept_ == nullptr) return objects;
  for (std::size_t j = 0; j < 64; ++j)
    for (r3d::Object* object : {kept_->pieces[j], kept_->ghosts[j]})
      if (object != nullptr) objects.push_back(object);
  return objects;
}

void DisplayBoard3D::StepChangeEffects(float seconds) {
  if (change_ == nullptr || kept_ == nullptr || (!effects_.HasCubes() && !kept_->cubes)) return;
  const std::vector<r3d::Object*> current = FigureObjects();
  const std::vector<r3d::Object*> kept = KeptFigureObjects();
  FiguresWithTheirSets carried;
  carried.Carry(current, root_.get());
  carried.Carry(kept, kept_->root.get());
  std::vector<r3d::Object*> figures = current;
  figures.insert(figures.end(), kept.begin(), kept.end());
  for (r3d::Object* figure : figures)
    figure->UpdateMatrix();
  // Both sets' figures see each other move; nothing steps them but this
  // while the change runs.
  effects_.Step(figures, seconds, false, sceneLook_);
}

int DisplayBoard3D::DrawFigureReflections(r3d::RenderDevice& device) {
  if (!HasBoard()) return 0;
  if (change_ != nullptr) return DrawChangeReflections(device);
  if (!effects_.HasCubes()) return 0;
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

int DisplayBoard3D::DrawChangeReflections(r3d::RenderDevice& device) {
  if (kept_ == nullptr || (!effects_.HasCubes() && !kept_->cubes)) return 0;
  root_->UpdateMatrix();
  kept_->root->UpdateMatrix();
  const bool piecesShown = !PiecesHidden();
  const TransitionManager& manager = TheTransitionManager();
  // Each set's figures reflect their own set as the change shows it: its
  // board or its squares, frame and letters, and its figures that stand.
  const auto reflect = [&](const TransitionSet& set, const std::vector<r3d::Object*>& loose,
                           const std::vector<r3d::Object*>& figures, bool current,
                           const r3d::Object* frame) {
    r3d::Vec3 centre;
    float radius = 40;
    if (frame != nullptr && !r3d::WorldSphere(*frame, centre, radius)) radius = 40;
    std::vector<r3d::Object*> standing;
    for (int j = 0; j < 64 && piecesShown; ++j) {
      const bool shown = current ? manager.NewSquareShown(j) : manager.KeptSquareShown(j);
      if (!shown || !set.drawPieces) continue;
      r3d::Object* figure = nullptr;
      if (current) {
        const BoardSquare& record = view_->Squares()[static_cast<std::size_t>(j)];
        figure = FigureObject(record.ghostShown != 0 ? record.ghostFigure : record.pieceFigure);
      } else {
        figure = kept_->shown[static_cast<std::size_t>(j)];
      }
      if (figure != nullptr) standing.push_back(figure);
    }
    return effects_.DrawReflections(
        device, figures, radius,
        [&](r3d::RenderDevice& d, const r3d::Camera& face, const r3d::Object& self) {
          DrawTransitionSet(d, set, loose);
          for (const r3d::Object* figure : standing) {
            r3d::Vec3 c;
            float r = 0;
            if (figure != &self &&
                (!r3d::WorldSphere(*figure, c, r) || r3d::SphereInFaceCamera(face, c, r)))
              d.DrawObject(*figure);
          }
        });
  };
  const std::vector<r3d::Object*> current = FigureObjects();
  const std::vector<r3d::Object*> kept = KeptFigureObjects();
  FiguresWithTheirSets carried;
  carried.Carry(current, root_.get());
  carried.Carry(kept, kept_->root.get());
  int drawn = 0;
  if (view_ != nullptr && effects_.HasCubes())
    drawn += reflect(change_->current, looseSquares_, current, true, frame_);
  if (kept_->cubes) drawn += reflect(change_->kept, kept_->looseSquares, kept, false, kept_->frame);
  if (drawn > 0) device.SetActive(camera_);
  return drawn;
}

}  // namespace qv
