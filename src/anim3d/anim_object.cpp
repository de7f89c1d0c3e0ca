/*
 * Plays named keyframe animations on the parts of a target object. An animation object keeps the
 * tracks parsed from its bytes; the first play of a name finds that object among the global
 * instances, clones its stored controllers and hangs each clone on what it drives. The clones stay
 * in a track set under that name, so later plays reuse them without binding again. Starting,
 * queueing and stopping all pass through PlayNamedAnimation, while Action steps only the clones
 * that drive event values. The free functions at the end search and walk the object tree.
 */
#include "anim3d/anim_object.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace qv {

namespace {

// The static inside the function is built on the first call, so registration doesn't depend on the
// order in which globals are set up.
const r3d::InstanceClass<sAnimObject>& AnimObjectClass() {
  static const r3d::InstanceClass<sAnimObject> descriptor("AnimationObject", kAnimObjectClassId);
  return descriptor;
}
const r3d::InstanceClass<sAnimControl>& AnimControlClass() {
  static const r3d::InstanceClass<sAnimControl> descriptor("AnimationControl", kAnimControlClassId);
  return descriptor;
}

// The size test keeps a lone "!" from counting as both the opening and the closing mark.
bool IsEventTrack(std::string_view name) {
  return name.size() >= 2 && name.front() == '!' && name.back() == '!';
}

// Whether a list holds a running keyframe controller that the added one
// conflicts with; the first such, or null.
r3d::KeyframeController* RunningConflict(const std::vector<std::shared_ptr<r3d::Controller>>& list,
                                         const r3d::KeyframeController& added) {
  for (const auto& c : list) {
    auto* k = dynamic_cast<r3d::KeyframeController*>(c.get());
    // The added controller sits in the same list and can itself be the one returned while it runs,
    // so the caller has to compare the two.
    if (k != nullptr && k->running && r3d::TracksConflict(*k, added)) return k;
  }
  return nullptr;
}

// Appends added at the end of first's follow-on chain; the walk stops at a
// controller it met before (a loop) and then leaves the chain as it is.
void AppendToChain(r3d::KeyframeController& first,
                   const std::shared_ptr<r3d::KeyframeController>& added) {
  // With A followed by B, adding C links B to C. Adding B again changes nothing, as B is already
  // the end. If A follows itself, the second insert of A fails and C is not queued.
  std::set<const r3d::KeyframeController*> visited;
  r3d::KeyframeController* at = &first;
  while (visited.insert(at).second) {
    const std::shared_ptr<r3d::KeyframeController> next = at->FollowOn();
    if (next == nullptr) {
      if (at != added.get()) at->SetFollowOn(added);
      return;
    }
    at = next.get();
  }
}

}  // namespace

bool sAnimObject::Load(std::string_view bytes) {
  // Parsing goes into a local block, so bytes that don't parse leave data_, name and tracks_ as
  // they were.
  r3d::AnimationBlock block;
  if (!r3d::ParseAnimationBlock(bytes, block)) return false;
  data_.assign(bytes.begin(), bytes.end());
  name = std::move(block.name);
  tracks_ = std::move(block.tracks);
  return true;
}

sAnimControl::sAnimControl() {
  // The frame steps the control from the start.
  running = true;
}

// The clones stay in the lists of what they drove: those objects may go
// before the control, and a clone left behind only holds its last pose.
sAnimControl::~sAnimControl() = default;

std::intptr_t sAnimControl::Message(int code, const void* pointer, const void* argument) {
  if (code == kAnimMessagePlay) {
    const AnimPlayArgs args =
        argument != nullptr ? *static_cast<const AnimPlayArgs*>(argument) : AnimPlayArgs{};
    return PlayNamedAnimation(static_cast<const char*>(pointer),
                              static_cast<std::uint32_t>(args.flags), args.speed);
  }
  if (code == kAnimMessageController) {
    if (pointer == nullptr) return 0;
    const TrackSet* set = FindTrackSet(static_cast<const char*>(pointer));
    // The set keeps ownership of the controller; the caller gets a bare address, or 0 when the
    // name has no set or the set has no current controller.
    return set == nullptr ? 0 : reinterpret_cast<std::intptr_t>(set->currentController.get());
  }
  return 0;
}

sAnimControl::TrackSet* sAnimControl::FindTrackSet(std::string_view name) const {
  for (const auto& set : trackSets_)
    if (set->name == name) return set.get();
  return nullptr;
}

sAnimControl::TrackSet& sAnimControl::MakeTrackSet(std::string_view name) {
  if (TrackSet* set = FindTrackSet(name)) return *set;
  auto set = std::make_unique<TrackSet>();
  set->name = std::string(name);
  // Each set is allocated on its own, so references to it and the address of its value survive
  // growth of the vector. Bind needs both: it holds one set while it makes others, and event
  // clones write into a set's value.
  trackSets_.push_back(std::move(set));
  return *trackSets_.back();
}

// Tracks that can't be bound are skipped one by one and the rest still bind, so the result is true
// even if no link was made.
bool sAnimControl::Bind(TrackSet& set, const sAnimObject& animation) {
  for (const r3d::AnimationTrackEntry& entry : animation.Tracks()) {
    auto* stored =
        dynamic_cast<r3d::KeyframeController*>(r3d::FindById(animation.controllers, entry.id));
    if (IsEventTrack(entry.name)) {
      // The event set exists even when its controller is missing.
      TrackSet& event = MakeTrackSet(entry.name);
      if (stored == nullptr) continue;
      auto clone = std::static_pointer_cast<r3d::KeyframeController>(stored->Clone());
      if (!clone->AssignValue(&event.value)) continue;
      // The link goes into the animation's set, not the event's, so playing the animation starts
      // its event tracks too. The event's set only holds the value and the controller that drives
      // it.
      set.links.push_back({clone, this, &eventControllers_});
      eventControllers_.push_back(clone);
      clone->Stop();
      event.currentController = clone;
      continue;
    }
    if (entry.name.size() > kAnimTrackNameMax || stored == nullptr) continue;
    // The angle brackets make the whole tag match: a track "arm" finds a part named "<arm>" but
    // not "<forearm>".
    r3d::Object* part = FindSubObjectContaining(*target_, "<" + entry.name + ">");
    if (part == nullptr) continue;
    auto clone = std::static_pointer_cast<r3d::KeyframeController>(stored->Clone());
    TrackSet::Link link{clone, nullptr, nullptr};
    switch (clone->Kind()) {
      case r3d::kTransformTrack:
      case r3d::kVisibilityTrack:
        if (!clone->AssignObject(part)) continue;
        link.destination = part;
        link.list = &part->controllers;
        break;
      case r3d::kVertexTrack:
      case r3d::kOpacityTrack:
        if (part->geometry == nullptr || !clone->AssignGeometry(part->geometry.get())) continue;
        link.destination = part->geometry.get();
        link.list = &part->geometry->controllers;
        break;
      default:
        continue;
    }
    link.list->push_back(clone);
    clone->Stop();
    set.links.push_back(link);
    // The last clone bound to a part wins, and IsAnimationRunning asks this one alone. Event
    // clones don't set it for the animation.
    set.currentController = clone;
  }
  return true;
}

int sAnimControl::PlayNamedAnimation(const char* name, std::uint32_t flags, float speed) {
  if (target_ == nullptr) return 0;
  if (name == nullptr) {
    for (const auto& set : trackSets_) {
      // The first link speaks for its whole set: if it isn't running, the set is passed over.
      if (set->links.empty() || !set->links.front().controller->running) continue;
      for (const TrackSet::Link& link : set->links) {
        // Exclusive stops the controllers at once; otherwise only their follow-on is cut, which
        // also ends a loop, since a loop is a controller that follows itself.
        if ((flags & kAnimExclusive) != 0)
          link.controller->Stop();
        else
          link.controller->SetFollowOn(nullptr);
      }
    }
    return 1;
  }
  TrackSet* set = FindTrackSet(name);
  if (set == nullptr) {
    const sAnimObject* animation = FindAnimation(name);
    if (animation == nullptr) return 0;
    set = &MakeTrackSet(name);
    Bind(*set, *animation);
  }
  for (const TrackSet::Link& link : set->links) {
    if (link.destination == nullptr || link.list == nullptr) continue;
    const std::shared_ptr<r3d::KeyframeController>& c = link.controller;
    // Set before the choice below, so a track that is queued or already running takes the new
    // speed as well.
    c->speed = speed;
    if ((flags & kAnimExclusive) != 0) {
      // Only running controllers in conflict with this one are stopped; others in the same list
      // play on.
      for (const auto& other : *link.list) {
        auto* k = dynamic_cast<r3d::KeyframeController*>(other.get());
        if (k != nullptr && k != c.get() && k->running && r3d::TracksConflict(*k, *c)) k->Stop();
      }
      c->Reset();
    } else if (r3d::KeyframeController* busy = RunningConflict(*link.list, *c)) {
      // It starts when the chain of what holds its destination reaches it
      // (a play of a track still running leaves it running).
      if (busy != c.get()) AppendToChain(*busy, c);
    } else {
      c->Reset();
    }
    // Done after any queueing, so it settles what comes after this controller and not what comes
    // before it. Without either flag, anything queued behind it is dropped.
    if ((flags & kAnimLoop) != 0)
      c->SetFollowOn(c);
    else if ((flags & kAnimKeepFollowOn) == 0)
      c->SetFollowOn(nullptr);
  }
  return 1;
}

int sAnimControl::StartAnimation(const char* name, std::uint32_t flags, float speed) {
  // Stops what runs in every set, not just the conflicting tracks that an exclusive play would
  // stop by itself.
  if ((flags & kAnimExclusive) != 0) PlayNamedAnimation(nullptr, flags, speed);
  return PlayNamedAnimation(name, flags, speed);
}

void sAnimControl::StopAllAnimations() {
  PlayNamedAnimation(nullptr, kAnimExclusive, 0);
}

bool sAnimControl::IsAnimationRunning(std::string_view name) const {
  const TrackSet* set = FindTrackSet(name);
  return set != nullptr && set->currentController != nullptr && set->currentController->running;
}

void sAnimControl::Action(float seconds) {
  r3d::StepControllers(eventControllers_, seconds);
}

const sAnimObject* FindAnimation(std::string_view name) {
  for (const auto& instance : r3d::GlobalInstances())
    if (instance != nullptr && instance->IsKindOf(kAnimObjectClassId) && instance->name == name)
      return static_cast<const sAnimObject*>(instance.get());
  return nullptr;
}

// Parents come before their children, and later siblings before earlier ones: a root with children
// A and B, where A has a child A1, gives root, B, A, A1.
std::vector<r3d::Object*> FigureWalkOrder(r3d::Object& root) {
  std::vector<r3d::Object*> order;
  std::vector<r3d::Object*> stack{&root};
  while (!stack.empty()) {
    r3d::Object* o = stack.back();
    stack.pop_back();
    order.push_back(o);
    // Pushed first to last, so the last child comes off first.
    for (const auto& child : o->Children())
      stack.push_back(child.get());
  }
  return order;
}

r3d::Object* FindSubObjectContaining(r3d::Object& root, std::string_view text) {
  r3d::Object* found = nullptr;
  r3d::WalkScene(root, [&](r3d::Object& o) {
    // The null test keeps the first match even if the walk calls this again after one was found.
    if (found == nullptr && o.Name().find(text) != std::string::npos) found = &o;
    return found == nullptr;
  });
  return found;
}

// Only ever raises the flag, so one flag can be passed over several objects in turn; once it is
// set, the walk is skipped.
void MarkRedrawIfParticlesActive(const r3d::Object* object, bool& redrawPending) {
  if (redrawPending || object == nullptr) return;
  const r3d::RuntimeClass* particles = r3d::RuntimeClass::GetRuntimeClass("ParticleGenerator");
  if (particles == nullptr) return;
  r3d::WalkScene(const_cast<r3d::Object&>(*object), [&](r3d::Object& o) {
    if (redrawPending) return false;
    if (!o.Name().starts_with("<p")) return true;
    for (const auto& c : o.controllers)
      if (c != nullptr && c->IsKindOf(particles->ClassId()) &&
          c->Message(static_cast<int>(r3d::kParticleActivityMessage), nullptr, nullptr) != 0) {
        redrawPending = true;
        return false;
      }
    return true;
  });
}

void RegisterAnimationClasses() {
  r3d::RegisterRuntimeClass(AnimObjectClass());
  r3d::RegisterRuntimeClass(AnimControlClass());
}

}  // namespace qv
