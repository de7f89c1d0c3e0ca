// Keyframe controllers: what each kind drives and when, speed and the ends of
// a pass (loops, chains, speed 0, tracks of length 0), event values written
// once, the stored form read back and damaged forms refused, the conflict
// test; the particle emitter, the class registry and animation blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "render3d/controller.h"
#include "render3d/scene.h"

namespace qv::r3d {
namespace {

// Two keys with identity rotation and unit scale, so only x changes: Slide(2, 4) reads x = 2 at
// time 1. A length of 0 puts both keys at time 0.
TrackKeys Slide(float length, float distance) {
  TrackKeys k;
  k.kind = kTransformTrack;
  k.transforms = {{0, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
                  {length, {distance, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}}};
  return k;
}

TrackKeys Events(std::vector<StepKey> keys) {
  TrackKeys k;
  k.kind = kValueTrack;
  k.steps = std::move(keys);
  return k;
}

// The count is the number of positions in each key and has to match the set bits of the mask:
// {0x05} with a count of 2 names vertices 0 and 2. An empty mask names vertices without gaps from
// 0. The first key holds default positions, the second puts each named vertex at x = target.
TrackKeys VertexTrack(std::vector<std::uint8_t> mask, std::uint32_t count, float length,
                      float target) {
  TrackKeys k;
  k.kind = kVertexTrack;
  k.vertexMask = std::move(mask);
  k.vertexCount = count;
  k.vertices = {{0, std::vector<Vec3>(count)}, {length, std::vector<Vec3>(count, {target, 0, 0})}};
  return k;
}

// All points start at x = -1, which the tracks here never write, so an untouched vertex can be
// told from one moved to 0 or 3. The single material is there for opacity tracks to drive.
std::shared_ptr<Geometry> Points(int n) {
  auto g = std::make_shared<Geometry>();
  g->positions.assign(static_cast<std::size_t>(n), Vec3{-1, 0, 0});
  g->materials.push_back(std::make_shared<Material>());
  return g;
}

TEST(KeyframeController, ATransformTrackMovesItsObjectAndEndsAtTheLastKey) {
  Object arm("<Arm>");
  KeyframeController c(Slide(2, 4));
  ASSERT_TRUE(c.AssignObject(&arm));
  EXPECT_FALSE(c.AssignGeometry(nullptr));  // the wrong kind of destination
  c.Reset();
  EXPECT_TRUE(c.running);
  c.Action(1);
  EXPECT_FLOAT_EQ(arm.local.t.x, 2);
  c.speed = 2;  // twice as fast: 0.75 s of frames cover 1.5 s of keys
  // 1 + 0.75 * 2 = 2.5 lies past the last key at 2. With no follow-on the time stops at exactly 2,
  // the object takes the last key's place and running drops.
  c.Action(0.75f);
  EXPECT_FLOAT_EQ(arm.local.t.x, 4);
  EXPECT_FALSE(c.running);
  EXPECT_FLOAT_EQ(c.Time(), 2);
}

TEST(KeyframeController, SpeedZeroAndTracksOfLengthZeroNeverHangOrDivide) {
  Object arm("<Arm>");
  KeyframeController still(Slide(2, 4));
  still.AssignObject(&arm);
  still.speed = 0;
  still.Reset();
  for (int i = 0; i < 10; ++i)
    still.Action(1);
  EXPECT_TRUE(still.running);  // holds its place
  EXPECT_FLOAT_EQ(still.Time(), 0);

  for (bool loop : {false, true}) {
    // Held by a shared pointer because a loop is a controller set as its own follow-on.
    auto instant = std::make_shared<KeyframeController>(Slide(0, 4));
    instant->AssignObject(&arm);
    if (loop) instant->SetFollowOn(instant);
    instant->Reset();
    // Any step passes the end of a track of length 0. Wrapping by repeated subtraction would never
    // finish here and a remainder by 0 would give NaN, hence the check for a finite time below.
    // Without a follow-on the track simply ends.
    instant->Action(0.5f);
    EXPECT_EQ(instant->running, loop) << loop;
    EXPECT_TRUE(std::isfinite(instant->Time()));
  }
}

TEST(KeyframeController, LoopsWrapAndChainsStartTheNextTrack) {
  Object arm("<Arm>");
  auto first = std::make_shared<KeyframeController>(Slide(1, 1));
  auto second = std::make_shared<KeyframeController>(Slide(1, 8));
  first->AssignObject(&arm);
  second->AssignObject(&arm);

  first->SetFollowOn(first);
  first->Reset();
  // 2.25 on a track of length 1 passes the end twice in one step and must keep the remainder of
  // 0.25, not restart at 0.
  first->Action(2.25f);
  EXPECT_TRUE(first->running);
  EXPECT_NEAR(first->Time(), 0.25f, 1e-5);

  // The follow-on is exchanged in mid-run: the first track goes on from 0.25 and only looks at its
  // new successor when it reaches its end.
  first->SetFollowOn(second);
  // 0.25 + 1 overshoots the end by 0.25. A chained track does not inherit that rest: it starts at
  // time 0 and places the object at once, so x is 0 and not the first track's final 1.
  first->Action(1);
  EXPECT_FALSE(first->running);
  EXPECT_TRUE(second->running);
  EXPECT_FLOAT_EQ(second->Time(), 0);
  EXPECT_FLOAT_EQ(arm.local.t.x, 0);  // the second track's first key
}

TEST(KeyframeController, EventValuesAreWrittenOnceAsTheTimePassesThem) {
  std::int32_t word = 0;
  KeyframeController c(Events({{0, 7}, {0.5f, 3}, {1, 5}}));
  ASSERT_TRUE(c.AssignValue(&word));
  c.Reset();
  EXPECT_EQ(word, 7);  // the key at the start
  // Clearing the word plays the part of a reader that has consumed the event. A controller that
  // wrote its current value every frame would put the 7 back on the next step.
  word = 0;
  c.Action(0.25f);
  EXPECT_EQ(word, 0);
  // The time goes from 0.25 to 0.55, so the key at 0.5 is met although no frame lands on it.
  c.Action(0.3f);
  EXPECT_EQ(word, 3);
  word = 0;  // the reader acted
  c.Action(0.1f);
  EXPECT_EQ(word, 0);
  // The step runs far past the end, yet the key lying exactly on the end is still written before
  // the track stops.
  c.Action(5);
  EXPECT_EQ(word, 5);
  EXPECT_FALSE(c.running);
}

TEST(KeyframeController, AVertexTrackMovesOnlyTheVerticesItsMaskNames) {
  auto g = Points(6);
  // The rest copy has to be taken before the track deforms anything, as RestoreRest goes back to
  // these positions.
  g->MakeRestCopy();
  const std::uint32_t revision = g->revision;
  // Bit 0 of the first mask byte is vertex 0. The keys store only the named vertices, packed:
  // stored position 0 goes to vertex 1 and stored position 1 to vertex 3.
  KeyframeController c(VertexTrack({0b00001010}, 2, 1, 3));  // vertices 1 and 3
  ASSERT_TRUE(c.AssignGeometry(g.get()));
  c.Reset();
  c.Action(1);
  // Key positions replace the vertex position. Were they added to it, vertices 1 and 3 would show
  // 2 instead of 3.
  const float expected[6] = {-1, 3, -1, 3, -1, -1};
  for (int v = 0; v < 6; ++v)
    EXPECT_FLOAT_EQ(g->positions[static_cast<std::size_t>(v)].x, expected[v]) << v;
  EXPECT_NE(g->revision, revision);
  // A private copy deforms apart from the original, and both go back to the
  // rest shape they share.
  auto copy = g->PrivateCopy();
  copy->positions[0].x = 9;
  EXPECT_FLOAT_EQ(g->positions[0].x, -1);
  EXPECT_EQ(copy->rest, g->rest);
  g->RestoreRest();
  copy->RestoreRest();
  for (const auto& geometry : {g, copy})
    for (const Vec3& p : geometry->positions)
      EXPECT_FLOAT_EQ(p.x, -1);
  // A geometry without the vertices the mask names is not bound.
  auto small = Points(3);
  EXPECT_FALSE(c.AssignGeometry(small.get()));
}

TEST(KeyframeController, OpacityAndVisibilityTracks) {
  auto g = Points(1);
  TrackKeys fade;
  fade.kind = kOpacityTrack;
  fade.scalars = {{0, 1}, {2, 0}};
  KeyframeController opacity(fade);
  opacity.AssignGeometry(g.get());
  opacity.Reset();
  // Three quarters of the way from 1 to 0 leaves 0.25, written to the alpha component of the
  // material's colour.
  opacity.Action(1.5f);
  EXPECT_FLOAT_EQ(g->materials[0]->colour[3], 0.25f);

  Object part("<Sword>");
  TrackKeys blink;
  blink.kind = kVisibilityTrack;
  blink.steps = {{0, 1}, {1, 0}, {2, 1}};
  KeyframeController visibility(blink);
  visibility.AssignObject(&part);
  visibility.Reset();
  // The steps add up to the times 0.5, 1.1, 1.6 and 2.1. A step key holds until the next one,
  // without blending, and the last key's value stays after the end.
  const std::pair<float, bool> frames[] = {
      {0.5f, true}, {0.6f, false}, {0.5f, false}, {0.5f, true}};
  for (const auto& [step, shown] : frames) {
    visibility.Action(step);
    EXPECT_EQ(part.visible, shown) << visibility.Time();
  }
}

TEST(KeyframeController, StoredKeysReadBackAndDamagedOnesAreRefused) {
  TrackKeys fade;
  fade.kind = kOpacityTrack;
  fade.scalars = {{0, 1}, {2, 0}};
  const TrackKeys good[] = {Slide(2, 4), VertexTrack({0x05}, 2, 1, 3), VertexTrack({}, 3, 1, 2),
                            fade, Events({{0, 1}, {1, 2}})};
  for (const TrackKeys& keys : good) {
    TrackKeys back;
    std::string error;
    ASSERT_TRUE(DecodeTrackKeys(keys.kind, EncodeTrackKeys(keys), back, &error)) << error;
    EXPECT_EQ(back, keys) << keys.kind;
    KeyframeController c(keys);
    KeyframeController loaded;
    // The loading controller is built without a kind, so the data from GetData must carry the kind
    // along with the keys.
    ASSERT_TRUE(loaded.Load(c.GetData()));
    EXPECT_EQ(loaded.Keys(), keys);
  }

  const std::string slide = EncodeTrackKeys(Slide(2, 4));
  TrackKeys backwards = Slide(2, 4);
  backwards.transforms[1].time = -1;
  TrackKeys notNumber = Slide(2, 4);
  notNumber.transforms[1].position.x = NAN;
  TrackKeys wrongMask = VertexTrack({0x07}, 2, 1, 3);  // three bits, two vertices
  std::string hugeCount = slide;
  // Raises the top byte of the leading little-endian count, which then promises far more keys than
  // the bytes can hold.
  hugeCount[3] = 0x7F;
  const std::pair<std::int32_t, std::string> damaged[] = {
      {kTransformTrack, slide.substr(0, slide.size() - 1)},
      {kTransformTrack, slide + "x"},
      {kTransformTrack, hugeCount},
      {kTransformTrack, EncodeTrackKeys(backwards)},
      {kTransformTrack, EncodeTrackKeys(notNumber)},
      {kVertexTrack, EncodeTrackKeys(wrongMask)},
      {kVertexTrack, std::string(8, '\0')},  // no vertices
      {3, slide},                            // a kind no one knows
      {kValueTrack, ""},
  };
  for (const auto& [kind, bytes] : damaged) {
    // Starts out filled with other valid keys, so that a decoder writing into its output before it
    // has checked everything is noticed.
    TrackKeys out = fade;
    std::string error;
    EXPECT_FALSE(DecodeTrackKeys(kind, bytes, out, &error)) << kind << " " << bytes.size();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(out, fade);  // left as it was
  }
}

TEST(KeyframeController, ConflictsNeedTheSameDestinationAndOverlappingVertices) {
  // Sixteen vertices are enough for each mask below, up to vertex 8, to bind.
  auto g = Points(16);
  auto other = Points(16);
  Object a("<A>");
  Object b("<B>");
  const auto vertex = [](std::vector<std::uint8_t> mask, std::uint32_t n, Geometry* on) {
    auto c = std::make_shared<KeyframeController>(VertexTrack(std::move(mask), n, 1, 0));
    c->AssignGeometry(on);
    return c;
  };
  const auto move = [](Object* on) {
    auto c = std::make_shared<KeyframeController>(Slide(1, 1));
    c->AssignObject(on);
    return c;
  };
  const auto low = vertex({0x0F}, 4, g.get());
  struct Case {
    std::shared_ptr<KeyframeController> running, added;
    bool conflict;
    // No controller here is started: the conflict is judged from destinations and masks alone.
    // 0x0F names vertices 0 to 3 and 0x18 names 3 and 4, so they share vertex 3. {0x00, 0x01}
    // names vertex 8, for which the one-byte mask has no byte, and that counts as not named. An
    // empty mask meets every other mask on the same geometry.
    const char* what;
  } cases[] = {
      {low, low, true, "itself"},
      {low, vertex({0xF0}, 4, g.get()), false, "disjoint masks"},
      {low, vertex({0x18}, 2, g.get()), true, "overlapping masks"},
      {low, vertex({0x00, 0x01}, 1, g.get()), false, "beyond the other's bytes"},
      {low, vertex({}, 16, g.get()), true, "no mask"},
      {low, vertex({0x0F}, 4, other.get()), false, "another geometry"},
      {move(&a), move(&a), true, "one object"},
      {move(&a), move(&b), false, "two objects"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TracksConflict(*c.running, *c.added), c.conflict) << c.what;
}

TEST(ParticleGenerator, EmitsWhileRunningAndItsParticlesDieOutAfterStop) {
  // A fixed seed makes the run repeatable.
  RandomSeed(7);
  ParticleGenerator p;
  EXPECT_EQ(p.Message(static_cast<int>(kParticleActivityMessage), nullptr, nullptr), 0);
  p.Reset();
  for (int i = 0; i < 10; ++i)
    p.Action(0.05f);
  EXPECT_GT(p.Message(static_cast<int>(kParticleActivityMessage), nullptr, nullptr), 0);
  EXPECT_LE(p.Particles().size(), ParticleGenerator::kParticleMax);
  p.Stop();
  // Stop ends the emission only; particles already out age with further Action calls. One step
  // longer than life must expire them all.
  p.Action(p.life + 0.01f);
  EXPECT_EQ(p.Message(static_cast<int>(kParticleActivityMessage), nullptr, nullptr), 0);
  // A huge frame owes no more than the cap.
  p.Reset();
  p.rate = 1000;
  // 1000 a second for 50 seconds would owe 50000 particles.
  p.Action(50);
  EXPECT_LE(p.Particles().size(), ParticleGenerator::kParticleMax);

  ParticleGenerator loaded;
  ASSERT_TRUE(loaded.Load(p.GetData()));
  EXPECT_EQ(loaded.rate, 1000);
  EXPECT_FALSE(loaded.Load(p.GetData().substr(1)));
  std::string negativeLife = p.GetData();
  // Life is stored in bytes 4 to 7, little-endian, so byte 7 carries the sign. The length stays
  // right and only a check of the value can refuse it.
  negativeLife[7] = static_cast<char>(0xBF);  // life -> a negative float
  EXPECT_FALSE(loaded.Load(negativeLife));
  EXPECT_EQ(loaded.rate, 1000);
}

TEST(ParticleGenerator, ACopiedTreeCarriesItsOwnEmitter) {
  auto root = std::make_shared<Object>("<Figure>");
  auto spark = std::make_shared<Object>("<pSpark>");
  auto emitter = std::make_shared<ParticleGenerator>();
  emitter->rate = 7;
  spark->controllers.push_back(emitter);
  root->AddChild(spark);
  auto copy = root->CloneSubHierarchy();
  Object* copied = copy->FindByName("<pSpark>");
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->controllers.size(), 1u);
  auto* own = dynamic_cast<ParticleGenerator*>(copied->controllers[0].get());
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, emitter.get());
  EXPECT_EQ(own->rate, 7);
  // Only the copy's emitter is started, then stepped through the copied tree. Particles appearing
  // in the original would mean that the two share state.
  own->Reset();
  copy->Action(0.5f);
  EXPECT_TRUE(emitter->Particles().empty());
  EXPECT_FALSE(own->Particles().empty());
}

TEST(RuntimeClasses, TheRegistryFindsAClassByNameAndMakesInstancesIntoAList) {
  RegisterEngineClasses();
  // Registering twice must be harmless, since several callers may each ask for the classes.
  RegisterEngineClasses();
  const RuntimeClass* particles = RuntimeClass::GetRuntimeClass("ParticleGenerator");
  ASSERT_NE(particles, nullptr);
  EXPECT_EQ(RuntimeClass::GetRuntimeClass("NoSuchClass"), nullptr);
  InstanceList list;
  auto made = particles->CreateInstance(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], made);
  EXPECT_TRUE(made->IsKindOf(kParticleGeneratorClass));
  EXPECT_EQ(FindByClass(list, kParticleGeneratorClass), made.get());

  // A second class of the same name is refused; the first stays.
  InstanceClass<ParticleGenerator> impostor("ParticleGenerator", 99);
  EXPECT_FALSE(RegisterRuntimeClass(impostor));
  // Taking out the refused class must go by the object, not by its name, or the rightful holder of
  // the name would vanish.
  UnregisterRuntimeClass(impostor);
  EXPECT_EQ(RuntimeClass::GetRuntimeClass("ParticleGenerator"), particles);
}

TEST(AnimationBlock, ReadsBackAndRefusesBlocksCutShort) {
  // The word takes 4 bytes and "Walk" with its terminator 5, so the name ends at 9. An entry is an
  // 8-byte number and a terminated name: "Arm" makes 12 and ends at 21. The second number has its
  // high bits set, so a reader keeping only 32 bits fails the comparison.
  const AnimationBlock block{9, "Walk", {{1, "Arm"}, {0xFFFFFFFF00000002ull, "!Event1!"}}};
  const std::string bytes = WriteAnimationBlock(block);
  AnimationBlock back;
  ASSERT_TRUE(ParseAnimationBlock(bytes, back));
  EXPECT_EQ(back, block);
  // Every cut inside the word, a name or an entry is refused; cuts after the
  // name (9) or after the first entry (21) are whole blocks.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    AnimationBlock out = block;
    const bool whole = cut == 9 || cut == 21;
    EXPECT_EQ(ParseAnimationBlock(std::string_view(bytes).substr(0, cut), out), whole) << cut;
    // A whole block cut at 9 has no tracks and one cut at 21 has one. A refused block leaves the
    // two tracks that were in the output before.
    EXPECT_EQ(out.tracks.size(), whole ? (cut - 9) / 12 : 2u) << cut;
  }
  AnimationBlock out;
  EXPECT_FALSE(ParseAnimationBlock(std::string(kAnimationBlockMax + 1, 'a'), out));
}

}  // namespace
}  // namespace qv::r3d
