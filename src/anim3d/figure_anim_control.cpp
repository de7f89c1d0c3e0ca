/*
 * Chooses animations for a chess figure, prepares the state for playing them and brings the figure
 * back to rest. The three play methods share one pattern: ResetToRest ends what was running, an
 * animation is picked, ClearPlayState empties the fields, and the new choice is stored with the
 * step index at -1. Random picks come from candidate lists kept in the section, so figures using
 * the same section draw from the same lists. Moves are first measured in squares and direction,
 * which selects the situation to look for. Counters at file level limit how many figures are busy
 * at once.
 */
#include "anim3d/figure_anim_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "anim3d/figure_anim_steps.h"

namespace qv {

// Shared by the figures. ResetToRest gives a figure's place back, and ResetFigureAnimCounters
// clears them together.
int IdleFigureCount = 0;
int EndFigureCount = 0;
std::array<std::uint8_t, kFigureIndexCount> TauntingFigures{};

namespace {

bool NameStartsWith(const std::string& name, const char* prefix) {
  return name.rfind(prefix, 0) == 0;
}

}  // namespace

// Remembers animation names without the object, so the same animation missing on a second object
// yields an empty text. The message is cut at 255 characters.
std::string MissingAnimationLog::Note(const std::string& animation, const std::string& object) {
  if (!told_.insert(animation).second) return {};
  char text[256];
  std::snprintf(text, sizeof text, "Missing animation %s for object %s!", animation.c_str(),
                object.c_str());
  return text;
}

// The board's width in x spans eight squares: bounds from -12 to 12 give 3. Without a board
// geometry the size is 3 as well.
float SquareSizeOf(const r3d::Object* boardObject) {
  if (boardObject == nullptr || boardObject->geometry == nullptr) return 3.0f;
  return (boardObject->geometry->boundsMax.x - boardObject->geometry->boundsMin.x) / 8.0f;
}

void ResetFigureAnimCounters() {
  IdleFigureCount = 0;
  EndFigureCount = 0;
  TauntingFigures.fill(0);
}

// Parents come before children, and the last child first: a root with children A and B gives root,
// B, A. The control's flag arrays are indexed by this order, so changing it changes which object a
// flag belongs to.
std::vector<r3d::Object*> AnimWalkOrder(r3d::Object& root) {
  std::vector<r3d::Object*> order;
  std::vector<r3d::Object*> stack{&root};
  while (!stack.empty()) {
    r3d::Object* o = stack.back();
    stack.pop_back();
    order.push_back(o);
    // Pushed first to last, so the last child comes off the stack first.
    for (const auto& child : o->Children())
      stack.push_back(child.get());
  }
  return order;
}

// Draws without replacement: a list of candidates is filled, then used up over several calls
// before it is filled again. Returns an index into the type's animations, or -1 for a bad type or
// situation or when no candidate got in.
int ChooseFigureAnimation(PieceAnimSection& section, int type, int situation) {
  if (type < 0 || type >= kFigureAnimTypes || situation < 0 || situation >= kAnimSituations)
    return -1;
  const auto t = static_cast<std::size_t>(type);
  const auto sit = static_cast<std::size_t>(situation);
  int& count = section.candidateCount[t][sit];
  int& last = section.lastChosen[t][sit];
  auto& list = section.candidateList[t][sit];
  if (count == 0) {
    const auto& animations = section.animations[t];
    int taken = 0;
    for (std::size_t i = 0; i < animations.size() && taken < kFigureAnimsPerType; ++i) {
      const FigureAnimation& a = animations[i];
      if (a.situation != situation) continue;
      // A probability of 1 skips the random draw. Others are drawn afresh at each refill, so a
      // rare animation may be absent for a whole round.
      if (a.probability == 1.0f || r3d::EngineRandomFloat(0, 1) <= a.probability)
        list[static_cast<std::size_t>(taken++)] = static_cast<int>(i);
    }
    // Prevents the same animation twice in a row across a refill. With candidates 4, 7, 9 and 7
    // played last, 9 moves into its place and 7 sits out this round. A single candidate stays, or
    // nothing would be left to play.
    if (taken > 1)
      for (int i = 0; i < taken; ++i)
        if (list[static_cast<std::size_t>(i)] == last) {
          list[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(taken - 1)];
          --taken;
          break;
        }
    count = taken;
  }
  if (count <= 0) {
    last = -1;
    return -1;
  }
  const int at = r3d::EngineRandomBelow(count);
  const int chosen = list[static_cast<std::size_t>(at)];
  last = chosen;
  --count;
  // The last remaining candidate fills the gap: drawing 4 from {4, 9} leaves {9} with a count of
  // 1.
  list[static_cast<std::size_t>(at)] = list[static_cast<std::size_t>(count)];
  return chosen;
}

// With borrowing on, an even index without its own section uses the odd one after it, such as 4
// using 5. An odd index does not borrow. The result points into the script, so the script must
// outlive its use.
PieceAnimSection* SectionForFigure(FigureAnimScript& script, int index, bool borrowWhite) {
  if (index < 0 || index >= kFigureIndexCount) return nullptr;
  PieceAnimSection& own = script.sections[static_cast<std::size_t>(index)];
  if (own.defined) return &own;
  if (borrowWhite && index % 2 == 0 && script.sections[static_cast<std::size_t>(index + 1)].defined)
    return &script.sections[static_cast<std::size_t>(index + 1)];
  return nullptr;
}

MoveGeometry MeasureMove(const r3d::Transform3D& root, const r3d::Vec3& target, float s,
                         int figureIndex) {
  MoveGeometry move;
  const r3d::Vec3& p = root.t;
  if (s <= 0) s = 3.0f;
  // The board is centred on the origin, so adding 4 numbers the squares from 0: with s = 3, x =
  // -10.5 falls in column 0. A move counts as diagonal when both column and row change, which
  // includes a knight's jump.
  move.diagonal = std::floor(p.x / s + 4) != std::floor(target.x / s + 4) &&
                  std::floor(p.z / s + 4) != std::floor(target.z / s + 4);
  r3d::Vec3 d;
  r3d::Vec3Sub(d, target, p);
  const float distance = std::sqrt(r3d::Dot(d, d));
  r3d::Normalize(d);
  r3d::Vec3 side = AxisOf(root, 0);
  r3d::Vec3 front = AxisOf(root, 2);
  // A knight's axes are a quarter turn from the others, so its x axis serves as the front and its
  // reversed z axis as the side.
  if (IsKnightIndex(figureIndex)) {
    side = {-front.x, -front.y, -front.z};
    front = AxisOf(root, 0);
  }
  // Rounding can push the product slightly past 1, where acos would return NaN.
  const float cosine = std::clamp(r3d::Dot(d, front), -1.0f, 1.0f);
  // The angle is negative when the target lies towards the side axis. Straight ahead gives zero
  // and counts as right.
  const float angle = std::acos(cosine) * -SignOf(r3d::Dot(d, side));
  move.right = angle >= 0;
  // Adding a half rounds to the nearest square, so a figure standing slightly off centre still
  // gets the right count: a distance of 5.8 with s = 3 gives 2.
  move.squares = static_cast<int>(distance / (move.diagonal ? s * kDiagonalFactor : s) + 0.5f);
  return move;
}

// The special lengths are tested before odd and even. For a long mover, an attack over 2 squares
// has its own situation, a plain move over 2 counts as even, and 3 squares count as odd. Pieces
// outside these groups are told apart by side alone.
int MoveSituation(int index, bool attack, const MoveGeometry& move) {
  const int n = move.squares;
  if (IsPawnIndex(index) && n == 2 && !attack) return kSitStart;
  if (IsLongMoverIndex(index)) {
    if (n == 2 && attack) return kSitAttackTwoSquares;
    if (n == 1) return attack ? kSitAttackOneSquare : kSitOneSquare;
    if (n % 2 == 0) return attack ? kSitAttackEven : kSitEven;
    return attack ? kSitAttackOdd : kSitOdd;
  }
  if (attack) return move.right ? kSitAttackRight : kSitAttackLeft;
  return move.right ? kSitRight : kSitLeft;
}

// Measures the visible meshes in the root's own space, so the result does not depend on where the
// figure stands. On false, out is left untouched.
bool ComputeFigureBounds(const r3d::Object& root, FigureBounds& out) {
  if (root.Children().empty() || root.geometry == nullptr) return false;
  const r3d::Object* start = &root;
  // A root without vertices is a mere holder, so its first visible child stands in for it. That
  // object must have a mesh and children of its own.
  if (root.geometry->positions.empty()) {
    start = nullptr;
    for (const auto& child : root.Children())
      if (child->visible) {
        start = child.get();
        break;
      }
  }
  if (start == nullptr || start->geometry == nullptr || start->geometry->positions.empty() ||
      start->Children().empty())
    return false;
  r3d::Vec3 lo{1e8f, 1e8f, 1e8f}, hi{-1e8f, -1e8f, -1e8f};
  struct Sphere {
    r3d::Vec3 centre;
    float radius;
  };
  std::vector<Sphere> spheres;
  const r3d::Transform3D& rootWorld = root.World();
  auto consider = [&](const r3d::Object& o) {
    if (!o.visible || o.geometry == nullptr || o.geometry->positions.empty()) return;
    const std::string& name = o.Name();
    // Objects with these prefixes do not enlarge the box, but the walk below still visits their
    // children, as it does those of hidden objects.
    if (NameStartsWith(name, "<g") || NameStartsWith(name, "<h") || NameStartsWith(name, "<p"))
      return;
    const r3d::Vec3& a = o.geometry->boundsMin;
    const r3d::Vec3& b = o.geometry->boundsMax;
    // The three bits of corner pick max or min per axis: 5 takes max x, min y and max z. Eight
    // corners are needed because a rotated box can have its extremes at any of them.
    for (int corner = 0; corner < 8; ++corner) {
      const r3d::Vec3 c{corner & 1 ? b.x : a.x, corner & 2 ? b.y : a.y, corner & 4 ? b.z : a.z};
      r3d::Vec3 world, local;
      r3d::TransformPoint(world, o.World(), c);
      r3d::InverseTransformPoint(local, rootWorld, world);
      lo = {std::min(lo.x, local.x), std::min(lo.y, local.y), std::min(lo.z, local.z)};
      hi = {std::max(hi.x, local.x), std::max(hi.y, local.y), std::max(hi.z, local.z)};
    }
    r3d::Vec3 mid, world, local, half;
    r3d::Vec3Lerp(mid, a, b, 0.5f);
    r3d::Vec3Sub(half, b, mid);
    r3d::TransformPoint(world, o.World(), mid);
    r3d::InverseTransformPoint(local, rootWorld, world);
    // The half diagonal makes a sphere that encloses the object's box; it is kept until the common
    // centre is known.
    spheres.push_back({local, std::sqrt(r3d::Dot(half, half))});
  };
  std::vector<const r3d::Object*> stack{start};
  while (!stack.empty()) {
    const r3d::Object* o = stack.back();
    stack.pop_back();
    consider(*o);
    for (const auto& child : o->Children())
      stack.push_back(child.get());
  }
  if (spheres.empty()) return false;
  out.min = lo;
  out.max = hi;
  r3d::Vec3Lerp(out.centre, lo, hi, 0.5f);
  r3d::Vec3 half;
  r3d::Vec3Sub(half, start->geometry->boundsMax, start->geometry->boundsMin);
  // Starts from half the diagonal of the start object's box and grows to reach the far side of
  // each sphere: one 2 away with radius 1.5 needs at least 3.5.
  float radius = std::sqrt(r3d::Dot(half, half)) / 2;
  for (const Sphere& sphere : spheres) {
    r3d::Vec3 d;
    r3d::Vec3Sub(d, sphere.centre, out.centre);
    radius = std::max(radius, std::sqrt(r3d::Dot(d, d)) + sphere.radius);
  }
  out.radius = radius;
  return true;
}

// --- the controller ---

sAnimFigureControl::sAnimFigureControl() = default;

// Gives -1 without a figure or board or for an index out of range, so a result of 0 or more also
// proves that board_ is set.
int sAnimFigureControl::FigureIndex() const {
  if (figure_ == nullptr || board_ == nullptr) return -1;
  const int index = board_->FigureIndexOf(*figure_);
  return index >= 0 && index < kFigureIndexCount ? index : -1;
}

// Must run again when the figure changes, because the arrays are matched to objects by position.
// The two flag arrays are cleared, while the visibility cache keeps its old entries and is filled
// by Attach.
void sAnimFigureControl::Walk() {
  walk_ = figure_ != nullptr ? AnimWalkOrder(*figure_) : std::vector<r3d::Object*>{};
  transformAnimated_.assign(walk_.size(), 0);
  geometryAnimated_.assign(walk_.size(), 0);
  visibilityCache_.resize(walk_.size(), 0);
}

void sAnimFigureControl::Attach(r3d::Object* figure, PieceAnimSection* section, AnimBoard* board,
                                AnimPlayer* player) {
  figure_ = figure;
  section_ = section;
  board_ = board;
  player_ = player;
  Walk();
  for (std::size_t i = 0; i < walk_.size(); ++i) {
    visibilityCache_[i] = walk_[i]->visible ? 1 : 0;
    if (board_ != nullptr && walk_[i]->geometry != nullptr &&
        !walk_[i]->geometry->positions.empty())
      board_->RefreshGeometry(*walk_[i]);
  }
  // Comes after the geometry refresh because the box is built from the geometries' own bounds.
  RecomputeFigureBounds();
  soundFolder_.clear();
  if (board_ != nullptr && !board_->SetName().empty())
    soundFolder_ = board_->DataFolder() + "/DAT/SND/" + board_->SetName() + "/";
}

void sAnimFigureControl::RecomputeFigureBounds() {
  if (figure_ == nullptr) return;
  FigureBounds bounds;
  if (!ComputeFigureBounds(*figure_, bounds)) return;
  // The geometry cannot be null here: ComputeFigureBounds has already returned false in that case.
  figure_->geometry->boundsMin = bounds.min;
  figure_->geometry->boundsMax = bounds.max;
}

void sAnimFigureControl::ClearEvents() {
  eventController_ = nullptr;
  fxControllers_.fill(nullptr);
  soundControllers_.fill(nullptr);
  noSoundController_ = nullptr;
  soundVariant_ = 0;
}

void sAnimFigureControl::ClearFlags() {
  std::fill(transformAnimated_.begin(), transformAnimated_.end(), 0);
  std::fill(geometryAnimated_.begin(), geometryAnimated_.end(), 0);
}

// Copies the rest state from the index's template. At a reset everything is restored; otherwise
// geometry is restored just where its flag is set. It reads type_ and target_, so it has to run
// before ClearPlayState. Without a template the child transforms and the visibility stay as they
// are.
void sAnimFigureControl::RestPose(bool atReset) {
  const int index = FigureIndex();
  r3d::Object* partnerRoot = index >= 0 ? board_->FigureTemplate(index) : nullptr;
  // The figure and its template walked side by side, children paired in order.
  std::vector<std::pair<r3d::Object*, const r3d::Object*>> stack{{figure_, partnerRoot}};
  bool changed = false;
  while (!stack.empty()) {
    auto [o, partner] = stack.back();
    stack.pop_back();
    const bool isRoot = o == figure_;
    // An object that is not in the walk gets the index one past the end, which the size checks
    // below filter out.
    const auto at = std::find(walk_.begin(), walk_.end(), o) - walk_.begin();
    const auto i = static_cast<std::size_t>(at);
    if (atReset && board_->IsEmitter(*o)) {
      board_->FlushEmitter(*o);
      // Skips the emitter's children too, as they are not pushed.
      continue;
    }
    if (atReset) {
      if (o->geometry != nullptr) board_->RestoreRestGeometry(*o, partner);
    } else if (i < geometryAnimated_.size() && geometryAnimated_[i] && o->geometry != nullptr) {
      board_->RestoreRestGeometry(*o, partner);
      changed = true;
    }
    if (isRoot) {
      // A move or attack that is cut short still ends on its target square. Even indices are
      // turned half a circle about the y axis. For other types the root keeps its place.
      if (atReset && (type_ == kAnimMove || type_ == kAnimAttack)) {
        o->local = r3d::Transform3D::Identity();
        if (index % 2 == 0) o->local.r = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
        o->local.t = target_;
      }
    } else if (partner != nullptr) {
      o->local = partner->local;
    }
    // Outside a reset, objects named "<p..." keep the visibility they have now.
    const bool copyVisibility = atReset || o->Name().rfind("<p", 0) != 0;
    if (partner != nullptr && copyVisibility) o->visible = partner->visible;
    if (i < visibilityCache_.size()) {
      const std::uint8_t seen = o->visible ? 1 : 0;
      if (visibilityCache_[i] != seen) changed = true;
      visibilityCache_[i] = seen;
    }
    const auto& children = o->Children();
    // Children are paired by position, so the template must list them in the same order. Surplus
    // children get a null partner.
    for (std::size_t c = 0; c < children.size(); ++c) {
      const r3d::Object* p = partner != nullptr && c < partner->Children().size()
                                 ? partner->Children()[c].get()
                                 : nullptr;
      stack.emplace_back(children[c].get(), p);
    }
  }
  // The bounds are computed from world matrices, so these must be current first.
  figure_->UpdateMatrix();
  if (atReset || changed) RecomputeFigureBounds();
}

// Leaves the fields as for an idle figure that is ready. diagonal_ and savedTarget_ are not
// touched, and the sound handles are lost, so sounds must be stopped before this.
void sAnimFigureControl::ClearPlayState() {
  stepIndex_ = -1;
  animationIndex_ = -1;
  type_ = kAnimIdle;
  situation_ = kSitNone;
  animation_ = nullptr;
  step_ = nullptr;
  track_ = nullptr;
  linked_ = nullptr;
  ClearEvents();
  sounds_.clear();
  stepDone_ = true;
  ready_ = true;
  dead_ = false;
  responding_ = false;
  endMoved_ = false;
  victim_ = nullptr;
  target_ = {};
  direction_ = {};
  distance_ = 0;
  moveFlags_ = 0;
  carryTime_ = 0;
  idleTimer_ = 0;
  endTimer_ = 0;
  ClearFlags();
}

// Stops sounds and tracks, restores the pose and clears the state, in that order, because the
// earlier steps need the fields the last one empties.
void sAnimFigureControl::ResetToRest() {
  if (figure_ == nullptr || board_ == nullptr || section_ == nullptr) return;
  // An idle wait (no animation chosen) only ends. A figure inside an idle
  // animation is reset fully, so its track stops and its idle count goes.
  if (type_ == kAnimIdle && !ready_ && animation_ == nullptr) {
    ready_ = true;
    return;
  }
  const int index = FigureIndex();
  if (index < 0) return;
  if (animation_ != nullptr && track_ != nullptr && type_ == kAnimIdle) {
    // The lower limit of 0 matters when ResetFigureAnimCounters has zeroed the counters while this
    // figure was still playing.
    IdleFigureCount = std::max(0, IdleFigureCount - 1);
    if (animation_->situation == kSitTaunt) TauntingFigures[static_cast<std::size_t>(index)] = 0;
  } else if (animation_ != nullptr && track_ != nullptr && type_ == kAnimEnd) {
    EndFigureCount = std::max(0, EndFigureCount - 1);
  }
  for (const auto& [number, handle] : sounds_)
    board_->StopSound(handle);
  if (player_ != nullptr) player_->StopAllAnimations();
  // Has to come before RestPose, which places the root at target_.
  if (endMoved_) target_ = savedTarget_;
  if (walk_.empty() || walk_.front() != figure_) Walk();
  RestPose(true);
  sAnimFigureControl* linked = linked_;
  // Cleared before the call below, so two figures linked to each other cannot reset one another
  // without end. A linked figure marked dead is left as it is.
  linked_ = nullptr;
  if (linked != nullptr && linked != this && !linked->dead_) linked->ResetToRest();
  ClearPlayState();
  board_->SetRedrawPending();
}

// Needs a section and a type already checked by the caller. It ignores probability and step count,
// so a true answer does not guarantee that a choice succeeds.
bool sAnimFigureControl::HasAnimationWithSituation(int type, int situation) const {
  for (const FigureAnimation& a : section_->animations[static_cast<std::size_t>(type)])
    if (a.situation == situation) return true;
  return false;
}

// For idle no animation is chosen, just the state set. For the end type the figure may go on
// without an animation; for the rest, failing to find one leaves the figure at rest.
void sAnimFigureControl::PlayAnimation(int type, int situation) {
  if (figure_ == nullptr || section_ == nullptr || board_ == nullptr) return;
  if (type < 0 || type >= kFigureAnimTypes) return;
  ResetToRest();
  const int index = FigureIndex();
  if (index < 0) return;
  bool ready = true;
  bool choose = type != kAnimIdle;
  float endTimer = 0;
  if (type == kAnimEnd) {
    if (IsKingIndex(index)) {
      endTimer = 0;
      ready = true;
    } else {
      // Figures other than kings wait a random time of up to 1, and about half of them skip the
      // choice of an animation.
      endTimer = r3d::EngineRandomFloat(0, 1);
      ready = endTimer == 0;
      if (r3d::EngineRandomFloat(0, 1) > 0.5f) choose = false;
    }
  }
  int chosen = choose ? ChooseFigureAnimation(*section_, type, situation) : -1;
  FigureAnimation* animation =
      chosen >= 0
          ? &section_->animations[static_cast<std::size_t>(type)][static_cast<std::size_t>(chosen)]
          : nullptr;
  if (animation != nullptr && animation->steps.empty()) animation = nullptr;
  if (choose && animation == nullptr && type != kAnimEnd) return;
  // Kings and other figures share one counter but have different limits. At the limit the chosen
  // animation is dropped and the wait drawn above stays; below it the figure takes a place and
  // starts without waiting.
  if (type == kAnimEnd && animation != nullptr) {
    const int limit = IsKingIndex(index) ? kEndFiguresMax : kEndFiguresOthers;
    if (EndFigureCount >= limit) {
      animation = nullptr;
    } else {
      EndFigureCount = std::min(EndFigureCount + 1, limit);
      endTimer = 0;
      ready = true;
    }
  }
  ClearPlayState();
  type_ = type;
  situation_ = situation;
  animation_ = animation;
  animationIndex_ = animation != nullptr ? chosen : -1;
  ready_ = ready;
  if (type == kAnimEnd) endTimer_ = endTimer;
  // Set here because ClearPlayState leaves it alone.
  diagonal_ = false;
}

void sAnimFigureControl::PlayMoveAnimation(r3d::Object* victim, char file, char rank, int flags) {
  if (figure_ == nullptr || section_ == nullptr || board_ == nullptr) return;
  // A figure busy with another type ignores the request.
  if (type_ != kAnimIdle && type_ != kAnimSelect) return;
  ResetToRest();
  const int index = FigureIndex();
  // The reset has already happened, so a square off the board still leaves the figure at rest.
  if (index < 0 || file < 'a' || file > 'h' || rank < '1' || rank > '8') return;
  const bool castling = (flags & (kFigureMoveKingCastle | kFigureMoveQueenCastle)) != 0;
  // A victim passed along with castling does not make it an attack, while en passant is one even
  // without a victim.
  const bool attack = (!castling && victim != nullptr) || (flags & kFigureMoveEnPassant) != 0;
  const int type = attack ? kAnimAttack : kAnimMove;
  const float s = board_->SquareSize();
  // File and rank become indices from 0: 'e' and '4' give 4 and 3.
  const r3d::Vec3 target = board_->SquareCentre(file - 'a', rank - '1');
  const MoveGeometry move = MeasureMove(figure_->local, target, s, index);
  int situation = kSitNone;
  if (flags & kFigureMoveEnPassant) {
    situation = kSitEnPassant;
  } else if (castling) {
    situation = flags & kFigureMoveKingCastle ? kSitKingCastle : kSitQueenCastle;
    if (!HasAnimationWithSituation(type, situation)) situation = kSitCastle;
  } else if (flags & kFigureMovePromotion) {
    // The low three bits of flags hold the kind. Kinds 1 to 4 use their own situation when the
    // section has one, so 3 tries kSitPromotion + 3 and otherwise stays with kSitPromotion.
    const int kind = flags & 7;
    situation = kSitPromotion;
    if (kind >= 1 && kind <= 4 && HasAnimationWithSituation(type, kSitPromotion + kind))
      situation = kSitPromotion + kind;
  } else {
    situation = MoveSituation(index, attack, move);
    // The general situation stands in when the section has nothing for this length or side.
    if (!HasAnimationWithSituation(type, situation)) situation = kSitNone;
  }
  const int chosen = ChooseFigureAnimation(*section_, type, situation);
  if (chosen < 0) return;
  FigureAnimation& animation =
      section_->animations[static_cast<std::size_t>(type)][static_cast<std::size_t>(chosen)];
  if (animation.steps.empty()) return;
  ClearPlayState();
  victim_ = victim;
  target_ = target;
  r3d::Vec3Sub(direction_, target, figure_->local.t);
  // The length must be taken before the vector is normalized.
  distance_ = std::sqrt(r3d::Dot(direction_, direction_));
  r3d::Normalize(direction_);
  diagonal_ = move.diagonal;
  moveFlags_ = flags;
  animationIndex_ = chosen;
  animation_ = &animation;
  type_ = type;
  situation_ = animation.situation;
  // Remembering the victim's control lets a later reset of this figure reset the victim as well. A
  // link to itself is dropped.
  linked_ = victim != nullptr ? board_->FigureControlOf(*victim) : nullptr;
  if (linked_ == this) linked_ = nullptr;
}

// Takes the first animation of that name, searching the types in order; if that one has no steps,
// the search ends there. A figure already responding is not reset first, so it carries on from its
// present pose.
void sAnimFigureControl::PlayResponse(const std::string& name, const r3d::Vec3& direction,
                                      bool asResponse) {
  if (figure_ == nullptr || section_ == nullptr || board_ == nullptr) return;
  if (!responding_) ResetToRest();
  for (int type = 0; type < kFigureAnimTypes; ++type) {
    auto& list = section_->animations[static_cast<std::size_t>(type)];
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].name != name) continue;
      if (list[i].steps.empty()) return;
      // Saved because ClearPlayState zeroes the flags. They matter for a figure already
      // responding, since the full reset above would have cleared them.
      const int keptFlags = moveFlags_;
      ClearPlayState();
      moveFlags_ = keptFlags;
      direction_ = direction;
      animation_ = &list[i];
      type_ = type;
      animationIndex_ = static_cast<int>(i);
      situation_ = list[i].situation;
      responding_ = asResponse;
      return;
    }
  }
}

}  // namespace qv
