// The animation control on a small figure: a name binds once, exclusive plays
// restart, others queue behind what drives the same part, vertex tracks on
// disjoint vertices run side by side, event tracks fill their words, the
// messages, the walks, and the particle test of the redraw flag.
#include <gtest/gtest.h>

#include "anim3d/anim_object.h"
#include "anim3d/figure_anim_player.h"
#include "anim3d/mouse_hand.h"

namespace qv {
namespace {

using r3d::KeyframeController;
using r3d::TrackKeys;

TrackKeys Slide(float length) {
  TrackKeys k;
  k.kind = r3d::kTransformTrack;
  k.transforms = {{0, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
                  {length, {1, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}}};
  return k;
}

TrackKeys Bend(std::uint8_t mask, float length) {
  TrackKeys k;
  k.kind = r3d::kVertexTrack;
  k.vertexMask = {mask};
  k.vertexCount = static_cast<std::uint32_t>(std::popcount(mask));
  k.vertices = {{0, std::vector<r3d::Vec3>(k.vertexCount)},
                {length, std::vector<r3d::Vec3>(k.vertexCount, {5, 0, 0})}};
  return k;
}

TrackKeys Event(std::int32_t value, float at) {
  TrackKeys k;
  k.kind = r3d::kValueTrack;
  k.steps = {{at, value}};
  return k;
}

// A stored animation: its block and controllers, tracks by (name, keys);
// keys of kind 0 leave the controller out.
std::shared_ptr<sAnimObject> Animation(
    const std::string& name, const std::vector<std::pair<std::string, TrackKeys>>& tracks) {
  r3d::AnimationBlock block{0, name, {}};
  auto animation = std::make_shared<sAnimObject>();
  std::uint64_t id = 100;
  for (const auto& [track, keys] : tracks) {
    block.tracks.push_back({++id, track});
    if (keys.kind == 0) continue;
    auto stored = std::make_shared<KeyframeController>(keys);
    stored->id = id;
    animation->controllers.push_back(stored);
  }
  EXPECT_TRUE(animation->Load(r3d::WriteAnimationBlock(block)));
  return animation;
}

class AnimControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::make_shared<r3d::Object>("<Root>");
    auto body = std::make_shared<r3d::Object>("Knight<Body>");
    body->geometry = std::make_shared<r3d::Geometry>();
    body->geometry->positions.assign(8, r3d::Vec3{});
    body_ = body.get();
    auto arm = std::make_shared<r3d::Object>("<Arm>");
    arm_ = arm.get();
    root_->AddChild(std::move(body));
    root_->AddChild(std::move(arm));
    TrackKeys none;
    none.kind = 0;
    auto& global = r3d::GlobalInstances();
    saved_ = global;
    global.clear();
    global.push_back(Animation("Walk", {{"Arm", Slide(1)},
                                        {"Body", Bend(0x0F, 1)},
                                        {"!Event1!", Event(4, 0.5f)},
                                        {"!FX!", none},
                                        {"Tail", Slide(1)}}));
    global.push_back(Animation("Wave", {{"Body", Bend(0xF0, 1)}}));
    global.push_back(Animation("Jump", {{"Arm", Slide(2)}}));
    control_ = std::make_shared<sAnimControl>();
    control_->SetTarget(root_.get());
    root_->controllers.push_back(control_);
  }
  void TearDown() override { r3d::GlobalInstances() = saved_; }
  KeyframeController* Current(const char* name) {
    return reinterpret_cast<KeyframeController*>(
        control_->Message(kAnimMessageController, name, nullptr));
  }

  r3d::InstanceList saved_;
  std::shared_ptr<r3d::Object> root_;
  r3d::Object* body_ = nullptr;
  r3d::Object* arm_ = nullptr;
  std::shared_ptr<sAnimControl> control_;
};

TEST_F(AnimControlTest, ANameBindsOnceAndAnExclusivePlayRestartsIt) {
  ASSERT_EQ(control_->PlayNamedAnimation("Walk", kAnimExclusive, 1), 1);
  const sAnimControl::TrackSet* walk = control_->FindTrackSet("Walk");
  ASSERT_NE(walk, nullptr);
  // Arm, Body and the event; "!FX!" without a controller and "Tail" without
  // a part bind nothing, but the event set of "!FX!" exists.
  EXPECT_EQ(walk->links.size(), 3u);
  ASSERT_NE(control_->FindTrackSet("!FX!"), nullptr);
  EXPECT_EQ(control_->FindTrackSet("!FX!")->currentController, nullptr);
  EXPECT_EQ(arm_->controllers.size(), 1u);
  EXPECT_EQ(body_->geometry->controllers.size(), 1u);

  root_->Action(0.5f);
  KeyframeController* arm = walk->links[0].controller.get();
  EXPECT_FLOAT_EQ(arm->Time(), 0.5f);
  ASSERT_EQ(control_->PlayNamedAnimation("Walk", kAnimExclusive, 2), 1);
  EXPECT_EQ(arm_->controllers.size(), 1u);  // the same clones again
  EXPECT_EQ(walk->links[0].controller.get(), arm);
  EXPECT_FLOAT_EQ(arm->Time(), 0);
  EXPECT_FLOAT_EQ(arm->speed, 2);
  EXPECT_TRUE(control_->IsAnimationRunning("Walk"));
}

// The figure controllers' view of the control: every call lands on it.
TEST_F(AnimControlTest, ThePlayerInterfaceMapsOntoTheControl) {
  AnimControlPlayer player(*control_);
  EXPECT_EQ(player.CurrentTrack("Walk"), nullptr);  // nothing bound before a play
  EXPECT_EQ(player.EventValue("!Event1!"), nullptr);
  EXPECT_TRUE(player.StoredTrackNames("Nothing").empty());
  EXPECT_EQ(player.StoredTrackNames("Walk"),
            (std::vector<std::string>{"Arm", "Body", "!Event1!", "!FX!", "Tail"}));

  player.StartAnimation("Walk", kPlayExclusive | kPlayLoop, 2);
  const sAnimControl::TrackSet* walk = control_->FindTrackSet("Walk");
  ASSERT_NE(walk, nullptr);
  AnimTrack* track = player.CurrentTrack("Walk");
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(track->Running());
  EXPECT_FLOAT_EQ(track->Length(), 1);
  EXPECT_EQ(player.CurrentTrack("Walk"), track);  // the same wrapper each time
  // The loop flag made each track its own follow-on; the speed reached them.
  for (const auto& link : walk->links) {
    EXPECT_EQ(link.controller->FollowOn(), link.controller);
    EXPECT_FLOAT_EQ(link.controller->speed, 2);
  }
  // Only transform and vertex tracks are links the figure keys its flags by.
  const std::vector<AnimTrackLink> links = player.Links("Walk");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].kind, kLinkTransform);
  EXPECT_EQ(links[0].destination, arm_);
  EXPECT_EQ(links[1].kind, kLinkVertices);
  EXPECT_EQ(links[1].destination, body_->geometry.get());

  std::int32_t* event = player.EventValue("!Event1!");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(*event, 0);
  player.StepEvents(0.3f);  // at speed 2 the event's key is passed
  EXPECT_EQ(*event, 4);
  ASSERT_NE(player.EventValue("!FX!"), nullptr);  // a set without a controller

  player.StopAllAnimations();
  EXPECT_FALSE(track->Running());
  EXPECT_FALSE(control_->IsAnimationRunning("Walk"));
}

// The hand record alone: the anchor, the redraw flag and the requests.
TEST(MouseHandRecord, TheAnchorPlacesNodeZeroAndRedrawsOnlyWhenShownAndMoved) {
  MouseHand hand;
  bool redraw = false;
  r3d::Object object("<Mouse0>");
  hand.SetAnchor({1, 1, 1});  // no nodes, no redraw flag: nothing
  hand.SetRedrawFlag(&redraw);
  hand.SetAnchorDepth(2);
  EXPECT_EQ(hand.AddNode(&object, {}), 0);
  hand.Update(0.1f, {0.5f, -0.25f, 1});
  EXPECT_EQ(object.local.t, (r3d::Vec3{1, -0.5f, 2}));
  EXPECT_FALSE(redraw);  // not shown
  hand.SetShown(true);
  EXPECT_TRUE(redraw);
  redraw = false;
  hand.SetShown(true);
  EXPECT_FALSE(redraw);  // no change, no redraw
  hand.Update(0.1f, {0.5f, -0.25f, 1});
  EXPECT_FALSE(redraw);  // the same ray
  hand.Update(0.1f, {0.6f, -0.25f, 1});
  EXPECT_TRUE(redraw);
  // Without a controller the request is what shows.
  hand.Animate(kHandPick, 1, 255);
  EXPECT_EQ(hand.AnimType(), kHandPick);
  EXPECT_EQ(hand.LoneEmitter(), nullptr);
  for (int i = 1; i < MouseHand::kNodesMax; ++i)
    EXPECT_EQ(hand.AddNode(nullptr, {}), i);
  EXPECT_EQ(hand.AddNode(nullptr, {}), -1);
  hand.ClearPath();
  EXPECT_EQ(hand.NodeCount(), 0);
}

TEST(FigureAnimationControlClass, TheRegisteredClassMakesTheFigureControl) {
  RegisterFigureAnimationClass();
  RegisterFigureAnimationClass();  // twice: harmless
  const r3d::RuntimeClass* c = r3d::RuntimeClass::GetRuntimeClass("FigureAnimationControl");
  ASSERT_NE(c, nullptr);
  r3d::InstanceList list;
  auto made = std::dynamic_pointer_cast<FigureAnimationControl>(c->CreateInstance(list));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(kFigureAnimControlClassId));
  EXPECT_TRUE(made->IsKindOf(kAnimControlClassId));
  EXPECT_FALSE(made->IsKindOf(kAnimObjectClassId));
  // Unattached it plays nothing and steps without harm.
  made->Action(0.1f);
  EXPECT_EQ(made->Figure().Animation(), nullptr);
  r3d::Object holder("<Holder>");
  holder.controllers.push_back(made);
  EXPECT_EQ(FigureControlIn(holder), made.get());
}

TEST_F(AnimControlTest, ANonExclusivePlayWaitsForWhatDrivesTheSamePart) {
  control_->PlayNamedAnimation("Walk", 0, 1);
  control_->PlayNamedAnimation("Jump", 0, 1);
  EXPECT_FALSE(control_->IsAnimationRunning("Jump"));
  EXPECT_TRUE(control_->IsAnimationRunning("Walk"));
  root_->Action(0.6f);
  EXPECT_FALSE(control_->IsAnimationRunning("Jump"));
  root_->Action(0.6f);  // Walk's arm track ends: the chain reaches Jump
  EXPECT_FALSE(control_->IsAnimationRunning("Walk"));
  EXPECT_TRUE(control_->IsAnimationRunning("Jump"));

  // An exclusive play stops the conflicting track at once.
  control_->PlayNamedAnimation("Walk", kAnimExclusive, 1);
  EXPECT_FALSE(control_->IsAnimationRunning("Jump"));
  EXPECT_TRUE(control_->IsAnimationRunning("Walk"));
}

TEST_F(AnimControlTest, VertexTracksOnDisjointVerticesRunSideBySide) {
  control_->PlayNamedAnimation("Walk", 0, 1);
  control_->PlayNamedAnimation("Wave", 0, 1);
  EXPECT_TRUE(control_->IsAnimationRunning("Wave"));
  root_->Action(1);
  for (std::size_t v = 0; v < 8; ++v)
    EXPECT_FLOAT_EQ(body_->geometry->positions[v].x, 5) << v;
}

TEST_F(AnimControlTest, EventTracksWriteTheirSetsWordAndMessagesAnswer) {
  EXPECT_EQ(Current("Walk"), nullptr);  // never played: no set, none made
  EXPECT_EQ(control_->FindTrackSet("Walk"), nullptr);
  const AnimPlayArgs args{0, 1};
  EXPECT_EQ(control_->Message(kAnimMessagePlay, "Walk", &args), 1);
  EXPECT_EQ(control_->Message(kAnimMessagePlay, "NoSuchAnimation", &args), 0);
  EXPECT_EQ(control_->Message(99, "Walk", &args), 0);
  EXPECT_NE(Current("Walk"), nullptr);
  sAnimControl::TrackSet* event = control_->FindTrackSet("!Event1!");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(Current("!Event1!"), event->currentController.get());
  root_->Action(0.3f);
  EXPECT_EQ(event->value, 0);
  root_->Action(0.3f);
  EXPECT_EQ(event->value, 4);

  sAnimControl loose;
  EXPECT_EQ(loose.PlayNamedAnimation("Walk", 0, 1), 0);  // no target
}

TEST_F(AnimControlTest, StoppingEndsLoopsAfterTheirPassOrAtOnce) {
  control_->PlayNamedAnimation("Walk", kAnimLoop, 1);
  root_->Action(2.5f);
  EXPECT_TRUE(control_->IsAnimationRunning("Walk"));
  control_->PlayNamedAnimation(nullptr, 0, 0);  // ends after this pass
  EXPECT_TRUE(control_->IsAnimationRunning("Walk"));
  root_->Action(0.6f);
  EXPECT_FALSE(control_->IsAnimationRunning("Walk"));

  control_->StartAnimation("Walk", kAnimLoop | kAnimExclusive, 1);
  control_->StopAllAnimations();
  EXPECT_FALSE(control_->IsAnimationRunning("Walk"));
  // A stopped control leaves the parts where they were.
  const float x = arm_->local.t.x;
  root_->Action(0.5f);
  EXPECT_FLOAT_EQ(arm_->local.t.x, x);
}

TEST(AnimObject, ADamagedBlockIsRefusedAndTheAnimationKept) {
  sAnimObject animation;
  ASSERT_TRUE(animation.Load(r3d::WriteAnimationBlock({0, "Walk", {{1, "Arm"}}})));
  EXPECT_FALSE(animation.Load(std::string("\0\0\0\0Run", 7)));  // no NUL after the name
  EXPECT_EQ(animation.name, "Walk");
  ASSERT_EQ(animation.Tracks().size(), 1u);
  EXPECT_EQ(animation.GetData(), r3d::WriteAnimationBlock({0, "Walk", {{1, "Arm"}}}));
}

TEST(AnimObject, WalksVisitInTheirOrders) {
  // root(a(a1, a2), b): the figure order takes the last child first, the
  // name search the first.
  auto root = std::make_shared<r3d::Object>("root");
  auto a = std::make_shared<r3d::Object>("a<x>");
  a->AddChild(std::make_shared<r3d::Object>("a1<x>"));
  a->AddChild(std::make_shared<r3d::Object>("a2"));
  root->AddChild(a);
  root->AddChild(std::make_shared<r3d::Object>("b<x>"));
  std::vector<std::string> names;
  for (r3d::Object* o : FigureWalkOrder(*root))
    names.push_back(o->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"root", "b<x>", "a<x>", "a2", "a1<x>"}));
  EXPECT_EQ(FindSubObjectContaining(*root, "<x>")->Name(), "a<x>");
  EXPECT_EQ(FindSubObjectContaining(*root, "root")->Name(), "root");
  EXPECT_EQ(FindSubObjectContaining(*root, "<y>"), nullptr);
}

TEST(AnimObject, LiveParticlesUnderAnEmitterAskForARedraw) {
  r3d::RegisterEngineClasses();
  RegisterAnimationClasses();
  EXPECT_NE(r3d::RuntimeClass::GetRuntimeClass("AnimationObject"), nullptr);
  EXPECT_NE(r3d::RuntimeClass::GetRuntimeClass("AnimationControl"), nullptr);
  r3d::RandomSeed(3);
  auto env = std::make_shared<r3d::Object>("<Env>");
  auto fire = std::make_shared<r3d::Object>("<pFire>");
  auto emitter = std::make_shared<r3d::ParticleGenerator>();
  fire->controllers.push_back(emitter);
  env->AddChild(fire);

  bool redraw = false;
  MarkRedrawIfParticlesActive(env.get(), redraw);
  EXPECT_FALSE(redraw);  // nothing in flight
  emitter->Reset();
  env->Action(0.2f);
  MarkRedrawIfParticlesActive(env.get(), redraw);
  EXPECT_TRUE(redraw);
  // Emitters count only under "<p" names.
  fire->SetName("<Fire>");
  redraw = false;
  MarkRedrawIfParticlesActive(env.get(), redraw);
  EXPECT_FALSE(redraw);
  MarkRedrawIfParticlesActive(nullptr, redraw);
  EXPECT_FALSE(redraw);
}

}  // namespace
}  // namespace qv
