// The piece effects' common frame: the capability gates, the texture serial
// and its wrap, the shared off-screen cameras and programs, set-up once and
// the frame step on a fake clock, the Render/AfterRender pairing around a
// draw, which figure nodes take an effect, the private material, the ramp
// loader's refusals, and cel shading's device calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "render3d/effects/cel_shade.h"
#include "render3d/effects/effect_frame.h"
#include "render3d/render_device.h"
#include "render3d/tga_image.h"

namespace qv::r3d {
namespace {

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
  explicit EffectCapsScope(const EffectCaps& caps) : saved_(CurrentEffectCaps()) {
    CurrentEffectCaps() = caps;
  }
  ~EffectCapsScope() { CurrentEffectCaps() = saved_; }

 private:
  EffectCaps saved_;
};

// A controller that writes down what is asked of it.
class LoggingEffect : public RenderController {
 public:
  LoggingEffect(std::vector<std::string>* log, std::string tag, bool on, bool answer = true)
      : log_(log), tag_(std::move(tag)), answer_(answer) {
    active_ = on;
  }
  std::uint32_t ClassId() const override { return 0x5eed; }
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
  void SetUp() override { ++setUps; }
  void Step(float seconds) override { stepped += seconds; }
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
    void (*change)(EffectCaps&);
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
    EffectCaps caps = FullEffectCaps();
    c.change(caps);
    EXPECT_EQ(MetalGlassGateHolds(caps, c.board, c.reduced), c.metal) << c.what;
    EXPECT_EQ(CelGateHolds(caps), c.cel) << c.what;
  }
  EXPECT_FALSE(CelGateHolds(EffectCaps{})) << "nothing runs before a device started";
}

TEST(EffectTextureNames, HexNamesAndTheSerialWrapsAfterItsLast) {
  const std::uint32_t saved = TextureSerial();
  TextureSerial() = 0x1a;
  const void* owner = reinterpret_cast<const void*>(std::uintptr_t{0xbeef0});
  EXPECT_EQ(NextTextureName("env", owner), "env:beef0_1a");
  EXPECT_EQ(NextTextureName("shd", owner), "shd:beef0_1b");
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
  SharedEffectCamera slot;
  auto a = slot.Acquire();
  auto b = slot.Acquire();
  EXPECT_EQ(a, b);
  EXPECT_EQ(slot.Made(), 1);
  a.reset();
  EXPECT_NE(slot.Current(), nullptr) << "one holder keeps it";
  b.reset();
  EXPECT_EQ(slot.Current(), nullptr);
  auto c = slot.Acquire();
  EXPECT_EQ(slot.Made(), 2) << "the next holder gets a new camera";
  // The kinds keep their own cameras.
  auto cube = CubeMapCamera().Acquire();
  auto glass = GlassCubeCamera().Acquire();
  EXPECT_NE(cube, glass);
}

TEST(EffectPrograms, SharedByNameAndLeftToTheLastHolder) {
  auto one = AcquireEffectProgram("TestProgramA", "source a");
  auto two = AcquireEffectProgram("TestProgramA", "ignored");
  EXPECT_EQ(one, two);
  EXPECT_EQ(two->source, "source a");
  EXPECT_NE(AcquireEffectProgram("TestProgramB", "b"), one);
  one.reset();
  EXPECT_EQ(two->name, "TestProgramA") << "the other holder keeps it";
  std::weak_ptr<EffectProgram> gone = two;
  two.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(AcquireEffectProgram("TestProgramA", "again")->source, "again");
}

TEST(RenderControllerFrame, SetUpOnceThenStepsOnlyWhenActive) {
  std::vector<std::string> log;
  LoggingEffect on(&log, "on", true), off(&log, "off", false);
  // A fake clock: frames of 1/60 s before and after the set-up.
  on.Action(1.0f / 60);
  EXPECT_EQ(on.stepped, 0) << "no frame before the set-up";
  on.Action(0);
  on.Action(0);
  EXPECT_EQ(on.setUps, 1);
  for (int i = 0; i < 3; ++i)
    on.Action(0.25f);
  EXPECT_FLOAT_EQ(on.stepped, 0.75f);
  off.Action(0);
  off.Action(0.25f);
  EXPECT_EQ(off.setUps, 0);
  EXPECT_EQ(off.stepped, 0);
  EXPECT_TRUE(off.IsSetUp());
}

TEST(RenderControllerFrame, AfterRenderFollowsTheDrawForEachRenderThatAnsweredTrue) {
  std::vector<std::string> log;
  Object node("n");
  node.controllers = {std::make_shared<LoggingEffect>(&log, "a", true),
                      std::make_shared<KeyframeController>(),
                      std::make_shared<LoggingEffect>(&log, "b", true, false),
                      std::make_shared<LoggingEffect>(&log, "c", true)};
  RecordingDevice device;
  Camera camera;
  DrawWithRenderControllers(node, device, camera, true, [&] { log.push_back("draw"); });
  EXPECT_EQ(log, (std::vector<std::string>{"render a", "render b", "render c", "draw", "after c",
                                           "after a"}));
  log.clear();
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
  noFaces->geometry->meshes.clear();
  figure->AddChild(noFaces);
  figure->Children()[0]->AddChild(FigureNode("inner"));
  EffectBoardState board;
  std::vector<std::string> log;
  std::vector<LoggingEffect*> made;
  const std::uint8_t flags = AttachPieceEffects(*figure, 4, &board, [&](Object& node) {
    auto c = std::make_shared<LoggingEffect>(&log, node.Name(), true);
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
  EXPECT_EQ(names, (std::vector<std::string>{"body", "inner"}));
  EXPECT_NE(FindRenderController(*figure->Children()[0], 0x5eed), nullptr);
  EXPECT_EQ(FindRenderController(*figure->Children()[1], 0x5eed), nullptr);

  // Effects outside 2..4, or a factory that makes nothing, attach nothing.
  auto other = FigureNode("body");
  EXPECT_EQ(
      AttachPieceEffects(*other, 5, &board,
                         [&](Object&) { return std::make_shared<LoggingEffect>(&log, "x", true); }),
      0);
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
  EXPECT_EQ(PrepareEffectMaterial(*first), material) << "prepared once";
  EXPECT_EQ(PrepareEffectMaterial(*second)->colour[0], 1.0f);
  Object bare("bare");
  EXPECT_EQ(PrepareEffectMaterial(bare), nullptr);
}

TEST(EffectRamps, LoadedFromTheSetsFolderSharedByNameAndRefusedOutsideIt) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("qv_effect_ramps_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "DAT/ENV/Cel");
  {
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
  EXPECT_EQ(LoadEnvironmentTexture(textures, data, "Cel", "shd.tga"), ramp);
  EXPECT_EQ(LoadEnvironmentTexture(textures, data, "Cel", "missing.tga"), nullptr);
  EXPECT_EQ(LoadEnvironmentTexture(textures, data, "Cel", "bad.tga"), nullptr);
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
    cel->Assign(node.get(), nullptr);
    node->controllers.push_back(cel);
    cel->Action(0);
    DrawWithRenderControllers(*node, device, camera, true, [&] { device.DrawObject(*node); });
    DrawWithRenderControllers(*node, device, camera, false, [&] { device.DrawObject(*node); });
    EXPECT_EQ(device.calls, (std::vector<std::string>{"shading cel", "object body", "shading plain",
                                                      "object body"}));
    EXPECT_FALSE(node->ownMaterials.empty()) << "its material made its own";

    device.calls.clear();
    auto noRamp = std::make_shared<CelShade>(nullptr);
    noRamp->Assign(node.get(), nullptr);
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
  EXPECT_TRUE(node->ownMaterials.empty());
}

}  // namespace
}  // namespace qv::r3d
