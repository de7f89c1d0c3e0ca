// The change from one board set to the next on the 3D board: the previous
// set kept beside the new one, the transition stepped and drawn frame by
// frame in a loop of its own, and the previous set dropped at the end.
#include <algorithm>

#include "anim3d/menu3d_scene.h"
#include "app/timers.h"
#include "board/board_view.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {

namespace {

// Rooms whose boards never play a change (the mini-games, the database and
// the tournament views).
bool RoomWithoutChanges(int room) {
  return room == 14 || room == 8 || room == 13;
}

// What a change may leave altered on an object of the new set.
struct ObjectLook {
  r3d::Object* object = nullptr;
  bool visible = true;
  float opacity = 1;
  r3d::Transform3D local;
};

ObjectLook LookOf(r3d::Object* object) {
  ObjectLook look;
  look.object = object;
  if (object != nullptr) {
    look.visible = object->visible;
    look.opacity = object->opacity;
    look.local = object->local;
  }
  return look;
}

void Restore(const ObjectLook& look) {
  if (look.object == nullptr) return;
  look.object->visible = look.visible;
  look.object->opacity = look.opacity;
  look.object->local = look.local;
}

constexpr std::uint32_t kFlatFrameColour = 0x4A301EFFu;
// The frame's share of the board's side, as the flat board draws it.
constexpr float kFlatFrameShare = 0.045f;

// A picture lying on a square side wide, its top towards rank 8.
SceneGeometry FlatPicture(float side) {
  SceneGeometry g;
  const float h = side * 0.48f, y = 0.05f;
  g.positions = {{-h, y, -h}, {h, y, -h}, {h, y, h}, {-h, y, h}};
  g.normals.assign(4, {0, 1, 0});
  g.texCoords = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  g.groups.push_back({0, {0, 2, 1, 0, 3, 2}});
  return g;
}

}  // namespace

SceneFile FlatSetAsScene(const SceneFile& flat, float outerHalf) {
  if (!(outerHalf > 1) || !(outerHalf < 1000)) outerHalf = 15.5f;
  const float frameWidth = 2 * outerHalf * kFlatFrameShare;
  const float half = outerHalf - frameWidth;
  const float square = half / 4;
  SceneFile scene;
  scene.version = kSceneVersion;
  const auto materialsOf = [&flat](const char* name) {
    const SceneObject* o = flat.Find(name);
    return o != nullptr ? o->materials : std::vector<SceneMaterial>{};
  };
  const auto add = [&scene](const char* name, std::array<float, 3> min, std::array<float, 3> max,
                            std::vector<SceneMaterial> materials) -> SceneObject& {
    SceneObject o;
    o.name = name;
    o.boundsMin = min;
    o.boundsMax = max;
    o.materials = std::move(materials);
    scene.objects.push_back(std::move(o));
    return scene.objects.back();
  };
  for (int i = 0; i < 12; ++i) {
    std::vector<SceneMaterial> picture = materialsOf(kSceneObjectNames[i]);
    picture.resize(1);
    picture[0].flags |= kSceneMaterialTwoSided;
    const float h = square * 0.48f;
    SceneObject& figure = add(kSceneObjectNames[i], {-h, 0, -h}, {h, 0.05f, h}, picture);
    figure.geometry = FlatPicture(square);
  }
  std::vector<SceneMaterial> field = materialsOf("Field");
  field.resize(2);
  add("Field", {-half, -0.5f, -half}, {half, 0, half}, field);
  std::vector<SceneMaterial> frame = materialsOf("Frame");
  if (frame.empty()) frame.push_back(SceneMaterial{kFlatFrameColour, {}, 0});
  const float outer = outerHalf;
  add("Frame", {-outer, -0.5f, -outer}, {outer, 0.01f, outer}, frame);
  // The letters are drawn by the flat board itself; here they are nowhere.
  for (const char* name : {"LettersW", "LettersB"})
    add(name, {0, -1, 0}, {0, -1, 0}, materialsOf(name)).visible = false;
  add("Cursors", {0, 0, 0}, {0, 0, 0}, materialsOf("Cursors")).visible = false;
  std::vector<SceneMaterial> shadow(kShadowMaterialsMin, SceneMaterial{0x00000000u, {}, 0});
  add("Shadow", {0, 0, 0}, {0, 0, 0}, shadow).visible = false;
  return scene;
}

void DisplayBoard3D::FillTransitionBoard(TransitionBoard& board) const {
  TransitionSet& now = board.current;
  now.root = root_.get();
  now.board = field_;
  now.frame = frame_;
  now.lettersWhite = lettersWhite_;
  now.lettersBlack = lettersBlack_;
  now.shadowField = shadowField_;
  for (int i = 0; i < kSceneSquareCount; ++i)
    now.squares[static_cast<std::size_t>(i)] = root_->FindByName(SquareFieldName(i));
  const auto& squares = view_->Squares();
  for (std::size_t j = 0; j < squares.size() && j < 64; ++j) {
    now.pieces[j] = FigureObject(squares[j].pieceFigure);
    now.ghosts[j] = FigureObject(squares[j].ghostFigure);
  }
  now.centre = {(boardMin_.x + boardMax_.x) / 2, boardMax_.y, (boardMin_.z + boardMax_.z) / 2};
  now.flat = IsFlatSet();

  TransitionSet& old = board.kept;
  old.root = kept_->root.get();
  old.board = kept_->field;
  old.frame = kept_->frame;
  old.lettersWhite = kept_->lettersWhite;
  old.lettersBlack = kept_->lettersBlack;
  old.shadowField = kept_->shadowField;
  for (int i = 0; i < kSceneSquareCount; ++i)
    old.squares[static_cast<std::size_t>(i)] = kept_->root->FindByName(SquareFieldName(i));
  old.pieces = kept_->pieces;
  old.ghosts = kept_->ghosts;
  old.centre = kept_->centre;
  old.flat = kept_->flat;

  board.camera = const_cast<r3d::Camera*>(&camera_);
  board.camDistance = camDistance_;
  board.tiltMilli = tiltMilli_;
  board.rotationMilli = rotationMilli_;
  board.blackOnBottom = BlackOnBottom();
  board.coordinates = view_->Options()->coordinates != 0;
}

void DisplayBoard3D::RunSetChange() {
  if (kept_ == nullptr) return;
  TransitionManager& manager = TheTransitionManager();
  const bool option = view_ != nullptr && view_->Options()->transitions != 0;
  const SetChangePlan plan = manager.PlanSetChange(kept_->flat, IsFlatSet(), option);
  const bool runs =
      plan.runs && HasBoard() && view_ != nullptr && !RoomWithoutChanges(view_->RoomId());
  if (runs) {
    // The new set as it stands, to put back whatever the change leaves.
    std::vector<ObjectLook> looks;
    for (r3d::Object* o : {root_.get(), field_, frame_, shadowField_})
      looks.push_back(LookOf(o));
    for (int i = 0; i < kSceneSquareCount; ++i)
      looks.push_back(LookOf(root_->FindByName(SquareFieldName(i))));

    change_ = std::make_unique<TransitionBoard>();
    FillTransitionBoard(*change_);
    manager.SetBoard(change_.get());
    change_->done = false;
    change_->firstFrame = true;
    changing_ = true;
    // The change moves the camera itself: no intro flight after it.
    introRunning_ = false;
    view_->Show();
    // Animated figures of both sets hold still while the change runs.
    for (const auto& figure : figures_)
      ForEachFigureControl(*figure->object, [](r3d::Controller& c) { c.Stop(); });
    for (const auto& figure : kept_->figures)
      if (r3d::Object* o = FigureObject(figure.get()))
        ForEachFigureControl(*o, [](r3d::Controller& c) { c.Stop(); });
    SwitchFrameProfiler(3);
    // The first frame is drawn at once; the others when more than a
    // sixtieth of a second has passed.
    float seconds = loop_.frameSeconds ? loop_.frameSeconds() : 0;
    while (HasBoard() && !change_->done) {
      const bool first = change_->firstFrame;
      if (loop_.startFrame) loop_.startFrame();
      TransitionStep(seconds);
      if (first && plan.type != kTransitionFlip && plan.type != kTransitionSwing)
        UpdateCamera(0xFFFFFF);
      if (loop_.render) loop_.render();
      if (change_->done) break;
      seconds = NextFrameSeconds();
    }
    manager.SetBoard(nullptr);
    change_.reset();
    changing_ = false;
    for (const ObjectLook& look : looks)
      Restore(look);
    if (root_ != nullptr) root_->UpdateMatrix();
  }
  manager.FinishSetChange(plan);
  ReleaseKeptScene();
  SetDropTarget(255);
  if (view_ != nullptr) {
    if (view_->Display() == this) view_->RebuildPieceObjects();
    view_->SetTransitionFlag(false);
  }
  UpdateCamera(0xFFFFFF);
  // The new set's animated figures start again.
  for (const auto& figure : figures_)
    ForEachFigureControl(*figure->object, [](r3d::Controller& c) { c.Reset(); });
  redrawPending_ = true;
}

void DisplayBoard3D::TransitionStep(float seconds) {
  SwitchFrameProfiler(3);
  if (change_ == nullptr) return;
  if (!HasBoard() || view_ == nullptr || RoomWithoutChanges(view_->RoomId())) {
    // A step that cannot run ends the change rather than leave its loop
    // waiting for ever.
    change_->done = true;
    return;
  }
  // The shadow type as the options have it now (cel-shaded animated figures
  // draw pictures for volumes).
  ChooseRenderOptions();
  TheTransitionManager().Step(seconds);
  StepChangeEffects(seconds);
  redrawPending_ = true;
}

DisplayBoard3D::KeptSet::~KeptSet() {
  std::erase_if(r3d::GlobalInstances(), [this](const auto& instance) {
    return std::find(animations.begin(), animations.end(), instance) != animations.end();
  });
}

void DisplayBoard3D::ReleaseKeptScene() {
  kept_.reset();
}

void DisplayBoard3D::DrawTransitionSet(r3d::RenderDevice& device, const TransitionSet& set,
                                       const std::vector<r3d::Object*>& looseSquares) {
  if (set.board == nullptr) return;
  const bool parts = set.board->visible || set.drawSquaresSeparately;
  if (set.shadowField != nullptr && set.shadowField->visible && parts) {
    device.DrawObject(*set.shadowField);
    device.RenderTransparentFaces();
  }
  if (set.board->visible) {
    device.DrawObject(*set.board);
    if (!set.drawSquaresSeparately)
      for (r3d::Object* square : looseSquares)
        device.DrawObject(*square);
  }
  if (set.drawSquaresSeparately)
    for (r3d::Object* square : set.squares)
      if (square != nullptr) device.DrawObject(*square);
  if (!parts) return;
  if (set.frame != nullptr && set.frame->visible) device.DrawObject(*set.frame);
  device.RenderTransparentFaces();
  if (set.lettersWhite != nullptr && set.lettersWhite->visible)
    device.DrawObject(*set.lettersWhite);
  if (set.lettersBlack != nullptr && set.lettersBlack->visible)
    device.DrawObject(*set.lettersBlack);
  device.RenderTransparentFaces();
}

namespace {

// Figures stand apart from their set's scene: while the flat types turn a
// set's board over, its figures are drawn turned with it.
void DrawOnSet(r3d::RenderDevice& device, r3d::Object& figure, const r3d::Object* root) {
  const bool turned = root != nullptr && root->local.r != r3d::Transform3D::Identity().r;
  if (!turned) {
    device.DrawObject(figure);
    return;
  }
  const r3d::Transform3D own = figure.local;
  r3d::TransformCompose(figure.local, own, root->World());
  figure.UpdateMatrix();
  device.DrawObject(figure);
  figure.local = own;
  figure.UpdateMatrix();
}

}  // namespace

void DisplayBoard3D::DrawTransitionFigures(r3d::RenderDevice& device) {
  if (PiecesHidden()) return;
  const TransitionManager& manager = TheTransitionManager();
  const auto& squares = view_->Squares();
  for (int j = 0; j < 64 && j < static_cast<int>(squares.size()); ++j) {
    const std::size_t k = static_cast<std::size_t>(j);
    if (change_->current.drawPieces && manager.NewSquareShown(j)) {
      const BoardSquare& record = squares[k];
      if (r3d::Object* figure =
              FigureObject(record.ghostShown != 0 ? record.ghostFigure : record.pieceFigure))
        DrawOnSet(device, *figure, change_->current.root);
    }
    if (change_->kept.drawPieces && manager.KeptSquareShown(j) && kept_->shown[k] != nullptr)
      DrawOnSet(device, *kept_->shown[k], change_->kept.root);
  }
}

void DisplayBoard3D::RenderBoardTransition(r3d::RenderDevice& device) {
  if (!HasBoard() || kept_ == nullptr || change_ == nullptr || view_ == nullptr) return;
  const int room = view_->RoomId();
  if (room == 14 || room == 8) return;
  root_->UpdateMatrix();
  kept_->root->UpdateMatrix();
  device.SetActive(camera_);
  if (!backgroundShared_) DrawBackground(device);
  device.RenderTransparentFaces();
  // The scene's floor without the board in it: two sets would show there.
  if (menu3D_ != nullptr) {
    const bool reflection = menu3D_->GetReflection();
    menu3D_->SetReflection(false);
    DrawSceneMenuFloor(device);
    menu3D_->SetReflection(reflection);
  }
  DrawTransitionSet(device, change_->current, looseSquares_);
  DrawTransitionSet(device, change_->kept, kept_->looseSquares);
  // Both sets' figures cast their shadows; volumes wait for the change's end.
  PrepareFrameShadows(device);
  DrawShadowQuads(device);
  DrawTransitionFigures(device);
  device.RenderTransparentFaces();
  DrawSceneMenu(device, camera_);
}

}  // namespace qv
