// The piece effects' common frame: the capability gates, the texture serial
// and its wrap, the shared off-screen cameras and programs, set-up once and
// the frame step on a fake clock, the Render/AfterRender pairing around a
// draw, which figure nodes take an effect, the private material, the ramp
// loader's refusals, and cel shading's device calls.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "render3d/effects/cel_shade.h"
#include "render3d/effects/dyn_cube_map.h"
#include "render3d/effects/effect_frame.h"
#include "render3d/render_device.h"
#include "render3d/tga_image.h"

namespace qv::r3d {
namespace {

// The baseline for the gate tests: every capability the gates ask about is granted, so a case can
// take one away and know that this alone changed the answer.
EffectCaps FullEffectCaps() {
  EffectCaps caps;
  caps.cubeMapTexEnv = caps.cubeTextures = caps.reflectionTexGen = caps.programs = true;
  caps.textureUnits = 4;
  caps.stencilBits = 8;
  return caps;
}

// Sets the engine's capabilities for one test and puts them back.
class EffectCapsScope {
 public:
  // The member initialiser copies the current capabilities before the body overwrites them; saved_
  // is a value, not a reference, or it would change along with them. Open the scope before
  // constructing a controller, since Active() is already settled when the constructor returns.
  explicit EffectCapsScope(const EffectCaps& caps) : saved_(CurrentEffectCaps()) {
    CurrentEffectCaps() = caps;
  }
  // Running in the destructor, this also restores the capabilities when a failed ASSERT returns
  // early, so one test's settings do not reach the next.
  ~EffectCapsScope() { CurrentEffectCaps() = saved_; }

 private:
  EffectCaps saved_;
};

// A controller that writes down what is asked of it.
class LoggingEffect : public RenderController {
 public:
  // active_ belongs to the base class and decides whether the frame sets up and steps this
  // controller. answer is what Render returns on a pass of its own; false imitates an effect that
  // declines to draw.
  LoggingEffect(std::vector<std::string>* log, std::string tag, bool on, bool answer = true)
      : log_(log), tag_(std::move(tag)), answer_(answer) {
    active_ = on;
  }
  // The attach test passes this same id to FindRenderController, so the two values must stay
  // equal.
  std::uint32_t ClassId() const override { return 0x5eed; }
  // The call is logged before the answer is worked out, so a refused or off-pass Render still
  // shows in the log. Without a pass the answer is false whatever answer_ holds.
  bool Render(RenderDevice&, const Camera&, bool pass) override {
    log_->push_back("render " + tag_ + (pass ? "" : " off"));
    return answer_ && pass;
  }
  void AfterRender(RenderDevice&, const Camera&, bool) override {
    log_->push_back("after " + tag_);
  }
  int setUps = 0;
  float stepped = 0;

 private:
  // SetUp and Step are private because the tests reach them only through the base class; the
  // counters therefore record what the frame decided to call.
  void SetUp() override { ++setUps; }
  void Step(float seconds) override { stepped += seconds; }
  // Not owned: the vector must outlive every controller that writes to it.
  std::vector<std::string>* log_;
  std::string tag_;
  bool answer_;
};

std::shared_ptr<Texture> PlainTexture() {
  auto t = std::make_shared<Texture>();
  t->name = "t";
  t->width = t->height = 1;
  t->rgba = {255, 255, 255, 255};
  return t;
}

// A figure node: a box with a textured material, or without texture.
std::shared_ptr<Object> FigureNode(const std::string& name, bool textured = true) {
  // The box's material list is replaced by a single material. With textured false that material
  // has no texture, which is one of the reasons for an effect to pass the node over.
  auto node = std::make_shared<Object>(name);
  node->geometry = Geometry::Box({0, 0, 0}, {1, 1, 1});
  auto material = std::make_shared<Material>();
  material->name = "m";
  if (textured) material->texture = PlainTexture();
  node->geometry->materials = {material};
  return node;
}

TEST(EffectGates, MetalGlassAndCelNeedTheirCapabilities) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, so each row can carry its
    // own change to the capabilities.
    void (*change)(EffectCaps&);
    // board and reduced are inputs to the metal and glass gate; metal and cel are the expected
    // answers. Cel takes neither input, so the rows without a board or with reduced effects still
    // expect true for it.
    bool board, reduced, metal, cel;
  };
  const Case cases[] = {
      {"everything", [](EffectCaps&) {}, true, false, true, true},
      {"one texture unit", [](EffectCaps& c) { c.textureUnits = 1; }, true, false, false, false},
      {"no reflection coordinates", [](EffectCaps& c) { c.reflectionTexGen = false; }, true, false,
       false, false},
      {"no cube textures", [](EffectCaps& c) { c.cubeTextures = false; }, true, false, false, true},
      {"no cube stage", [](EffectCaps& c) { c.cubeMapTexEnv = false; }, true, false, false, true},
      {"no board", [](EffectCaps&) {}, false, false, false, true},
      {"reduced effects", [](EffectCaps&) {}, true, true, false, true},
      {"no programs", [](EffectCaps& c) { c.programs = false; }, true, false, true, true},
  };
  for (const Case& c : cases) {
    // Rebuilt for each row, so a capability removed by one case is back for the next.
    EffectCaps caps = FullEffectCaps();
    c.change(caps);
    EXPECT_EQ(MetalGlassGateHolds(caps, c.board, c.reduced), c.metal) << c.what;
    EXPECT_EQ(CelGateHolds(caps), c.cel) << c.what;
  }
  EXPECT_FALSE(CelGateHolds(EffectCaps{})) << "nothing runs before a device started";
}

TEST(EffectTextureNames, HexNamesAndTheSerialWrapsAfterItsLast) {
  // The serial is shared by the whole program and is handed out by reference, so the test saves
  // it, sets it at will and writes it back at the end.
  const std::uint32_t saved = TextureSerial();
  TextureSerial() = 0x1a;
  // A made-up address that is not dereferenced here; it only has to appear in the name as hex
  // digits without a 0x prefix.
  const void* owner = reinterpret_cast<const void*>(std::uintptr_t{0xbeef0});
  // The name carries the serial as it was before the call, and the call then advances it: 0x1a
  // goes into this name and 0x1b into the next, even though the prefix differs.
  EXPECT_EQ(NextTextureName("env", owner), "env:beef0_1a");
  EXPECT_EQ(NextTextureName("shd", owner), "shd:beef0_1b");
  // One below the last serial. This call uses 0xfffffbff and leaves 0xFFFFFC00, which is still
  // handed out once; only after that does the count return to 0.
  TextureSerial() = 0xFFFFFBFF;
  EXPECT_EQ(NextTextureName("env", owner), "env:beef0_fffffbff");
  EXPECT_EQ(TextureSerial(), 0xFFFFFC00u);
  EXPECT_EQ(NextTextureName("env", owner), "env:beef0_fffffc00");
  EXPECT_EQ(TextureSerial(), 0u);
  TextureSerial() = 0xFFFFFFFF;  // past the last (never reached by counting)
  NextTextureName("env", owner);
  EXPECT_EQ(TextureSerial(), 0u);
  TextureSerial() = saved;
}

TEST(SharedEffectCameras, HoldersShareOneAndTheLastReleaseLetsANewOneBeMade) {
  // A slot of the test's own, so Made() counts from zero, unlike the program-wide slots used
  // further down.
  SharedEffectCamera slot;
  auto a = slot.Acquire();
  auto b = slot.Acquire();
  EXPECT_EQ(a, b);
  EXPECT_EQ(slot.Made(), 1);
  a.reset();
  EXPECT_NE(slot.Current(), nullptr) << "one holder keeps it";
  // Current() turning null here shows that the slot itself does not keep the camera alive; only
  // the holders do.
  b.reset();
  EXPECT_EQ(slot.Current(), nullptr);
  auto c = slot.Acquire();
  EXPECT_EQ(slot.Made(), 2) << "the next holder gets a new camera";
  // The kinds keep their own cameras.
  auto cube = CubeMapCamera().Acquire();
  // Both cameras are held at once, so different pointers really mean different objects. They are
  // released when the test ends, which later tests rely on when they expect the shared slot to be
  // empty.
  auto glass = GlassCubeCamera().Acquire();
  EXPECT_NE(cube, glass);
}

TEST(EffectPrograms, SharedByNameAndLeftToTheLastHolder) {
  auto one = AcquireEffectProgram("TestProgramA", "source a");
  // While a holder exists the name alone decides, and the source given second is dropped.
  auto two = AcquireEffectProgram("TestProgramA", "ignored");
  EXPECT_EQ(one, two);
  EXPECT_EQ(two->source, "source a");
  EXPECT_NE(AcquireEffectProgram("TestProgramB", "b"), one);
  one.reset();
  EXPECT_EQ(two->name, "TestProgramA") << "the other holder keeps it";
  // Taken while the program is still alive, so its end can be observed without holding it. one is
  // already released, which makes two the last holder.
  std::weak_ptr<EffectProgram> gone = two;
  two.reset();
  EXPECT_TRUE(gone.expired());
  // If the name still led to the old program, the new source would be ignored as it was above;
  // getting "again" proves a fresh one was made.
  EXPECT_EQ(AcquireEffectProgram("TestProgramA", "again")->source, "again");
}

TEST(RenderControllerFrame, SetUpOnceThenStepsOnlyWhenActive) {
  std::vector<std::string> log;
  LoggingEffect on(&log, "on", true), off(&log, "off", false);
  // A fake clock: frames of 1/60 s before and after the set-up.
  on.Action(1.0f / 60);
  EXPECT_EQ(on.stepped, 0) << "no frame before the set-up";
  // Called twice on purpose: the second call must not repeat the set-up. Other tests use Action(0)
  // in the same way to get a controller ready without any time passing.
  on.Action(0);
  on.Action(0);
  EXPECT_EQ(on.setUps, 1);
  for (int i = 0; i < 3; ++i)
    on.Action(0.25f);
  // Three frames of 0.25 s make 0.75; the 1/60 s passed in before the set-up must not be in the
  // sum.
  EXPECT_FLOAT_EQ(on.stepped, 0.75f);
  off.Action(0);
  off.Action(0.25f);
  // An inactive controller counts as set up although its SetUp was never called, so IsSetUp()
  // alone does not mean that it can draw.
  EXPECT_EQ(off.setUps, 0);
  EXPECT_EQ(off.stepped, 0);
  EXPECT_TRUE(off.IsSetUp());
}

TEST(RenderControllerFrame, AfterRenderFollowsTheDrawForEachRenderThatAnsweredTrue) {
  std::vector<std::string> log;
  Object node("n");
  // The keyframe controller sits in the same list but is no render controller, so it must be
  // skipped without disturbing the order of the others. b is the one that answers false.
  node.controllers = {std::make_shared<LoggingEffect>(&log, "a", true),
                      std::make_shared<KeyframeController>(),
                      std::make_shared<LoggingEffect>(&log, "b", true, false),
                      std::make_shared<LoggingEffect>(&log, "c", true)};
  RecordingDevice device;
  Camera camera;
  DrawWithRenderControllers(node, device, camera, true, [&] { log.push_back("draw"); });
  // The after calls run backwards, so the device state set last is undone first. b is asked to
  // render but gets no after call because it answered false.
  EXPECT_EQ(log, (std::vector<std::string>{"render a", "render b", "render c", "draw", "after c",
                                           "after a"}));
  log.clear();
  // Off the pass each controller is still asked, none answers true, and so no after call follows;
  // the draw itself happens all the same.
  DrawWithRenderControllers(node, device, camera, false, [&] { log.push_back("draw"); });
  EXPECT_EQ(log,
            (std::vector<std::string>{"render a off", "render b off", "render c off", "draw"}));
}

TEST(PieceEffectAttach, WhichSetsAndWhichNodesTakeAController) {
  struct Case {
    int effect;
    bool animated;
    int expected;
  };
  // Only 2, 3 and 4 name an effect; -1, 0, 1 and 5 give 0. An animated set loses effect 2 but
  // keeps effect 4.
  for (const Case& c : {Case{0, false, 0}, Case{1, false, 0}, Case{2, false, 2}, Case{3, false, 3},
                        Case{4, false, 4}, Case{5, false, 0}, Case{2, true, 0}, Case{4, true, 4},
                        Case{-1, false, 0}})
    EXPECT_EQ(PieceEffectOfFigures(c.effect, c.animated), c.expected) << c.effect << c.animated;

  auto figure = std::make_shared<Object>("figure");  // no geometry: none
  figure->AddChild(FigureNode("body"));
  figure->AddChild(FigureNode("R_body"));
  figure->AddChild(FigureNode("<glow"));
  figure->AddChild(FigureNode("plain", false));
  auto noFaces = FigureNode("noFaces");
  // The node keeps its textured material and its geometry object, so the empty mesh list is the
  // only thing left that can rule it out.
  noFaces->geometry->meshes.clear();
  figure->AddChild(noFaces);
  // Placed under "body", so it is found only if the walk goes on below a node that has already
  // taken an effect.
  figure->Children()[0]->AddChild(FigureNode("inner"));
  EffectBoardState board;
  std::vector<std::string> log;
  std::vector<LoggingEffect*> made;
  const std::uint8_t flags = AttachPieceEffects(*figure, 4, &board, [&](Object& node) {
    auto c = std::make_shared<LoggingEffect>(&log, node.Name(), true);
    // The raw pointer stays valid after the lambda returns because the node's controller list
    // shares ownership, and figure outlives the checks below.
    made.push_back(c.get());
    return c;
  });
  EXPECT_EQ(flags, kFigureCel);
  std::vector<std::string> names;
  for (LoggingEffect* c : made) {
    names.push_back(c->Target()->Name());
    EXPECT_EQ(c->setUps, 1) << "set up once when attached";
    EXPECT_EQ(c->Board(), &board);
  }
  // The parent comes before its child, and the untextured, faceless, "R_" and "<" nodes are
  // missing.
  EXPECT_EQ(names, (std::vector<std::string>{"body", "inner"}));
  EXPECT_NE(FindRenderController(*figure->Children()[0], 0x5eed), nullptr);
  EXPECT_EQ(FindRenderController(*figure->Children()[1], 0x5eed), nullptr);

  // Effects outside 2..4, or a factory that makes nothing, attach nothing.
  auto other = FigureNode("body");
  EXPECT_EQ(
      AttachPieceEffects(*other, 5, &board,
                         [&](Object&) { return std::make_shared<LoggingEffect>(&log, "x", true); }),
      0);
  // The effect number is valid here, yet the flags stay 0: they report what was attached, not what
  // was asked for.
  EXPECT_EQ(AttachPieceEffects(*other, 2, &board, [](Object&) { return nullptr; }), 0);
  EXPECT_TRUE(other->controllers.empty());
}

TEST(PieceEffectAttach, TheEffectsMaterialIsPrivateToItsFigure) {
  auto first = FigureNode("body");
  auto second = first->CloneSubHierarchy();  // shares geometry and materials
  auto material = PrepareEffectMaterial(*first);
  ASSERT_NE(material, nullptr);
  material->colour[0] = 0.25f;
  EXPECT_EQ(first->geometry->materials[0]->colour[0], 1.0f) << "the shared material is unchanged";
  // Handing out the same material again matters, because a second copy would lose changes already
  // made to the first, such as the 0.25 above.
  EXPECT_EQ(PrepareEffectMaterial(*first), material) << "prepared once";
  // The clone makes its copy from the shared material, which still holds 1.0; had it received the
  // first figure's copy, this would read 0.25.
  EXPECT_EQ(PrepareEffectMaterial(*second)->colour[0], 1.0f);
  Object bare("bare");
  EXPECT_EQ(PrepareEffectMaterial(bare), nullptr);
}

TEST(EffectRamps, LoadedFromTheSetsFolderSharedByNameAndRefusedOutsideIt) {
  // The process id in the folder name keeps test runs at the same time from writing into each
  // other's files.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("qv_effect_ramps_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "DAT/ENV/Cel");
  {
    // The inner block closes both streams before anything is loaded; otherwise the bytes might
    // still be in the stream's buffer and the ramp would read as cut short.
    std::ofstream out(root / "DAT/ENV/Cel/shd.tga", std::ios::binary);
    out << WriteTga(MakeTgaImage(4, 2, 0x808080FF));
    std::ofstream bad(root / "DAT/ENV/Cel/bad.tga", std::ios::binary);
    bad << "not a picture";
  }
  TextureManager textures;
  const std::string data = root.string();
  auto ramp = LoadEnvironmentTexture(textures, data, "Cel", "shd.tga");
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ramp->width, 4);
  // The same pointer comes back, so figures of one set share a single texture instead of reading
  // the file again for each.
  EXPECT_EQ(LoadEnvironmentTexture(textures, data, "Cel", "shd.tga"), ramp);
  EXPECT_EQ(LoadEnvironmentTexture(textures, data, "Cel", "missing.tga"), nullptr);
  EXPECT_EQ(LoadEnvironmentTexture(textures, data, "Cel", "bad.tga"), nullptr);
  // "Cel/../Cel" and "../Cel/shd.tga" both lead to the file that exists, so a null result there
  // shows that the name is refused rather than the file not found.
  for (const auto& [set, file] :
       std::vector<std::pair<std::string, std::string>>{{"", "shd.tga"},
                                                        {"Cel", ""},
                                                        {"..", "shd.tga"},
                                                        {"Cel/../Cel", "shd.tga"},
                                                        {"Cel", "../Cel/shd.tga"},
                                                        {"Cel", "sub\\shd.tga"}})
    EXPECT_EQ(LoadEnvironmentTexture(textures, data, set, file), nullptr) << set << " " << file;
  std::filesystem::remove_all(root);
}

TEST(CelShading, SetsTheDeviceUpAroundItsDrawOnlyWhenItCanRun) {
  RecordingDevice device;
  Camera camera;
  auto ramp = PlainTexture();
  {
    EffectCapsScope caps(FullEffectCaps());
    auto node = FigureNode("body");
    auto cel = std::make_shared<CelShade>(ramp);
    ASSERT_TRUE(cel->Active());
    EXPECT_FALSE(cel->Render(device, camera, true)) << "nothing before the set-up";
    // Cel shading gets no board and still runs, unlike metal, which goes inactive without one.
    cel->Assign(node.get(), nullptr);
    // DrawWithRenderControllers walks the node's own list, so assigning the controller to the node
    // is not enough to have it called.
    node->controllers.push_back(cel);
    cel->Action(0);
    DrawWithRenderControllers(*node, device, camera, true, [&] { device.DrawObject(*node); });
    DrawWithRenderControllers(*node, device, camera, false, [&] { device.DrawObject(*node); });
    // The first draw is wrapped by the two shading calls. The second, off the pass, adds only the
    // object, so the device is left with plain shading.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"shading cel", "object body", "shading plain",
                                                      "object body"}));
    EXPECT_FALSE(node->ownMaterials.empty()) << "its material made its own";

    device.calls.clear();
    auto noRamp = std::make_shared<CelShade>(nullptr);
    noRamp->Assign(node.get(), nullptr);
    // The controller is set up like the working one, so the missing ramp is the only reason left
    // for Render to refuse.
    noRamp->Action(0);
    EXPECT_FALSE(noRamp->Render(device, camera, true)) << "a set without a ramp draws plainly";
    EXPECT_TRUE(device.calls.empty());
  }
  EffectCaps one = FullEffectCaps();
  one.textureUnits = 1;
  EffectCapsScope caps(one);
  auto cel = std::make_shared<CelShade>(ramp);
  EXPECT_FALSE(cel->Active());
  EXPECT_EQ(cel->Ramp(), nullptr) << "a controller that cannot run holds nothing";
  auto node = FigureNode("body");
  cel->Assign(node.get(), nullptr);
  cel->Action(0);
  EXPECT_FALSE(cel->Render(device, camera, true));
  EXPECT_TRUE(device.calls.empty());
  // An inactive controller skips its set-up, so the node is not given a private material that
  // nothing would use.
  EXPECT_TRUE(node->ownMaterials.empty());
}

// Where a direction lands on its cube face as OpenGL looks it up: the face
// and the face's (s, t), t counted from the picture's bottom row.
struct CubeLookup {
  // Faces count 0 to 5 as +x, -x, +y, -y, +z, -z, the order of OpenGL's cube map targets.
  int face;
  float s, t;
};
// The longest axis picks the face, and the other two are divided by it. For (1, 0.5, 0.2) x wins:
// face 0, sc -0.2, tc -0.5, ma 1, so s is 0.4 and t is 0.25. Ties go to x, then y. The zero vector
// would divide by zero and must not be passed.
CubeLookup LookUpCube(const Vec3& d) {
  const float ax = std::abs(d.x), ay = std::abs(d.y), az = std::abs(d.z);
  float sc, tc, ma;
  int face;
  if (ax >= ay && ax >= az) {
    face = d.x > 0 ? 0 : 1;
    sc = d.x > 0 ? -d.z : d.z;
    tc = -d.y;
    ma = ax;
  } else if (ay >= az) {
    face = d.y > 0 ? 2 : 3;
    sc = d.x;
    tc = d.y > 0 ? d.z : -d.z;
    ma = ay;
  } else {
    face = d.z > 0 ? 4 : 5;
    sc = d.z > 0 ? d.x : -d.x;
    tc = -d.y;
    ma = az;
  }
  return {face, (sc / ma + 1) / 2, (tc / ma + 1) / 2};
}

TEST(MetalCubeFaces, EachFaceCameraDrawsWhereTheCubeIsLookedUp) {
  const Vec3 centre{3, 1, -2};
  const Vec3 directions[] = {{1, 0.5f, 0.2f},   {-1, -0.3f, 0.6f}, {0.4f, 1, -0.7f},
                             {-0.2f, -1, 0.3f}, {0.5f, 0.1f, 1},   {-0.6f, 0.4f, -1},
                             {1, 0, 0},         {0, 0, -1}};
  for (const Vec3& d : directions) {
    const CubeLookup want = LookUpCube(d);
    const Camera camera = CubeFaceCamera(want.face, centre, 40);
    // A point out along the direction from the cube's centre. The directions are not unit length,
    // which does no harm: both the lookup and the projection depend only on the ratios.
    const Vec3 point{centre.x + 4 * d.x, centre.y + 4 * d.y, centre.z + 4 * d.z};
    const auto p = camera.Project(point);
    ASSERT_TRUE(p.has_value()) << want.face;
    EXPECT_NEAR(p->x, want.s * kCubeFaceSide, 0.01f) << "face " << want.face;
    // The picture's y runs down from the top while t counts up from the bottom, hence 1 - t: a t
    // of 0.25 lands three quarters of the way down.
    EXPECT_NEAR(p->y, (1 - want.t) * kCubeFaceSide, 0.01f) << "face " << want.face;
    // The small sphere must be in exactly one face, by the cube test and by the camera's own view
    // alike. This works because each direction lies well inside its face; near an edge the sphere
    // would touch two.
    for (int face = 0; face < 6; ++face) {
      EXPECT_EQ(SphereInCubeFace(face, centre, point, 0.01f), face == want.face) << face;
      EXPECT_EQ(SphereInFaceCamera(CubeFaceCamera(face, centre, 40), point, 0.01f),
                face == want.face)
          << face;
    }
  }
}

TEST(MetalCubeFaces, OnlyFacesSomethingMovesThroughAreDrawnAndEachOnceMoreAfter) {
  EffectCapsScope caps(FullEffectCaps());
  EffectBoardState board;
  auto metalNode = FigureNode("metal");  // a unit box at the origin
  // The matrix must be brought up to date after the node is placed, before the controller takes
  // positions from it.
  metalNode->UpdateMatrix();
  auto metal = std::make_shared<DynCubeMap>(300, true);
  ASSERT_TRUE(metal->Active());
  metal->Assign(metalNode.get(), &board);
  metal->Action(0);
  ASSERT_NE(metal->CubeTexture(), nullptr);
  EXPECT_TRUE(metal->CubeTexture()->cube);
  // Six square faces of 64 by 64 pixels, four bytes each, in one buffer.
  EXPECT_EQ(metal->CubeTexture()->rgba.size(), 6u * 64 * 64 * 4);
  EXPECT_EQ(metal->CubeTexture()->rgba.front(), 255) << "white until drawn";
  EXPECT_EQ(metal->CubeTexture()->name.rfind("env:", 0), 0u);

  auto other = FigureNode("other");
  other->local.t = {6, 0, 0};  // beyond +x
  other->UpdateMatrix();
  struct Frame {
    const char* what;
    std::vector<const Object*> moved;
    // One bit per face, numbered as in CubeLookup: 0x01 is +x alone and 0x3F is all six.
    std::uint8_t faces;
  };
  // The rows form one continuous run, so their order matters: each expected mask depends on the
  // frame before it. A face is due while something moves in it and for one frame after, so that
  // the picture shows the final resting place.
  const Frame frames[] = {
      {"placed: every face", {}, 0x3F},
      {"and each once more", {}, 0x3F},
      {"nothing moves", {}, 0},
      {"the other moves beyond +x", {other.get()}, 0x01},
      {"it moves on there", {other.get()}, 0x01},
      {"it stopped: once more", {}, 0x01},
      {"idle", {}, 0},
      {"the figure itself moves", {metalNode.get()}, 0x3F},
      {"once more after", {}, 0x3F},
      {"idle again", {}, 0},
  };
  for (const Frame& f : frames) {
    // The controller was given the board's address, so this change reaches it at the next Action
    // without assigning it again.
    board.movedPieces = f.moved;
    metal->Action(1.0f / 60);  // a fake clock
    EXPECT_EQ(metal->PendingFaces(), f.faces) << f.what;
    // Reports the pending faces as drawn and empties the mask, so the next row sees only what its
    // own frame adds.
    metal->FacesDrawn();
  }
  // Undrawn faces wait for the drawing.
  board.movedPieces = {other.get()};
  metal->Action(1.0f / 60);
  board.movedPieces.clear();
  metal->Action(1.0f / 60);
  EXPECT_EQ(metal->PendingFaces(), 0x01);
}

TEST(MetalCubeFaces, ReducedEffectsOrNoBoardLeaveThePlainMaterial) {
  EffectCapsScope caps(FullEffectCaps());
  RecordingDevice device;
  Camera camera;
  EffectBoardState reduced;
  reduced.reducedEffects = true;
  // The constructor is told that there is a board, so the controller starts out able to run, and
  // only the board it is assigned can turn it off. The casts give both list entries one type,
  // which the loop's braced list needs.
  for (const EffectBoardState* board : {static_cast<const EffectBoardState*>(nullptr),
                                        static_cast<const EffectBoardState*>(&reduced)}) {
    auto node = FigureNode("metal");
    auto metal = std::make_shared<DynCubeMap>(128, true);
    metal->Assign(node.get(), board);
    metal->Action(0);
    EXPECT_FALSE(metal->Active());
    EXPECT_EQ(metal->CubeTexture(), nullptr);
    // Going inactive also gives up the shared camera; a plain figure holding it would keep it
    // alive for nothing.
    EXPECT_EQ(metal->SharedCamera(), nullptr);
    EXPECT_FALSE(metal->Render(device, camera, true));
    EXPECT_TRUE(node->ownMaterials.empty());
  }
  EXPECT_FALSE(DynCubeMap(128, false).Active());
  EXPECT_TRUE(device.calls.empty());
  // Two metal figures share one camera; the last one gone lets it go.
  ASSERT_EQ(CubeMapCamera().Current(), nullptr);
  // The count covers the whole program and earlier tests have raised it, so only the difference is
  // checked.
  const int made = CubeMapCamera().Made();
  {
    // Constructing the figures is enough to acquire the camera; neither is assigned or set up.
    // They go at the end of the block, which is why the slot is checked after it.
    DynCubeMap a(1, true), b(2, true);
    EXPECT_EQ(a.SharedCamera(), b.SharedCamera());
    EXPECT_NE(a.SharedCamera(), nullptr);
    EXPECT_EQ(CubeMapCamera().Made(), made + 1);
  }
  EXPECT_EQ(CubeMapCamera().Current(), nullptr);
}

}  // namespace
}  // namespace qv::r3d
