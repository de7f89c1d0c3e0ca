/*
 * Places the hand object at the pointer and passes gestures to the controller attached to it.
 * MouseHand finds that controller through node 0, so the hand object must be the first node added.
 * Changes to what is seen raise the caller's redraw flag.
 */
#include "anim3d/mouse_hand.h"

namespace qv {

void MouseAnimationControl::Attach(r3d::Object* hand, MouseAnimScript* script, AnimBoard* board) {
  SetTarget(hand);
  hand_.Attach(hand, script, board, &player_);
}

MouseAnimationControl* MouseControlIn(const r3d::Object& object) {
  for (const auto& c : object.controllers)
    if (c != nullptr && c->ClassId() == kMouseAnimControlClassId)
      if (auto* control = dynamic_cast<MouseAnimationControl*>(c.get())) return control;
  return nullptr;
}

void RegisterMouseAnimationClass() {
  static const r3d::InstanceClass<MouseAnimationControl> handControl("MouseAnimationControl",
                                                                     kMouseAnimControlClassId);
  r3d::RegisterRuntimeClass(handControl);
}

int MouseHand::AddNode(r3d::Object* object, const r3d::Vec3& position) {
  if (nodeCount_ >= kNodesMax) return -1;
  nodes_[static_cast<std::size_t>(nodeCount_)] = {object, position};
  return nodeCount_++;
}

void MouseHand::SetAnchor(const r3d::Vec3& ray) {
  if (nodeCount_ == 0) return;
  // A hidden hand still follows the pointer but asks for no redraw.
  if (!(ray == anchor_) && shown_ && redraw_ != nullptr) *redraw_ = true;
  anchor_ = ray;
  Node& node = nodes_[0];
  // The ray has z = 1, so depth 50 turns (0.2, -0.1, 1) into (10, -5, 50).
  node.position = {ray.x * anchorDepth_, ray.y * anchorDepth_, ray.z * anchorDepth_};
  if (node.object != nullptr) {
    node.object->local.t = node.position;
    node.object->UpdateMatrix();
  }
}

void MouseHand::Update(float seconds, const r3d::Vec3& ray) {
  if (redraw_ == nullptr) return;
  SetAnchor(ray);
  // Hidden or not, the objects are stepped, so animations and the emitter that LoneEmitter returns
  // keep running.
  for (int i = 0; i < nodeCount_; ++i)
    if (r3d::Object* o = nodes_[static_cast<std::size_t>(i)].object) o->Action(seconds);
}

MouseAnimationControl* MouseHand::Control() const {
  if (nodeCount_ == 0 || nodes_[0].object == nullptr) return nullptr;
  return MouseControlIn(*nodes_[0].object);
}

void MouseHand::Animate(int type, int /*count*/, int /*square*/) {
  if (redraw_ == nullptr) return;
  animType_ = type;
  if (MouseAnimationControl* c = Control()) {
    c->Hand().PlayAnimation(type);
    // Read back because the controller may ignore the request or play another type, as when
    // repeated clicks become a taunt.
    animType_ = c->Hand().Type();
  }
}

void MouseHand::SetShown(bool on) {
  if (on != shown_ && redraw_ != nullptr) *redraw_ = true;
  shown_ = on;
}

void MouseHand::Wake() {
  if (MouseAnimationControl* c = Control()) c->Hand().Wake();
}

r3d::Object* MouseHand::LoneEmitter() const {
  if (shown_ || nodeCount_ == 0 || nodes_[0].object == nullptr) return nullptr;
  if (Control() == nullptr) return nullptr;
  return nodes_[0].object->FindByName(kHandEmitterName);
}

}  // namespace qv
