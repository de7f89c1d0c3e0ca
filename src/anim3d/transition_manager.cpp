/*
 * Plays the animated change from one piece set to another, frame by frame. Settings come from a
 * profile file or from the caller through ApplySettings. For a change, PlanSetChange picks the
 * type, Step is called with the elapsed seconds until the board's done flag is set, and
 * FinishSetChange restores or advances the rotation of types. The first Step of a change only
 * records the start pose and shows it; its seconds are not counted. Old and new figures are
 * switched field by field through keptShown_ and newShown_, while other parts use visibility flags
 * that Step resets before the type's own code runs.
 */
#include "anim3d/transition_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "render3d/board_motion.h"

namespace qv {

using r3d::Vec3;

namespace {

constexpr float kPi = 3.1415925f;
constexpr float kTwoPi = 6.283185f;
constexpr float kHalfPi = 1.5707963f;
// A change that would run longer than this keeps the player waiting with a
// frozen board: durations from the file stop here.
constexpr float kLongestTime = 10.0f;
// The end keys 0 and 1 are fixed; Keys replaces only the three in the middle.
constexpr EaseKeys kDefaultKeys{0, 0.15f, 0.5f, 0.85f, 1};

// The number at the start of a text as "%f" reads it; nothing for text that
// is no number, or for infinities and NaN.
bool ParseFloat(const std::string& text, float& out) {
  // strtof stops at the first character that does not belong to the number, so "0.4f" reads as
  // 0.4. On failure out keeps its old value, which the callers count on.
  const char* begin = text.c_str();
  char* end = nullptr;
  const float v = std::strtof(begin, &end);
  if (end == begin || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Turns the file's texts into numbers the animation can use. Fallbacks are texts too, in the
// file's own notation, and go through the same parsing as the entries.
class TrnReader {
 public:
  explicit TrnReader(const std::string& path) { doc_.Load(path); }

  float Float(std::string_view section, std::string_view key, std::string_view fallback) const {
    float v = 0;
    // The fallback comes in twice: GetString supplies it for a missing key, and the second parse
    // for a key whose text is no number.
    if (!ParseFloat(doc_.GetString(section, key, fallback), v))
      ParseFloat(std::string(fallback), v);
    return v;
  }
  // A duration: not above 0 gives the default.
  float Time(std::string_view section, std::string_view key, std::string_view fallback) const {
    // An entry of 0 or -2 gives the default, and 25 is cut to 10. The result is above 0 as long as
    // the fallback is, so it can be divided by.
    float v = Float(section, key, fallback);
    if (!(v > 0)) ParseFloat(std::string(fallback), v);
    return std::min(v, kLongestTime);
  }
  int Int(std::string_view section, std::string_view key, std::string_view fallback) const {
    return ParseProfileInt(doc_.GetString(section, key, fallback));
  }
  // Keys 1..3 of an easing curve under base + "1".."3"; each outside 0..1
  // takes its default.
  EaseKeys Keys(std::string_view section, const std::string& base) const {
    // With base "Key1_" the keys read are Key1_1, Key1_2 and Key1_3. They are checked one by one
    // against 0..1, not against each other's order.
    EaseKeys keys = kDefaultKeys;
    static constexpr std::string_view kDefaults[3] = {"0.15f", "0.5f", "0.85f"};
    for (std::size_t k = 1; k <= 3; ++k) {
      const float v = Float(section, base + std::to_string(k), kDefaults[k - 1]);
      if (v >= 0 && v <= 1) keys[k] = v;
    }
    return keys;
  }
  std::string Text(std::string_view section, std::string_view key) const {
    // An absent field line reads as "1": slot 0 turning forwards for the first set, while further
    // sets find no number and get the default slot 1.
    return doc_.GetString(section, key, "1");
  }

 private:
  ProfileDocument doc_;
};

// One "Field%d" entry: a number per set, separated by blanks or tabs. A
// missing number is slot 1 (the second slot) turning forwards.
template <typename Slots, typename Dirs>
void ReadFieldLists(const TrnReader& reader, std::string_view section, int sets, Slots& slots,
                    Dirs* dirs) {
  // Fields are numbered from 1 in the file and stored from 0. Each line is a column through the
  // sets: "5 -3" gives this field slot 4 forwards in set 0 and slot 2 backwards in set 1.
  for (int n = 1; n <= 64; ++n) {
    const std::string text = reader.Text(section, "Field" + std::to_string(n));
    const std::size_t q = static_cast<std::size_t>(n - 1);
    std::size_t at = 0;
    for (int s = 0; s < sets; ++s) {
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
      long long v = 2;  // slot 1
      if (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
          ++end;
        v = ParseProfileInt(std::string_view(text).substr(at, end - at));
        at = end;
      }
      // The file counts slots from 1 and uses the sign for the direction only. The clamp keeps the
      // slot within the 64 starting times: 0 gives slot 0, and 200 gives slot 63.
      const long long slot = std::clamp<long long>(std::llabs(v) - 1, 0, 63);
      slots[static_cast<std::size_t>(s)][q] = static_cast<std::uint8_t>(slot);
      if (dirs != nullptr) (*dirs)[static_cast<std::size_t>(s)][q] = v >= 0 ? 1 : -1;
    }
  }
}

// Sets the rotation outright and does not add to it, so callers pass the whole angle reached so
// far.
void SetTurn(r3d::Object* object, float angle) {
  if (object == nullptr) return;
  object->local.SetRotation(angle, 0, 0);
  object->UpdateMatrix();
}

// Writes the exact identity. A turn by the rounded kTwoPi would leave a tiny rotation behind. The
// position is not touched.
void ResetTurn(r3d::Object* object) {
  if (object == nullptr) return;
  object->local.r = r3d::Transform3D::Identity().r;
  object->UpdateMatrix();
}

void SetVisible(r3d::Object* object, bool on) {
  if (object != nullptr) object->visible = on;
}

void SetOpacity(r3d::Object* object, float alpha) {
  if (object != nullptr) object->opacity = std::clamp(alpha, 0.0f, 1.0f);
}

// A figure at its rest position moved by offset.
void PlaceFigure(r3d::Object* figure, const Vec3& position) {
  if (figure == nullptr) return;
  figure->local.t = position;
  figure->UpdateMatrix();
}

// a / b within 0..1; 1 when b is not above 0 (a phase of no length is over).
float Share(float a, float b) {
  if (!(b > 0)) return 1;
  return std::clamp(a / b, 0.0f, 1.0f);
}

Vec3 Offset(const Vec3& base, const Vec3& by) {
  return {base.x + by.x, base.y + by.y, base.z + by.z};
}

// The matrix is stored by columns: row i of column j is at j * 4 + i, and the translation is at 12
// to 14. The last row is dropped, so this suits only matrices built from rotations, translations
// and the like.
r3d::Transform3D FromMatrix(const r3d::Mat4& m) {
  r3d::Transform3D out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out.r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          m[static_cast<std::size_t>(j * 4 + i)];
  out.t = {m[12], m[13], m[14]};
  return out;
}

r3d::Mat4 Translation(const Vec3& v) {
  r3d::Mat4 m = r3d::Mat4Identity();
  m[12] = v.x;
  m[13] = v.y;
  m[14] = v.z;
  return m;
}

}  // namespace

// Reads each type's section and puts numbers the steps cannot work with back to a default or a
// limit. The limits between values matter most, as they keep starting times from going negative
// and divisors above 0.
TransitionSettings ReadTransitionSettings(const std::string& path) {
  const TrnReader in(path);
  TransitionSettings s;
  // A key's position is the number of its type, so this order has to match the kTransition
  // constants.
  static constexpr std::string_view kTypeKeys[kTransitionTypes] = {"TYPE0_1", "TYPE1_1", "TYPE1_2",
                                                                   "TYPE2_1", "TYPE2_2", "TYPE3_1"};
  for (std::size_t i = 0; i < std::size(kTypeKeys); ++i)
    s.enabled[i] = in.Int("ACTIVE_TYPE", kTypeKeys[i], "0") > 0;
  s.enabled[kTransitionUnused] = false;

  s.flipDuration = in.Time("TYPE0_1", "EndTime", "0.4f");
  s.flipKeys = in.Keys("TYPE0_1", "Key");
  s.swingFlipTime = in.Time("TYPE1_1", "EndTime", "0.4f");
  s.swingKeys = in.Keys("TYPE1_1", "Key");

  s.spiralInTime = in.Time("TYPE1_2", "EndTime1", "0.5f");
  s.spiralInKeys = in.Keys("TYPE1_2", "Key1_");
  s.spiralDelayShare = in.Float("TYPE1_2", "Delay%", "0.3f");
  // A share of 1 could let a figure's delay use up the whole inward time, and StepSpiral divides
  // by the time that remains after the delay.
  if (s.spiralDelayShare < 0 || s.spiralDelayShare >= 1) s.spiralDelayShare = 0.3f;
  s.spiralOutTime = in.Time("TYPE1_2", "EndTime2", "0.2f");
  s.spiralOutKeys = in.Keys("TYPE1_2", "Key2_");

  s.turnDuration = in.Time("TYPE2_1", "EndTime", "0.5f");
  // One square's turn may not outlast the whole change: StepTurnSquares spreads the starts over
  // turnDuration - turnTime.
  s.turnTime = std::min(in.Time("TYPE2_1", "RotTime", "0.15f"), s.turnDuration);
  s.turnRandom = in.Int("TYPE2_1", "Random", "1") > 0;
  // The field lists are read only for a fixed order. A random order is dealt anew at the start of
  // each change and written into the same arrays.
  if (!s.turnRandom) {
    s.turnSets = std::clamp(in.Int("TYPE2_1", "Sets", "1"), 1, kTransitionSetsMax);
    ReadFieldLists(in, "TYPE2_1", s.turnSets, s.turnSlot, &s.turnDir);
  }

  s.fallOutTime = in.Time("TYPE2_2", "EndTime1", "0.08f");
  s.fallSpread = in.Time("TYPE2_2", "EndTime2", "0.4f");
  // Read as a plain number because 0 is allowed here and means no fade, whereas Time would replace
  // it with the default.
  s.shadowFadeTime = in.Float("TYPE2_2", "EndTime3", "0.1f");
  if (s.shadowFadeTime < 0) s.shadowFadeTime = 0.1f;
  s.shadowFadeTime = std::min(s.shadowFadeTime, s.fallSpread);
  s.fallInTime = std::min(in.Time("TYPE2_2", "FallTime2", "0.2f"), s.fallSpread);
  s.fadeOutShare = in.Float("TYPE2_2", "Fade1%", "0.2f");
  // The two shares have different limits. Fading out may take the whole fall but not be 0; fading
  // in may be 0, which StepFallSquares treats as no fade, but must stay below 1.
  if (!(s.fadeOutShare > 0) || s.fadeOutShare > 1) s.fadeOutShare = 0.2f;
  s.fadeInShare = in.Float("TYPE2_2", "Fade2%", "0.2f");
  if (s.fadeInShare < 0 || s.fadeInShare >= 1) s.fadeInShare = 0.2f;
  s.fallOutHeight = in.Float("TYPE2_2", "Height1", "12.0f");
  s.fallInHeight = in.Float("TYPE2_2", "Height2", "12.0f");
  s.fallOutKeys = in.Keys("TYPE2_2", "Key1_");
  s.fallInKeys = in.Keys("TYPE2_2", "Key2_");
  s.fallRandom = in.Int("TYPE2_2", "Random", "1") > 0;
  if (!s.fallRandom) {
    s.fallSets = std::clamp(in.Int("TYPE2_2", "Sets", "1"), 1, kTransitionSetsMax);
    // The cast gives the template a type to deduce, which a bare nullptr cannot; falling squares
    // have no direction.
    ReadFieldLists(in, "TYPE2_2", s.fallSets, s.fallSlot,
                   static_cast<decltype(s.turnDir)*>(nullptr));
  }
  return s;
}

// Until settings arrive no type is enabled, and both masks let all figures through.
TransitionManager::TransitionManager() {
  newShown_.fill(1);
  keptShown_.fill(1);
  settings_.enabled.fill(false);
}

void TransitionManager::LoadTransitionSettings(const std::string& path) {
  ApplySettings(ReadTransitionSettings(path));
}

// Repeats the limits on the set counts, since the settings need not come from the file, and
// restarts the rotation. NextTransitionType must run last: it needs any3D_, and it moves on from
// type 0 to the first type to play.
void TransitionManager::ApplySettings(const TransitionSettings& settings) {
  settings_ = settings;
  settings_.enabled[kTransitionUnused] = false;
  settings_.turnSets = std::clamp(settings_.turnSets, 1, kTransitionSetsMax);
  settings_.fallSets = std::clamp(settings_.fallSets, 1, kTransitionSetsMax);
  any3D_ = false;
  for (int type = kTransitionSpiral; type < kTransitionTypes; ++type)
    any3D_ = any3D_ || settings_.enabled[static_cast<std::size_t>(type)];
  currentType_ = 0;
  spiralSkipCount_ = 0;
  turnSet_ = 0;
  fallSet_ = 0;
  NextTransitionType();
  settingsLoaded_ = true;
}

bool TransitionManager::IsEnabled(int type) const {
  return type >= 0 && type < kTransitionTypes && settings_.enabled[static_cast<std::size_t>(type)];
}

// Chooses the type for the next change between two 3D sets. Flip and swing are passed over,
// because PlanSetChange picks them itself when a flat set is involved. Without an enabled 3D type
// nothing moves.
void TransitionManager::NextTransitionType() {
  if (!any3D_) return;
  // A fixed order moves to its next set only after a change that used it, so this must come before
  // currentType_ advances. With three sets the order runs 0, 1, 2, 0.
  if (currentType_ == kTransitionTurnSquares && IsEnabled(kTransitionTurnSquares) &&
      !settings_.turnRandom)
    turnSet_ = (turnSet_ + 1) % settings_.turnSets;
  if (currentType_ == kTransitionFallSquares && IsEnabled(kTransitionFallSquares) &&
      !settings_.fallRandom)
    fallSet_ = (fallSet_ + 1) % settings_.fallSets;
  const auto advance = [this] {
    // As many tries as there are types bring the search back to where it started, so a lone
    // enabled type is found again.
    for (int tries = 0; tries < kTransitionTypes; ++tries) {
      currentType_ = (currentType_ + 1) % kTransitionTypes;
      if (IsEnabled(currentType_) && currentType_ != kTransitionFlip &&
          currentType_ != kTransitionSwing)
        return;
    }
  };
  advance();
  if (currentType_ != kTransitionSpiral) return;
  // The spiral is taken only every fourth time its turn comes; the other three times the search
  // goes on to the next type. If that leads back to the spiral, it is the only 3D type enabled, so
  // it plays after all and the count restarts.
  if (++spiralSkipCount_ % 4 == 0) {
    spiralSkipCount_ = 0;
    return;
  }
  advance();
  if (currentType_ == kTransitionSpiral) spiralSkipCount_ = 0;
}

// Overwrites currentType_ with the type Step is to run and keeps the rotation's place in
// savedType. FinishSetChange has to follow before the next plan, even if runs is false; otherwise
// a flip or swing would be saved as the rotation's place.
SetChangePlan TransitionManager::PlanSetChange(bool wasFlat, bool isFlat, bool transitionsOption) {
  SetChangePlan plan;
  plan.savedType = currentType_;
  const bool bothFlat = wasFlat && isFlat;
  const bool flatChanged = wasFlat != isFlat;
  plan.flatInvolved = bothFlat || flatChanged;
  if (bothFlat)
    currentType_ = kTransitionFlip;
  else if (flatChanged)
    currentType_ = kTransitionSwing;
  plan.type = currentType_;
  // With no 3D type enabled, currentType_ rests at 0, whose own switch may be on. The any3D_ test
  // stops that type from running between two 3D sets.
  plan.runs = IsEnabled(currentType_) && (any3D_ || plan.flatInvolved) && transitionsOption;
  return plan;
}

// Changes with a flat set do not use up a turn in the rotation: after them the saved 3D type is
// still the next one.
void TransitionManager::FinishSetChange(const SetChangePlan& plan) {
  if (plan.flatInvolved)
    currentType_ = plan.savedType;
  else
    NextTransitionType();
}

float TransitionManager::Ease(float t, const EaseKeys& keys) {
  return r3d::EvaluateKeySpline(t, keys);
}

// --- the frame ---

void TransitionManager::ShowNewOnly() {
  // The masks persist from frame to frame. The square-by-square types start from one of these two
  // states and then flip single entries.
  newShown_.fill(1);
  keptShown_.fill(0);
}

void TransitionManager::ShowKeptOnly() {
  newShown_.fill(0);
  keptShown_.fill(1);
}

// Leaves drawPieces and the separate squares alone, so a set can be hidden and still show its
// figures, as the spiral does with the old set.
void TransitionManager::Hide(TransitionSet& set) {
  SetVisible(set.board, false);
  SetVisible(set.lettersBlack, false);
  SetVisible(set.lettersWhite, false);
  SetVisible(set.frame, false);
  SetVisible(set.shadowField, false);
}

// Step calls this each frame, so a type's code only has to state its exceptions, but must state
// them again every time. Opacity, rotation and the visibility of single squares are not reset
// here. Only the letters for the side at the bottom are shown, if coordinates are on.
void TransitionManager::ResetVisibility() {
  TransitionBoard& b = *board_;
  for (TransitionSet* set : {&b.kept, &b.current}) {
    set->drawPieces = true;
    set->drawSquaresSeparately = false;
    SetVisible(set->board, true);
    SetVisible(set->frame, true);
    SetVisible(set->lettersBlack, b.coordinates && b.blackOnBottom);
    SetVisible(set->lettersWhite, b.coordinates && !b.blackOnBottom);
    SetVisible(set->shadowField, true);
  }
}

// The suns keep a fixed angle to the viewer: 45 degrees of pitch and 40 degrees off the camera's
// yaw. The direction is set in world space and then converted into the parent's frame, so a turned
// parent does not turn the light.
void TransitionManager::AimLights(float yaw) {
  for (r3d::ParallelLight* light : {board_->current.sun, board_->kept.sun}) {
    if (light == nullptr) continue;
    r3d::Transform3D world;
    world.SetRotation(-0.7853981f, yaw - 0.6981316f, 0);
    world.t = light->World().t;
    if (r3d::Object* parent = light->Parent())
      r3d::TransformComposeInverse(light->local, world, parent->World());
    else
      light->local = world;
    light->UpdateMatrix();
  }
}

// Puts the camera on a sphere around the origin, looking inwards. Tilt is measured from straight
// above: 0 gives the position (0, d, 0), and pi / 2 would be level with the board.
void TransitionManager::CameraPose(float yaw, float tilt) {
  if (board_->camera != nullptr) {
    const float d = board_->camDistance;
    const Vec3 p{d * std::cos(yaw) * std::sin(tilt), d * std::cos(tilt),
                 d * std::sin(yaw) * std::sin(tilt)};
    // Looking straight down, the view runs along the y axis, which therefore cannot serve as the
    // up direction. The yaw supplies it instead, in line with the view at a very small tilt: for a
    // yaw of 0 it is (-1, 0, 0).
    const Vec3 up = tilt == 0 ? Vec3{-std::cos(yaw), 0, -std::sin(yaw)} : Vec3{0, 1, 0};
    board_->camera->transform = r3d::LookAlong(p, {-p.x, -p.y, -p.z}, up);
  }
  AimLights(yaw);
}

// Advances the running change by one frame. A negative or non-finite time counts as 0, so the
// elapsed times never run backwards.
void TransitionManager::Step(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const auto missing = [](const TransitionSet& s) {
    return s.root == nullptr || s.board == nullptr || s.frame == nullptr ||
           s.lettersWhite == nullptr || s.lettersBlack == nullptr;
  };
  // A set without its main parts cannot be animated, so the change ends at once with the new
  // figures shown. The step methods rely on this test and use board_ without checking it again.
  if (board_ == nullptr || missing(board_->current) || missing(board_->kept)) {
    if (board_ != nullptr) {
      board_->firstFrame = false;
      board_->done = true;
    }
    ShowNewOnly();
    return;
  }
  ResetVisibility();
  switch (currentType_) {
    case kTransitionFlip:
      StepFlip(seconds);
      break;
    case kTransitionSwing:
      StepSwing(seconds);
      break;
    case kTransitionSpiral:
      StepSpiral(seconds);
      break;
    case kTransitionTurnSquares:
      StepTurnSquares(seconds);
      break;
    case kTransitionFallSquares:
      StepFallSquares(seconds);
      break;
    default:
      board_->firstFrame = false;
      board_->done = true;
      ShowNewOnly();
      break;
  }
}

// The board turns over once about its first axis: the old set for the first
// half of the eased turn, the new one, turned as far, for the second.
void TransitionManager::StepFlip(float seconds) {
  // On the first frame only the old set is shown, unturned. After that the new figures stay off
  // until the turn is over, while the old ones go round with their board for the first half.
  TransitionBoard& b = *board_;
  const float duration = settings_.flipDuration;
  if (b.firstFrame) {
    b.firstFrame = false;
    flipElapsed_ = 0;
    b.current.drawPieces = false;
    Hide(b.current);
    flipSign_ = b.blackOnBottom ? 1.0f : -1.0f;
    ShowKeptOnly();
    return;
  }
  flipElapsed_ = std::min(flipElapsed_ + seconds, duration);
  if (flipElapsed_ >= duration) {
    b.done = true;
    ShowNewOnly();
    b.kept.drawPieces = false;
    Hide(b.kept);
    ResetTurn(b.current.root);
    return;
  }
  const float p = Ease(flipElapsed_ / duration, settings_.flipKeys);
  // A whole turn with the sets exchanged upside down in the middle: at p = 0.25 the old board
  // stands at 90 degrees, at p = 0.75 the new one at 270, and it ends upright at 360.
  const float angle = p * kTwoPi * flipSign_;
  if (p < 0.5f) {
    ShowKeptOnly();
    b.current.drawPieces = false;
    Hide(b.current);
    SetTurn(b.kept.root, angle);
  } else {
    ShowNewOnly();
    b.current.drawPieces = false;
    b.kept.drawPieces = false;
    Hide(b.kept);
    SetTurn(b.current.root, angle);
  }
}

// The flat set is seen from straight above, the 3D set from the player's
// camera. Towards the flat set the camera swings up first and the board then
// turns over; towards the 3D set the board turns first and the camera then
// swings down. The larger the swing, the longer it takes.
void TransitionManager::StepSwing(float seconds) {
  TransitionBoard& b = *board_;
  // A swing always has one flat and one 3D set, so the old set's flag alone tells the direction.
  const bool toFlat = !b.kept.flat;  // the previous set is the 3D one
  const float flipTime = settings_.swingFlipTime;
  const EaseKeys& keys = settings_.swingKeys;
  if (b.firstFrame) {
    b.firstFrame = false;
    swingElapsed_ = 0;
    b.current.drawPieces = false;
    Hide(b.current);
    // Tilt and rotation come as thousandths of a radian: 1571 is about 90 degrees.
    const float tilt = static_cast<float>(b.tiltMilli) * 0.001f;
    const float rotation = static_cast<float>(b.rotationMilli) * 0.001f;
    swingYawTravel_ = rotation;
    const float base = b.blackOnBottom ? kHalfPi : -kHalfPi;
    // The flat view looks from the bottom player's side with no tilt. The 3D end of the swing adds
    // the player's own rotation and tilt, at the start or at the end depending on the direction.
    swingStartYaw_ = swingEndYaw_ = base;
    swingStartTilt_ = swingEndTilt_ = 0;
    if (toFlat) {
      swingStartYaw_ += rotation;
      swingStartTilt_ = tilt;
    } else {
      swingEndYaw_ += rotation;
      swingEndTilt_ = tilt;
    }
    // The shorter way round.
    if (swingYawTravel_ > kPi) swingYawTravel_ -= kTwoPi;
    if (toFlat) swingYawTravel_ = -swingYawTravel_;
    swingSign_ = b.blackOnBottom ? 1.0f : -1.0f;
    // The larger of the two movements sets the extra time: with a flip time of 0.4 and a movement
    // of pi / 2 the swing adds 0.2, making 0.6 in all.
    const float m = std::max(std::fabs(swingYawTravel_), tilt);
    swingExtraTime_ = flipTime * m / kPi;
    swingTotal_ = flipTime + swingExtraTime_;
    if (toFlat) {
      // The split is a point on the eased progress, not on the clock. It is taken from the same
      // curve the frames use, so the camera's part lasts swingExtraTime_ and the board's part
      // flipTime. With a straight curve, 0.2 out of 0.6 gives a split of 1/3 and exchanges the
      // sets at 2/3; the other direction gives 2/3 and 1/3.
      swingSplit_ = 1 - Ease(1 - swingExtraTime_ / swingTotal_, keys);
      swingHalfPoint_ = (1 - swingSplit_) * 0.5f + swingSplit_;
    } else {
      swingSplit_ = Ease(flipTime / swingTotal_, keys);
      swingHalfPoint_ = swingSplit_ * 0.5f;
    }
    // Remembers that the board's part has run, so the camera's part straightens the new board
    // once.
    swingBoardTurned_ = false;
    CameraPose(swingStartYaw_, swingStartTilt_);
    ShowKeptOnly();
    return;
  }
  swingElapsed_ = std::min(swingElapsed_ + seconds, swingTotal_);
  // Maps a share q of the camera's part, 0 to 1, onto the way from the start pose to the end pose.
  const auto swingPose = [this](float q) {
    CameraPose(q * swingYawTravel_ + swingStartYaw_,
               (swingEndTilt_ - swingStartTilt_) * q + swingStartTilt_);
  };
  if (!toFlat) {
    const float p = Ease(swingElapsed_ / swingTotal_, keys);
    if (p < swingSplit_) {
      const float angle = Share(p, swingSplit_) * kTwoPi * swingSign_;
      if (p >= swingHalfPoint_) {
        ShowNewOnly();
        b.current.drawPieces = false;
        b.kept.drawPieces = false;
        Hide(b.kept);
        SetTurn(b.current.root, angle);
      } else {
        ShowKeptOnly();
        b.current.drawPieces = false;
        Hide(b.current);
        SetTurn(b.kept.root, angle);
      }
      swingBoardTurned_ = true;
      // The camera stands still here, but the suns are aimed again so that one whose parent turns
      // keeps its direction in the world.
      AimLights(swingStartYaw_);
      return;
    }
    ShowNewOnly();
    b.kept.drawPieces = false;
    Hide(b.kept);
    if (swingBoardTurned_) {
      ResetTurn(b.current.root);
      swingBoardTurned_ = false;
    }
    if (swingElapsed_ >= swingTotal_) {
      b.done = true;
      CameraPose(swingEndYaw_, swingEndTilt_);
    } else {
      swingPose(Share(p - swingSplit_, 1 - swingSplit_));
    }
    return;
  }
  // The curve is run backwards towards the flat set, mirroring the way the split was computed for
  // this direction.
  const float p = 1 - Ease(1 - swingElapsed_ / swingTotal_, keys);
  if (p < swingSplit_) {
    ShowKeptOnly();
    b.current.drawPieces = false;
    Hide(b.current);
    swingPose(Share(p, swingSplit_));
    return;
  }
  // Turns the opposite way to the change towards the 3D set. From here on no figures are drawn
  // until the last frame, when the new set lies flat and its figures come on.
  const float angle = Share(p - swingSplit_, 1 - swingSplit_) * -kTwoPi * swingSign_;
  if (p < swingHalfPoint_) {
    ShowKeptOnly();
    b.current.drawPieces = false;
    b.kept.drawPieces = false;
    Hide(b.current);
    SetTurn(b.kept.root, angle);
  } else {
    ShowNewOnly();
    b.kept.drawPieces = false;
    Hide(b.kept);
    if (swingElapsed_ < swingTotal_) {
      b.current.drawPieces = false;
      SetTurn(b.current.root, angle);
    } else {
      b.done = true;
      ResetTurn(b.current.root);
    }
  }
  // Holds the camera in its end pose throughout the board's part. A long frame may have skipped
  // the end of the swing, and this makes up for it.
  CameraPose(swingEndYaw_, swingEndTilt_);
}

// The old figures make one turn round the board's centre while they close in
// on it, spinning as they go; then the new figures move out from the centre.
void TransitionManager::StepSpiral(float seconds) {
  // The new set's board is the one seen from the first frame on, while the figures on it are still
  // the old ones. All positions are worked out from offsets to each set's centre, recorded on the
  // first frame while the figures are at rest.
  TransitionBoard& b = *board_;
  const TransitionSettings& s = settings_;
  const float total = s.spiralInTime + s.spiralOutTime;
  const Vec3 keptCentre = b.kept.centre;
  const Vec3 newCentre = b.current.centre;
  if (b.firstFrame) {
    b.firstFrame = false;
    spiralElapsed_ = 0;
    b.current.drawPieces = false;
    Hide(b.kept);
    spiral_ = {};
    const auto fromCentre = [](r3d::Object* figure, const Vec3& centre, Vec3& dir,
                               float& distance) {
      if (figure == nullptr) return;
      r3d::Vec3Sub(dir, figure->local.t, centre);
      distance = std::sqrt(r3d::Dot(dir, dir));
      r3d::Normalize(dir);
    };
    for (std::size_t j = 0; j < 64; ++j) {
      SpiralSquare& q = spiral_[j];
      fromCentre(b.kept.pieces[j], keptCentre, q.keptPieceDir, q.keptPieceDistance);
      fromCentre(b.kept.ghosts[j], keptCentre, q.keptGhostDir, q.keptGhostDistance);
      if (b.current.pieces[j] != nullptr)
        r3d::Vec3Sub(q.newPiece, b.current.pieces[j]->local.t, newCentre);
      if (b.current.ghosts[j] != nullptr)
        r3d::Vec3Sub(q.newGhost, b.current.ghosts[j]->local.t, newCentre);
      // Each field starts at a random moment: with an inward time of 0.5 and a share of 0.3, up to
      // 0.15 seconds late.
      q.delay = r3d::EngineRandomFloat(0, s.spiralInTime * s.spiralDelayShare);
      q.lastProgress = 0;
    }
    ShowKeptOnly();
    return;
  }
  spiralElapsed_ = std::min(spiralElapsed_ + seconds, total);
  if (spiralElapsed_ < s.spiralInTime) {
    ShowKeptOnly();
    b.current.drawPieces = false;
    Hide(b.kept);
    for (std::size_t j = 0; j < 64; ++j) {
      SpiralSquare& q = spiral_[j];
      if (q.delay > spiralElapsed_) continue;
      // Progress runs over the time left after the delay, so late starters move faster and all
      // reach the centre together at spiralInTime. A delay of 0.1 out of 0.5 leaves 0.4 seconds
      // for the whole way.
      const float p1 =
          Ease((spiralElapsed_ - q.delay) / (s.spiralInTime - q.delay), s.spiralInKeys);
      // A figure's own spin is added to its present rotation, so only the progress since the last
      // frame may be applied. Its place is computed afresh from the recorded direction and
      // distance: at p1 = 0.25 it is a quarter turn round the centre, at three quarters of its
      // distance.
      const float dA = (p1 - q.lastProgress) * kTwoPi;
      q.lastProgress = p1;
      r3d::Transform3D turn;
      turn.SetRotation(0, p1 * -kTwoPi, 0);
      const auto spin = [&](r3d::Object* figure, const Vec3& dir, float distance) {
        if (figure == nullptr) return;
        r3d::Transform3D step;
        step.SetRotation(0, -dA, 0);
        // The product goes into a copy because each of its entries still needs the old rotation.
        // The step stands on the left, so the figure spins about its parent's vertical axis,
        // whichever way it faces.
        r3d::Transform3D spun = figure->local;
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) {
            float v = 0;
            for (int k = 0; k < 3; ++k)
              v += step.r[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] *
                   figure->local.r[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
            spun.r[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = v;
          }
        figure->local.r = spun.r;
        Vec3 along;
        r3d::RotateVector(along, turn, dir);
        r3d::Vec3Scale(along, along, (1 - p1) * distance);
        PlaceFigure(figure, Offset(keptCentre, along));
      };
      spin(b.kept.pieces[j], q.keptPieceDir, q.keptPieceDistance);
      spin(b.kept.ghosts[j], q.keptGhostDir, q.keptGhostDistance);
    }
    return;
  }
  ShowNewOnly();
  b.kept.drawPieces = false;
  SetVisible(b.kept.board, false);
  SetVisible(b.kept.shadowField, false);
  // On the last frame the recorded offsets are used as they are, so the resting places do not
  // depend on what the curve returns at its end.
  const bool finished = spiralElapsed_ >= total;
  const float p2 =
      finished ? 1.0f : Ease((spiralElapsed_ - s.spiralInTime) / s.spiralOutTime, s.spiralOutKeys);
  for (std::size_t j = 0; j < 64; ++j) {
    Vec3 piece, ghost;
    r3d::Vec3Scale(piece, spiral_[j].newPiece, p2);
    r3d::Vec3Scale(ghost, spiral_[j].newGhost, p2);
    if (finished) {
      piece = spiral_[j].newPiece;
      ghost = spiral_[j].newGhost;
    }
    PlaceFigure(b.current.pieces[j], Offset(newCentre, piece));
    PlaceFigure(b.current.ghosts[j], Offset(newCentre, ghost));
  }
  if (finished) b.done = true;
}

// Records where a set's squares and figures rest. It has to run before the first PoseSquare or
// PlaceFigure of the change, as later poses are all measured from it. Local transforms are kept
// for squares and figures, but the squares' middles are in world space, where PoseSquare turns
// them.
void TransitionManager::TakeRestPose(const TransitionSet& set, RestPose& pose) {
  for (std::size_t i = 0; i < 64; ++i) {
    const r3d::Object* square = set.squares[i];
    pose.square[i] = square != nullptr ? square->local : r3d::Transform3D{};
    pose.squareCentre[i] = {};
    if (square != nullptr && square->geometry != nullptr) {
      const r3d::Geometry& g = *square->geometry;
      // The middle of the mesh is used as the pivot, since a square's own origin need not lie
      // there.
      const Vec3 mid{(g.boundsMin.x + g.boundsMax.x) / 2, (g.boundsMin.y + g.boundsMax.y) / 2,
                     (g.boundsMin.z + g.boundsMax.z) / 2};
      r3d::TransformPoint(pose.squareCentre[i], square->World(), mid);
    } else if (square != nullptr) {
      pose.squareCentre[i] = square->World().t;
    }
    // Squares and figures number the rows in opposite order. Square 10 belongs to figure 50: (7 -
    // 1) * 8 + 2. The formula is its own inverse, so 50 leads back to 10.
    const std::size_t j = static_cast<std::size_t>((7 - i / 8) * 8 + i % 8);
    pose.piece[j] = set.pieces[j] != nullptr ? set.pieces[j]->local.t : Vec3{};
    pose.ghost[j] = set.ghosts[j] != nullptr ? set.ghosts[j]->local.t : Vec3{};
  }
}

void TransitionManager::PoseSquare(r3d::Object* square, const RestPose& pose, int i, float angle,
                                   float height) {
  if (square == nullptr) return;
  const std::size_t k = static_cast<std::size_t>(i);
  // Starting from rest each time keeps rounding errors from adding up over the frames. It is also
  // the pose that remains if the parent's matrix has no inverse.
  square->local = pose.square[k];
  // A square at rest skips the matrix work and so gets its recorded transform back bit for bit.
  if (angle == 0 && height == 0) {
    square->UpdateMatrix();
    return;
  }
  // In the world: about the square's middle, then up; back into the
  // parent's frame for the local transform.
  const Vec3 c = pose.squareCentre[k];
  r3d::Transform3D turn;
  turn.SetRotation(angle, 0, 0);
  // Read from right to left: move the square's middle to the origin, turn, then move it back,
  // raised by height.
  const r3d::Mat4 about =
      r3d::Mat4Multiply(Translation({c.x, c.y + height, c.z}),
                        r3d::Mat4Multiply(r3d::ModelMatrix(turn), Translation({-c.x, -c.y, -c.z})));
  r3d::Mat4 parent = r3d::Mat4Identity();
  if (square->Parent() != nullptr) parent = r3d::ModelMatrix(square->Parent()->World());
  r3d::Mat4 inverseParent = r3d::Mat4Identity();
  if (!r3d::Mat4Inverse(parent, inverseParent)) {
    square->UpdateMatrix();
    return;
  }
  const r3d::Mat4 world =
      r3d::Mat4Multiply(about, r3d::Mat4Multiply(parent, r3d::ModelMatrix(pose.square[k])));
  square->local = FromMatrix(r3d::Mat4Multiply(inverseParent, world));
  square->UpdateMatrix();
}

// The squares turn over one after another, the old square on one face and
// the new one on the other; an old figure goes as its square starts to turn,
// the new one comes when its square has turned.
void TransitionManager::StepTurnSquares(float seconds) {
  // Both whole boards stay hidden during the change and the 64 squares of each are drawn on their
  // own. The masks carry each field's progress from frame to frame.
  TransitionBoard& b = *board_;
  const TransitionSettings& s = settings_;
  const std::size_t set = static_cast<std::size_t>(std::clamp(turnSet_, 0, kTransitionSetsMax - 1));
  if (b.firstFrame) {
    b.firstFrame = false;
    turnElapsed_ = 0;
    b.current.drawSquaresSeparately = true;
    b.kept.drawSquaresSeparately = true;
    SetVisible(b.current.board, false);
    Hide(b.kept);
    if (s.turnRandom) {
      auto& slots = settings_.turnSlot[set];
      auto& dirs = settings_.turnDir[set];
      // Shuffles the starting slots: each place i swaps with one of the places from i on. Each
      // slot from 0 to 63 then occurs exactly once, so squares start one at a time. The directions
      // are drawn separately.
      for (std::size_t i = 0; i < 64; ++i) {
        slots[i] = static_cast<std::uint8_t>(i);
        dirs[i] = r3d::EngineRandomBelow(2) == 1 ? 1 : -1;
      }
      for (std::size_t i = 0; i < 64; ++i) {
        const std::size_t k =
            static_cast<std::size_t>(r3d::EngineRandomBelow(static_cast<int>(64 - i)));
        std::swap(slots[i], slots[i + k]);
      }
    }
    turnSquares_ = {};
    // There are 63 gaps between 64 starts. With a duration of 0.5 and a turn time of 0.15 the last
    // slot starts at 0.35 and finishes just as the change ends.
    const float step = (s.turnDuration - s.turnTime) / 63;
    TakeRestPose(b.current, newRest_);
    TakeRestPose(b.kept, keptRest_);
    for (int i = 0; i < 64; ++i) {
      const std::size_t j = static_cast<std::size_t>((7 - i / 8) * 8 + i % 8);
      turnSquares_[j].start =
          static_cast<float>(settings_.turnSlot[set][static_cast<std::size_t>(i)]) * step;
      // The new squares begin upside down underneath, the old ones upright.
      PoseSquare(b.current.squares[static_cast<std::size_t>(i)], newRest_, i, kPi, 0);
      PoseSquare(b.kept.squares[static_cast<std::size_t>(i)], keptRest_, i, 0, 0);
    }
    ShowKeptOnly();
    return;
  }
  turnElapsed_ = std::min(turnElapsed_ + seconds, s.turnDuration);
  Hide(b.kept);
  if (turnElapsed_ >= s.turnDuration) {
    b.done = true;
    b.kept.drawPieces = false;
    ShowNewOnly();
    // Every square ends upright, the last one too, which is still turning
    // in the last frame drawn.
    for (int i = 0; i < 64; ++i)
      PoseSquare(b.current.squares[static_cast<std::size_t>(i)], newRest_, i, 0, 0);
    return;
  }
  SetVisible(b.current.board, false);
  b.current.drawSquaresSeparately = true;
  b.kept.drawSquaresSeparately = true;
  for (int j = 0; j < 64; ++j) {
    TimedSquare& sq = turnSquares_[static_cast<std::size_t>(j)];
    if (sq.finished || sq.start > turnElapsed_) continue;
    const int i = (7 - j / 8) * 8 + j % 8;
    const float local = turnElapsed_ - sq.start;
    r3d::Object* fresh = b.current.squares[static_cast<std::size_t>(i)];
    r3d::Object* old = b.kept.squares[static_cast<std::size_t>(i)];
    if (local < s.turnTime) {
      // The new square's angle is always half a turn from the old one's, so the two stay back to
      // back: halfway through a forward turn they stand at 90 and -90 degrees.
      const float a = local / s.turnTime * kPi *
                      static_cast<float>(settings_.turnDir[set][static_cast<std::size_t>(j)]);
      PoseSquare(fresh, newRest_, i, kPi - a, 0);
      PoseSquare(old, keptRest_, i, -a, 0);
      keptShown_[static_cast<std::size_t>(j)] = 0;
    } else {
      // The flag spares a finished square further work; its pose and its mask entry stay as set
      // here.
      sq.finished = true;
      PoseSquare(fresh, newRest_, i, 0, 0);
      PoseSquare(old, keptRest_, i, kPi, 0);
      newShown_[static_cast<std::size_t>(j)] = 1;
    }
  }
}

// The old squares and their figures sink and fade; the new ones drop in from
// above, each at its own time, and the new shadow field fades in last.
void TransitionManager::StepFallSquares(float seconds) {
  TransitionBoard& b = *board_;
  const TransitionSettings& s = settings_;
  // The last square lands exactly at the end: with 0.08 to fall out, a spread of 0.4 and 0.2 to
  // drop in, slot 63 starts at 0.2, changes over at 0.28 and lands at 0.48.
  const float total = s.fallOutTime + s.fallSpread;
  const std::size_t set = static_cast<std::size_t>(std::clamp(fallSet_, 0, kTransitionSetsMax - 1));
  if (b.firstFrame) {
    b.firstFrame = false;
    fallElapsed_ = 0;
    SetVisible(b.current.board, false);
    SetVisible(b.kept.board, false);
    b.current.drawSquaresSeparately = true;
    b.kept.drawSquaresSeparately = true;
    SetVisible(b.kept.lettersBlack, false);
    SetVisible(b.kept.lettersWhite, false);
    SetVisible(b.kept.frame, false);
    SetVisible(b.current.shadowField, false);
    SetVisible(b.kept.shadowField, false);
    if (s.fallRandom) {
      auto& slots = settings_.fallSlot[set];
      for (std::size_t i = 0; i < 64; ++i)
        slots[i] = static_cast<std::uint8_t>(i);
      for (std::size_t i = 0; i < 64; ++i) {
        const std::size_t k =
            static_cast<std::size_t>(r3d::EngineRandomBelow(static_cast<int>(64 - i)));
        std::swap(slots[i], slots[i + k]);
      }
    }
    fallSquares_ = {};
    const float step = (s.fallSpread - s.fallInTime) / 63;
    TakeRestPose(b.current, newRest_);
    TakeRestPose(b.kept, keptRest_);
    for (int i = 0; i < 64; ++i) {
      const std::size_t j = static_cast<std::size_t>((7 - i / 8) * 8 + i % 8);
      fallSquares_[j].start =
          static_cast<float>(settings_.fallSlot[set][static_cast<std::size_t>(i)]) * step;
      // Single squares keep their visibility between changes, so both sets are put into a known
      // state here.
      SetVisible(b.current.squares[static_cast<std::size_t>(i)], false);
      SetVisible(b.kept.squares[static_cast<std::size_t>(i)], true);
    }
    ShowKeptOnly();
    return;
  }
  fallElapsed_ = std::min(fallElapsed_ + seconds, total);
  Hide(b.kept);
  if (fallElapsed_ >= total) {
    b.done = true;
    b.kept.drawPieces = false;
    ShowNewOnly();
    // Everything of the new set at rest, the square still dropping in the
    // last frame drawn too.
    for (int i = 0; i < 64; ++i) {
      r3d::Object* square = b.current.squares[static_cast<std::size_t>(i)];
      PoseSquare(square, newRest_, i, 0, 0);
      SetVisible(square, true);
      SetOpacity(square, 1);
      const std::size_t j = static_cast<std::size_t>((7 - i / 8) * 8 + i % 8);
      PlaceFigure(b.current.pieces[j], newRest_.piece[j]);
      SetOpacity(b.current.pieces[j], 1);
      PlaceFigure(b.current.ghosts[j], newRest_.ghost[j]);
      // A ghost's full opacity is its set's ghostOpacity, not 1; the fades below scale it in the
      // same way.
      SetOpacity(b.current.ghosts[j], b.current.ghostOpacity);
    }
    SetOpacity(b.current.shadowField, 1);
    return;
  }
  SetVisible(b.current.board, false);
  b.current.drawSquaresSeparately = true;
  b.kept.drawSquaresSeparately = true;
  SetVisible(b.current.shadowField, false);
  const float t = fallElapsed_;
  for (int j = 0; j < 64; ++j) {
    TimedSquare& sq = fallSquares_[static_cast<std::size_t>(j)];
    if (sq.finished) continue;
    const int i = (7 - j / 8) * 8 + j % 8;
    const std::size_t si = static_cast<std::size_t>(i), sj = static_cast<std::size_t>(j);
    r3d::Object* fresh = b.current.squares[si];
    r3d::Object* old = b.kept.squares[si];
    // The field's timetable: the old square is gone at a, its fade begins at f1, the new square is
    // fully opaque at f2 and lands at end. For a = 0.28 and the default shares, f1 is 0.224, f2 is
    // 0.32 and end is 0.48.
    const float a = sq.start + s.fallOutTime;
    const float f1 = (1 - s.fadeOutShare) * a;
    const float end = a + s.fallInTime;
    const float f2 = s.fallInTime * s.fadeInShare + a;
    if (t < a) {
      // All old squares begin to sink at once, at time 0. The ones with a later slot take longer
      // over the same height.
      const float drop = s.fallOutHeight * Ease(t / a, s.fallOutKeys);
      PoseSquare(old, keptRest_, i, 0, -drop);
      // The second condition keeps the divisor below above 0.
      const bool fading = t >= f1 && a > f1;
      const float alpha = fading ? 1 - (t - f1) / (a - f1) : 1;
      if (fading) SetOpacity(old, alpha);
      if (r3d::Object* piece = b.kept.pieces[sj]) {
        PlaceFigure(piece, Offset(keptRest_.piece[sj], {0, -drop, 0}));
        if (fading) SetOpacity(piece, alpha);
      }
      if (r3d::Object* ghost = b.kept.ghosts[sj]) {
        PlaceFigure(ghost, Offset(keptRest_.ghost[sj], {0, -drop, 0}));
        if (fading) SetOpacity(ghost, alpha * b.kept.ghostOpacity);
      }
    } else if (t < end) {
      const float q = Ease((t - a) / s.fallInTime, s.fallInKeys);
      const float h = (1 - q) * s.fallInHeight;
      // With a fade-in share of 0, f2 equals a; the new square then appears at its present opacity
      // with no division by zero.
      const bool fading = t < f2 && f2 > a;
      const float alpha = fading ? (t - a) / (f2 - a) : 1;
      SetVisible(fresh, true);
      PoseSquare(fresh, newRest_, i, 0, h);
      if (fading) SetOpacity(fresh, alpha);
      SetVisible(old, false);
      newShown_[sj] = 1;
      keptShown_[sj] = 0;
      if (r3d::Object* piece = b.current.pieces[sj]) {
        PlaceFigure(piece, Offset(newRest_.piece[sj], {0, h, 0}));
        // Hidden figures are moved along but keep their opacity; the landing branch sets it for
        // all.
        if (fading && piece->visible) SetOpacity(piece, alpha);
      }
      if (r3d::Object* ghost = b.current.ghosts[sj]) {
        PlaceFigure(ghost, Offset(newRest_.ghost[sj], {0, h, 0}));
        if (fading && ghost->visible) SetOpacity(ghost, alpha * b.current.ghostOpacity);
      }
    } else {
      // Also reached directly when a long frame jumps over the whole drop, so it sets everything
      // the branch above would have set.
      sq.finished = true;
      SetVisible(fresh, true);
      PoseSquare(fresh, newRest_, i, 0, 0);
      SetOpacity(fresh, 1);
      SetVisible(old, false);
      newShown_[sj] = 1;
      keptShown_[sj] = 0;
      PlaceFigure(b.current.pieces[sj], newRest_.piece[sj]);
      SetOpacity(b.current.pieces[sj], 1);
      PlaceFigure(b.current.ghosts[sj], newRest_.ghost[sj]);
      SetOpacity(b.current.ghosts[sj], b.current.ghostOpacity);
    }
  }
  // The new shadow field fades in over the last moments.
  const float w = t - total + s.shadowFadeTime;
  if (w >= 0 && s.shadowFadeTime > 0 && b.current.shadowField != nullptr) {
    SetVisible(b.current.shadowField, true);
    SetOpacity(b.current.shadowField, w / s.shadowFadeTime);
  }
}

TransitionManager& TheTransitionManager() {
  // The GUI thread's alone (checked in the check build): the 3D board's set
  // changes and render passes ask it there.
  QV_ASSERT_GUI_THREAD();
  static TransitionManager manager;
  return manager;
}

}  // namespace qv
