// The animated sets' figures on the 3D board: the board as the figure
// controllers see it (AnimBoard), their scripts read with the set, the moves
// they play, and their reactions to selections, captures and results.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "anim3d/anim_object.h"
#include "anim3d/figure_anim_player.h"
#include "anim3d/mouse_anim_script.h"
#include "anim3d/mouse_hand.h"
#include "app/app_state.h"
#include "board/board_view.h"
#include "board/set_effects.h"
#include "chess/move_tree.h"
#include "game/game_record.h"
#include "gui/skin/board_set_catalogue.h"
#include "gui/sound/sound_layer.h"
#include "render3d/ui/display_board_3d.h"
#include "shell/room_system.h"

namespace qv {

namespace {

// Lets the controllers of animated figures act on the 3D board through an adapter, and starts
// their animations when something happens in the game. A set's scripts are first read into pending
// members; attaching a figure then ties its controller to its script section and to the adapter. A
// move runs its own frame loop until mover and victim are done, while the reactions only start
// animations and leave the stepping to others. The end of a game takes two calls, first the result
// with the kings' speeches, then the display that uses the stored result; clearing undoes both.
constexpr float kHalfTurn = std::numbers::pi_v<float>;
constexpr int kWhiteKingFigure = 11;
// Figure indices pair the colours: odd is white, even is black, and index / 2 is the kind, so both
// kings (10 and 11) are kind 5.
constexpr int kBlackKingFigure = 10;

bool IsParticleGenerator(const r3d::Controller* c) {
  return c != nullptr && c->IsKindOf(r3d::kParticleGeneratorClass);
}

// Visits the object's own controllers only, not its children's. The list is iterated directly, so
// fn must not add or remove controllers.
template <typename Fn>
void ForEachGenerator(r3d::Object& emitter, Fn fn) {
  for (const auto& c : emitter.controllers)
    if (IsParticleGenerator(c.get())) fn(*c);
}

// A Board88 square's file and rank (0..7, rank 0 the first rank).
int SquareFile88(int square) {
  return square & 7;
}
int SquareRank88(int square) {
  // Rows count down from the eighth rank: square 0 is a8 with rank 7, and 100 (0x64) has row 6 and
  // file 4, so rank 1, which is e2.
  return 7 - (square >> 4);
}

}  // namespace

// The board as the figure controllers reach it.
class FigureAnimBoard : public AnimBoard {
 public:
  // Holds the board by reference and owns nothing, so the board must outlive this object.
  explicit FigureAnimBoard(DisplayBoard3D& board) : b_(board) {}

  int FigureIndexOf(const r3d::Object& figure) const override {
    const DisplayBoard3D::Figure* f = b_.FigureOfObject(&figure);
    if (f != nullptr) return f->index;
    // The hand: its first object, then the copies of the second template.
    for (std::size_t i = 0; i < b_.handObjects_.size(); ++i)
      if (b_.handObjects_[i].get() == &figure) return i == 0 ? kSceneMouse0 : kSceneMouse1;
    return -1;
  }
  r3d::Object* FigureTemplate(int index) const override {
    // The hand's two templates are looked up by their offset from kSceneMouse0, so kSceneMouse1
    // must directly follow it.
    if (index == kSceneMouse0 || index == kSceneMouse1)
      return b_.handTemplates_[static_cast<std::size_t>(index - kSceneMouse0)].get();
    if (index < 0 || index >= kFigureIndexCount) return nullptr;
    return b_.templateHolders_[static_cast<std::size_t>(index)].get();
  }
  float SquareSize() const override {
    // Without a board the square counts as 3 units wide; otherwise it is an eighth of the board's
    // extent along x, so a board 24 wide also gives 3.
    if (!b_.HasBoard()) return 3;
    return (b_.boardMax_.x - b_.boardMin_.x) / 8;
  }
  sAnimFigureControl* FigureControlOf(const r3d::Object& figure) const override {
    FigureAnimationControl* control = DisplayBoard3D::ControlOf(b_.FigureOfObject(&figure));
    return control != nullptr ? &control->Figure() : nullptr;
  }
  // Turns file and rank back into a Board88 square: e2, file 4 and rank 1, becomes 6 * 16 + 4 =
  // 100. Off the board the default vector is returned.
  r3d::Vec3 SquareCentre(int file, int rank) const override {
    r3d::Vec3 out;
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return out;
    b_.SquareCentre((7 - rank) * 16 + file, 0, out);
    return out;
  }
  // The result is 8 * rank + file, not a Board88 number: a figure on e2 (100) gives 12. It is -1
  // for a figure that stands on no square, such as one already taken off the view.
  int SquareOfFigure(const r3d::Object* figure) const override {
    if (figure == nullptr || b_.view_ == nullptr) return -1;
    for (int square = 0; square < 120; ++square) {
      // Board88 rows are 16 wide with only the first eight columns on the board; the 0x88 bits
      // mark the rest.
      if ((square & 0x88) != 0) continue;
      if (b_.FigureObject(b_.view_->PieceObjectAt(square)) == figure)
        return 8 * SquareRank88(square) + SquareFile88(square);
    }
    return -1;
  }
  bool AbortRequested() const override { return b_.abortRequested_; }
  void SetObjectOpacity(r3d::Object& object, float alpha, bool withChildren) override {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // A figure's opacity covers its whole tree when it is drawn.
    if (b_.FigureOfObject(&object) != nullptr) {
      // Only the root is set here; fading the children as well would apply the opacity to them
      // twice.
      object.opacity = alpha;
    } else {
      // Parts whose name begins with R_ are hidden at any alpha, even 1, and are not shown again
      // here. The callback's result decides whether the walk goes down into the children.
      r3d::WalkScene(object, [&](r3d::Object& o) {
        if (o.Name().starts_with("R_"))
          o.visible = false;
        else
          o.opacity = alpha;
        return withChildren;
      });
    }
    b_.redrawPending_ = true;
  }
  void StartCameraShake(int kind) override { b_.StartCameraShake(kind); }
  // The square comes as 8 * rank + file and is passed on as 8 * file + rank: e2 is 12 and becomes
  // 4 * 8 + 1 = 33.
  void StartSquareEffect(int kind, int square, int direction) override {
    if (square < 0 || square > 63) return;
    b_.StartSquareEffect(kind, (square % 8) * 8 + square / 8, static_cast<float>(direction));
  }
  void StartLightFade(const std::array<float, 6>& p) override {
    b_.StartLightFade(p[0], p[1], p[2], p[3], p[4], p[5]);
  }
  void FaceAllFigures() override {
    if (!b_.animatedSet_ || b_.view_ == nullptr) return;
    for (int square = 0; square < 120; ++square) {
      if ((square & 0x88) != 0) continue;
      if (r3d::Object* o = b_.FigureObject(b_.view_->PieceObjectAt(square))) {
        // Replaces the whole rotation with half a turn about y, the same for both colours, so any
        // turn left over from an animation is lost.
        o->local.SetRotation(0, kHalfTurn, 0);
        o->UpdateMatrix();
      }
    }
    b_.redrawPending_ = true;
  }
  std::string SetName() const override { return b_.setName_; }
  std::string DataFolder() const override { return ::qv::DataFolder(); }
  void SetRedrawPending() override { b_.redrawPending_ = true; }

  void AdvanceObject(r3d::Object& root, float seconds) override {
    // The tracks and emitters of the tree; the figure's own controllers are
    // what called here.
    r3d::WalkScene(root, [seconds](r3d::Object& o) {
      // The size is read again on each pass, so an Action that appends a controller does not break
      // the loop as it would break held iterators.
      for (std::size_t i = 0; i < o.controllers.size(); ++i) {
        r3d::Controller* c = o.controllers[i].get();
        if (c != nullptr && c->running && !c->IsKindOf(kAnimControlClassId)) c->Action(seconds);
      }
      if (o.geometry != nullptr) r3d::StepControllers(o.geometry->controllers, seconds);
      return true;
    });
    // Comes after the walk, so that the matrices take in what the tracks have just changed.
    root.UpdateMatrix();
  }
  // To be called after vertices were changed: normals and bounds are derived from the positions,
  // and the new revision marks the geometry as changed.
  void RefreshGeometry(r3d::Object& object) override {
    r3d::Geometry* g = object.geometry.get();
    if (g == nullptr || g->positions.empty()) return;
    g->ComputeNormals();
    g->ComputeBounds();
    ++g->revision;
  }
  // Copies the stored rest pose back if it has as many vertices as the mesh has now. If not, the
  // present positions stay, the normals are recomputed, and the bounds come from the partner where
  // it has geometry, otherwise from the mesh itself.
  void RestoreRestGeometry(r3d::Object& object, const r3d::Object* partner) override {
    r3d::Geometry* g = object.geometry.get();
    if (g == nullptr) return;
    if (g->positions.empty()) {
      g->boundsMin = g->boundsMax = {};
      return;
    }
    if (g->rest != nullptr && g->rest->positions.size() == g->positions.size()) {
      g->RestoreRest();
    } else {
      g->ComputeNormals();
      if (partner != nullptr && partner->geometry != nullptr) {
        g->boundsMin = partner->geometry->boundsMin;
        g->boundsMax = partner->geometry->boundsMax;
      } else {
        g->ComputeBounds();
      }
    }
    ++g->revision;
  }
  bool IsEmitter(const r3d::Object& object) const override {
    // Both are needed, the name prefix and a particle generator; a marked object without a
    // generator does not count.
    if (!object.Name().starts_with("<p")) return false;
    return std::any_of(object.controllers.begin(), object.controllers.end(),
                       [](const auto& c) { return IsParticleGenerator(c.get()); });
  }
  void FlushEmitter(r3d::Object& emitter) override {
    ForEachGenerator(emitter, [](r3d::Controller& c) {
      if (!c.running) return;
      // Stopped first so that no new particles come, then run on for 20 * 0.5 = 10 seconds at once
      // so that those in the air can live out their time. A generator already stopped is left
      // alone.
      c.Stop();
      for (int i = 0; i < 20; ++i)
        c.Action(0.5f);
    });
  }
  void BurstEmitters(r3d::Object& object, const r3d::Object* except) override {
    r3d::WalkScene(object, [&](r3d::Object& o) {
      // Returning false also leaves out everything below the excepted object. The starting object
      // is reset whatever its name, its descendants only with the <p prefix.
      if (&o == except) return false;
      if (&o == &object || o.Name().starts_with("<p"))
        ForEachGenerator(o, [](r3d::Controller& c) { c.Reset(); });
      return true;
    });
    b_.redrawPending_ = true;
  }
  void RestartEmitter(r3d::Object& emitter) override {
    ForEachGenerator(emitter, [](r3d::Controller& c) { c.Reset(); });
    b_.redrawPending_ = true;
  }
  void MarkRedrawIfParticlesActive(const r3d::Object* object) override {
    ::qv::MarkRedrawIfParticlesActive(object, b_.redrawPending_);
  }

  int PieceSoundsSetting() const override { return PieceSoundsOn(); }
  std::int32_t PlaySound(const std::string& path, float volume) override {
    return PlaySoundEffect(path, volume, 0);
  }
  void StopSound(std::int32_t handle) override { StopSoundEffect(handle); }
  bool IsSoundPlaying(std::int32_t handle) const override { return IsSamplePlaying(handle); }

  void ReportMissingAnimation(const std::string& animation, const std::string& object) override {
    const std::string text = b_.missingAnimations_.Note(animation, object);
    // Note decides whether there is anything to print; an empty text means silence.
    if (!text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
  }

 private:
  DisplayBoard3D& b_;
};

std::unique_ptr<AnimBoard> DisplayBoard3D::MakeFigureBoard(DisplayBoard3D& board) {
  return std::make_unique<FigureAnimBoard>(board);
}

AnimBoard& DisplayBoard3D::FigureBoard() const {
  // Dereferenced without a check, so figureBoard_ must have been made before the first call.
  return *figureBoard_;
}

DisplayBoard3D::Figure* DisplayBoard3D::FigureOfObject(const r3d::Object* object) const {
  if (object == nullptr) return nullptr;
  // Matches only a figure's root object; a part further down its tree gives null.
  for (const auto& f : figures_)
    if (f->object.get() == object) return f.get();
  return nullptr;
}

FigureAnimationControl* DisplayBoard3D::ControlOf(const Figure* figure) {
  // Takes null, so that the result of a failed figure lookup can be passed straight in.
  return figure != nullptr ? FigureControlIn(*figure->object) : nullptr;
}

void DisplayBoard3D::AttachFigureControl(Figure& figure) {
  // The class is found by name in the runtime registry; if it is not registered, the figure stays
  // without a controller and PlayFigureMove merely places it.
  const r3d::RuntimeClass* control = r3d::RuntimeClass::GetRuntimeClass("FigureAnimationControl");
  if (control == nullptr) return;
  // An existing controller is used again, so attaching twice gives the figure new scripts but not
  // a second controller.
  FigureAnimationControl* c = ControlOf(&figure);
  if (c == nullptr) {
    r3d::InstanceList made;
    auto instance =
        std::dynamic_pointer_cast<FigureAnimationControl>(control->CreateInstance(made));
    if (instance == nullptr) return;
    c = instance.get();
    figure.object->controllers.push_back(std::move(instance));
  }
  // A black figure without a section of its own plays the white one's,
  // except in a kind 3 set.
  PieceAnimSection* section = figureScripts_ != nullptr
                                  ? SectionForFigure(*figureScripts_, figure.index, !bracketNames_)
                                  : nullptr;
  c->Attach(figure.object.get(), section, figureBoard_.get());
  // Follows the attachment, because the rest state belongs to the object and section just set.
  c->Figure().ResetToRest();
}

bool DisplayBoard3D::ReadFigureScripts(const BoardSetInfo& set, std::string* error) {
  // Results go into the pending members only, so the scripts in use stay as they are. If the
  // figure script fails, the earlier pending ones are kept too, and the message is left in
  // scriptError_ and, if asked for, in error.
  scriptError_.clear();
  // The name is appended to the SCP folder's path, so it must be a single file name: empty names,
  // slashes, backslashes and double dots are refused, even in a name like a..b.
  const auto plain = [](const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
  };
  if (!plain(set.scriptName)) {
    scriptError_ = "the figure script's name is not a plain name";
    if (error != nullptr) *error = scriptError_;
    return false;
  }
  auto scripts = std::make_unique<FigureAnimScript>();
  const AnimScriptResult read = ReadFigureAnimScript(
      *scripts, (std::filesystem::path(DatFolder()) / "SCP" / set.scriptName).string());
  if (!read.ok) {
    scriptError_ = read.message;
    if (error != nullptr) *error = read.message;
    return false;
  }
  pendingScripts_ = std::move(scripts);
  pendingSetName_ = set.displayName;
  // The hand's scripts are not needed: without them the hand stands still.
  auto hand = std::make_unique<MouseAnimScript>();
  const AnimScriptResult handRead = ReadMouseAnimScript(
      *hand, (std::filesystem::path(DatFolder()) / "SCP" / "Mouse" / set.scriptName).string());
  // A failed read clears the pending hand scripts, so that another set's are not left there, and
  // the set still counts as read.
  pendingMouseScripts_ = handRead.ok ? std::move(hand) : nullptr;
  return true;
}

void DisplayBoard3D::SetUpHand() {
  // The old path and the old child go first, so this can be called again for a new set.
  // handInFrame_ is nulled before the early return, so it does not keep pointing to a hand that is
  // gone.
  hand_.ClearPath();
  if (handInFrame_ != nullptr) handFrame_->RemoveChild(handInFrame_);
  handInFrame_ = nullptr;
  r3d::Object* hand = handObjects_[0].get();
  if (hand == nullptr) return;
  // Gives the frame the camera's transform, so the hand below it is placed relative to the view.
  // It is a copy: a camera moved later is not followed from here.
  handFrame_->local = camera_.transform;
  handFrame_->AddChild(handObjects_[0]);
  handInFrame_ = hand;
  handFrame_->UpdateMatrix();
  if (mouseScripts_ != nullptr)
    if (const r3d::RuntimeClass* control =
            r3d::RuntimeClass::GetRuntimeClass("MouseAnimationControl")) {
      MouseAnimationControl* c = MouseControlIn(*hand);
      // As with the figures, a controller the hand already has is kept and only attached anew.
      if (c == nullptr) {
        r3d::InstanceList made;
        auto instance =
            std::dynamic_pointer_cast<MouseAnimationControl>(control->CreateInstance(made));
        if (instance != nullptr) {
          c = instance.get();
          hand->controllers.push_back(std::move(instance));
        }
      }
      if (c != nullptr) c->Attach(hand, mouseScripts_.get(), figureBoard_.get());
    }
  hand_.SetAnchorDepth(2.0f);
  hand_.AddNode(hand, {});
  hand_.SetAnchor({0, 0, 1});
  hand_.Animate(kHandIdle, 5, 255);
}

// --- moves ---

void DisplayBoard3D::PlayFigureMove(PieceFigure* moving, PieceFigure* victim, int to,
                                    std::uint16_t flags) {
  // Blocks until the move has been played, drawing frames from its own loop. The callbacks in that
  // loop may change the board, so the figures are looked up again before their controllers are
  // used.
  Figure* f = AsFigure(moving);
  if (!HasBoard() || !animatedSet_ || f == nullptr || (to & 0x88) != 0) return;
  FigureAnimationControl* mover = ControlOf(f);
  Figure* v = AsFigure(victim);
  FigureAnimationControl* dying = ControlOf(v);
  // Without the controllers the move cannot play: the figure is put there.
  if (mover == nullptr || (victim != nullptr && dying == nullptr)) {
    PlaceFigureOnSquare(moving, to);
    return;
  }
  r3d::Object* victimObject = v != nullptr ? v->object.get() : nullptr;
  // The target is passed as square characters: 100 gives 'e' and '2'.
  mover->Figure().PlayMoveAnimation(victimObject, static_cast<char>('a' + SquareFile88(to)),
                                    static_cast<char>('1' + SquareRank88(to)), flags);
  // A figure whose script has no animation for the move is put there.
  if (mover->Figure().Animation() == nullptr) {
    PlaceFigureOnSquare(moving, to);
    return;
  }
  // The lookup comes before the controller is touched, since a figure that was replaced would
  // leave the pointer stale. The loop runs while the mover is not idle, then until the victim is
  // idle or dead, so a long death scene is played out.
  const auto playing = [&] {
    if (AsFigure(moving) != f) return false;
    if (mover->Figure().Type() != kAnimIdle) return true;
    if (v == nullptr || AsFigure(victim) != v) return false;
    const sAnimFigureControl& d = dying->Figure();
    return d.Type() != kAnimIdle && !d.Dead();
  };
  while (HasBoard() && playing()) {
    const float seconds = NextFrameSeconds();
    // Checked again because the board may have gone while waiting for the frame.
    if (!HasBoard()) break;
    if (loop_.startFrame) loop_.startFrame();
    AnimationFrameStep(seconds);
    if (loop_.render) loop_.render();
    // The castling king's event hands the turn to the rook: the king plays
    // on while the rook moves.
    if ((flags & (kMoveKingCastle | kMoveQueenCastle)) != 0 && AsFigure(moving) == f) {
      // The event must fit the castling side, 1 for the king's and 2 for the queen's. It is set
      // back to 0 so that it is not taken for a new signal later, and the loop is left before the
      // king is idle.
      std::int32_t* event = mover->Player().EventValue("!Event1!");
      if (event != nullptr && ((*event == 1 && (flags & kMoveKingCastle) != 0) ||
                               (*event == 2 && (flags & kMoveQueenCastle) != 0))) {
        *event = 0;
        break;
      }
    }
  }
}

// --- reactions ---

bool DisplayBoard3D::KingsSpeaking() const {
  if (!animatedSet_) return false;
  for (const auto& figure : figures_) {
    if (figure->index != kWhiteKingFigure && figure->index != kBlackKingFigure) continue;
    const FigureAnimationControl* c = ControlOf(figure.get());
    // One speaking king is enough; after a draw both may speak.
    if (c != nullptr && c->Figure().Type() == kAnimSpeech) return true;
  }
  return false;
}

void DisplayBoard3D::SelectFigure(int square) {
  if (!HasBoard()) return;
  // Done before the square is tested, so a click beside the board also clears the result. It must
  // precede the selection too, since it sets every figure to idle and would replace the animation
  // just started.
  if (gameOverShown_ || resultPending_) ClearGameOver();
  if (!animatedSet_ || view_ == nullptr || (square & 0x88) != 0) return;
  if (FigureAnimationControl* c = ControlOf(AsFigure(view_->PieceObjectAt(square))))
    c->Figure().PlayAnimation(kAnimSelect, kSitNone);
}

void DisplayBoard3D::ReactToCapture() {
  if (!HasBoard() || gameOverShown_ || resultPending_) return;
  GameRecord* game = GameOfRoom(CurrentRoomId());
  const MoveRecord* last =
      game != nullptr && game->tree != nullptr ? TreeLastMove(game->tree) : nullptr;
  // Needs the move already recorded in the game tree while the view still has the mover on its old
  // square and the victim on the target; later the lookups would find other pieces or none.
  if (last == nullptr || (last->flags & kMoveCapture) == 0) return;
  if (animatedSet_ && view_ != nullptr) {
    IdleFigureCount = 0;
    TauntingFigures.fill(0);
    const Figure* mover = AsFigure(view_->PieceObjectAt(last->from));
    const Figure* captured = AsFigure(view_->PieceObjectAt(last->to));
    // Only a minor or major piece taken is worth a cheer.
    const int kind = captured != nullptr ? captured->index / 2 : -1;
    if (mover != nullptr && kind >= 1 && kind <= 4) {
      for (const auto& figure : figures_) {
        if (figure.get() == mover || figure.get() == captured) continue;
        if (FigureAnimationControl* c = ControlOf(figure.get()))
          c->Figure().PlayAnimation(
              (figure->index & 1) == (mover->index & 1) ? kAnimHappy : kAnimSad, kSitNone);
      }
    }
  }
  if (endSound_ != 0) StopSoundEffect(endSound_);
  endSound_ = 0;
  gameOverShown_ = false;
  resultPending_ = false;
  if (lightsDimmed_) RestoreLights();
}

void DisplayBoard3D::SetGameResult(int result, int whiteKind, int blackKind) {
  if (!HasBoard()) return;
  if (animatedSet_) {
    for (const auto& figure : figures_) {
      FigureAnimationControl* c = ControlOf(figure.get());
      if (c == nullptr) continue;
      // The result is 1 for a white win, 0 for a draw and -1 for a black win. The loser's king
      // speaks, both do after a draw, and a winning king stays silent here.
      if (figure->index == kBlackKingFigure && result >= 0)
        c->Figure().PlayAnimation(kAnimSpeech, result == 1 ? kSitSpeechLose : kSitSpeechDraw);
      if (figure->index == kWhiteKingFigure && result <= 0)
        c->Figure().PlayAnimation(kAnimSpeech, result == -1 ? kSitSpeechLose : kSitSpeechDraw);
    }
  }
  gameResult_ = result;
  resultKinds_[0] = whiteKind;
  resultKinds_[1] = blackKind;
  // Only marks the result as known; the banner and the end animations wait for ShowGameOver, which
  // reads gameResult_.
  resultPending_ = true;
}

void DisplayBoard3D::ShowGameOver() {
  if (!HasBoard()) return;
  if (animatedSet_) {
    EndFigureCount = 0;
    // The winners' pieces but the king cheer last, in random order.
    std::vector<FigureAnimationControl*> winners;
    for (const auto& figure : figures_) {
      FigureAnimationControl* c = ControlOf(figure.get());
      if (c == nullptr) continue;
      const bool white = (figure->index & 1) != 0;
      const bool won = (gameResult_ == 1 && white) || (gameResult_ == -1 && !white);
      const bool lost = (gameResult_ == 1 && !white) || (gameResult_ == -1 && white);
      const bool king = figure->index == kWhiteKingFigure || figure->index == kBlackKingFigure;
      if (won && !king) {
        // At most 16 are kept for the random round; a further one would get no animation, since
        // the loop goes on either way.
        if (winners.size() < 16) winners.push_back(c);
        continue;
      }
      c->Figure().PlayAnimation(kAnimEnd, won ? kSitWin : lost ? kSitLose : kSitDraw);
    }
    while (!winners.empty()) {
      const auto at =
          static_cast<std::size_t>(r3d::EngineRandomBelow(static_cast<int>(winners.size())));
      winners[at]->Figure().PlayAnimation(kAnimEnd, kSitWin);
      // The last entry fills the gap and the list shrinks by one, so each winner plays exactly
      // once: with three left and slot 0 drawn, the third moves to slot 0 and two remain.
      winners[at] = winners.back();
      winners.pop_back();
    }
  }
  gameOverShown_ = true;
  bannerVisible_ = true;
  bannerTime_ = 0;
  redrawPending_ = true;
  // Must follow gameOverShown_, without which PlayEndSound returns at once.
  PlayEndSound();
}

void DisplayBoard3D::PlayEndSound() {
  if (!gameOverShown_) return;
  // Brings the sound into line with the setting: 2 starts it, any other value stops it. The handle
  // is 0 when nothing was started, so calling again does not start it twice.
  if (PieceSoundsOn() == 2 && endSound_ == 0 && animatedSet_ && !setName_.empty()) {
    // Win.wav serves a win by either colour.
    const std::string file = gameResult_ != 0 ? "Win.wav" : "Draw.wav";
    endSound_ = PlaySoundEffect(
        (std::filesystem::path(::qv::DataFolder()) / "DAT" / "SND" / setName_ / file).string(),
        1.0f, 0);
  } else if (PieceSoundsOn() != 2 && endSound_ != 0) {
    StopSoundEffect(endSound_);
    endSound_ = 0;
  }
}

void DisplayBoard3D::StartBackgroundMusic() {
  // An inactive board neither starts nor stops music here; StopBackgroundMusic works regardless.
  if (!active_) return;
  if (PieceSoundsOn() == 2 && backgroundMusic_ == 0 && animatedSet_ && !setName_.empty()) {
    const std::filesystem::path folder = std::filesystem::path(::qv::DataFolder()) / "DAT" / "SND";
    // The volume is looked up under the set's name in one Snd.ini shared by all sets, beside their
    // folders.
    const float volume = ReadBackgroundVolume((folder / "Snd.ini").string(), setName_);
    backgroundMusic_ = PlaySoundEffect((folder / setName_ / "Backg.mp3").string(), volume, 0);
  } else if (PieceSoundsOn() != 2 && backgroundMusic_ != 0) {
    StopBackgroundMusic();
  }
}

void DisplayBoard3D::StopBackgroundMusic() {
  if (backgroundMusic_ != 0) StopSoundEffect(backgroundMusic_);
  backgroundMusic_ = 0;
}

void DisplayBoard3D::ClearGameOver() {
  // Does nothing unless a result is pending or shown, so figures in the middle of an ordinary
  // animation are not thrown back to idle.
  if (!HasBoard() || (!gameOverShown_ && !resultPending_)) return;
  if (animatedSet_) {
    IdleFigureCount = 0;
    TauntingFigures.fill(0);
    for (const auto& figure : figures_)
      if (FigureAnimationControl* c = ControlOf(figure.get()))
        c->Figure().PlayAnimation(kAnimIdle, kSitNone);
  }
  if (endSound_ != 0) StopSoundEffect(endSound_);
  endSound_ = 0;
  gameOverShown_ = false;
  resultPending_ = false;
  bannerVisible_ = false;
  // The lights are touched only if they were dimmed.
  if (lightsDimmed_) RestoreLights();
  redrawPending_ = true;
}

}  // namespace qv
