// Animated sets (kinds 2 and 3) on the 3D board: the kind's figure names,
// the hand's objects made from its two templates, the environment's emitters
// started and asking for frames while their particles fly and drawn while
// they live, the stored animations found by name while the set is shown,
// figures that deform their own meshes, the hand in the glare pass, the
// set's background music, and the shipped sets of both kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <tuple>

#include "../board/board_squares.h"
#include "../gui/qt_test_app.h"
#include "../gui/sound_test_support.h"
#include "anim3d/anim_object.h"
#include "anim3d/figure_anim_player.h"
#include "anim3d/mouse_anim_script.h"
#include "anim3d/mouse_hand.h"
#include "anim3d/transition_manager.h"
#include "app/app_state.h"
#include "board/board_view.h"
#include "board/set_effects.h"
#include "board3d_fixture.h"
#include "gui/sound/sound_layer.h"
#include "platform/native_path.h"
#include "render3d/controller.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {
namespace {

SceneObject Part(const std::string& name, std::int32_t parent) {
  SceneObject o;
  o.name = name;
  o.parent = parent;
  o.materials = {SceneMaterial{0xFFFFFFFF, {}}};
  o.geometry.positions = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}};
  o.geometry.groups = {SceneTriangles{0, {0, 1, 2}}};
  return o;
}

// The test set as an animated set: figures named the kind's way, each with
// an "<Arm>" of three vertices; the hand's templates; "<Env>" with one
// emitter; one animation "Wave" bending the arm's first vertex.
SceneFile TestSceneAnimated(bool bracketNames) {
  SceneFile scene = TestScene3D();
  scene.version = kSceneVersionAnimated;
  for (int i = 0; i < 12; ++i) {
    scene.objects[static_cast<std::size_t>(i)].name = SetObjectName(i, true, bracketNames);
    scene.objects.push_back(Part("<Arm>", i));
  }
  scene.objects.push_back(Part("<Mouse0>", -1));
  scene.objects.push_back(Part("<Finger>", static_cast<std::int32_t>(scene.objects.size()) - 1));
  scene.objects.push_back(Part("<Mouse1>", -1));
  scene.objects.push_back(Part("<Env>", -1));
  SceneObject spark = Part("<pSpark>", static_cast<std::int32_t>(scene.objects.size()) - 1);
  r3d::ParticleGenerator emitter;
  emitter.rate = 100;
  spark.instances = {{"ParticleGenerator", emitter.GetData()}};
  scene.objects.push_back(spark);

  r3d::TrackKeys bend;
  bend.kind = r3d::kVertexTrack;
  bend.vertexMask = {0x01};
  bend.vertexCount = 1;
  bend.vertices = {{0, {{0, 0, 0}}}, {1, {{0, 3, 0}}}};
  scene.animations = {{r3d::WriteAnimationBlock({0, "Wave", {{7, "Arm"}}}),
                       {{7, r3d::kVertexTrack, r3d::EncodeTrackKeys(bend)}}},
                      {r3d::WriteAnimationBlock({0, "Point", {{8, "Finger"}}}),
                       {{8, r3d::kVertexTrack, r3d::EncodeTrackKeys(bend)}}}};
  return scene;
}

// The figure script of the test sets: white pawns walk a pass of "Wave" a
// square, hit (their victim dies) and die with it; the white king speaks and
// ends. Black figures play the white ones' sections; the other figures have
// none and stand still.
constexpr const char* kTestFigureScript =
    "[PAWN_W]\n{\n"
    "MOVE: walk\n{\nWave, TRN_TC (0, 0)\n}\n"
    "ATTACK: hit\n{\nNONE, PLAY, die\nWave, TRN_TC (0, 0)\n}\n"
    "DEATH: die\n{\nWave\n}\n"
    "}\n"
    "[KING_W]\n{\n"
    "SPEECH: sLoseTalk\n{\nWave\n}\n"
    "SPEECH: sDrawTalk\n{\nWave\n}\n"
    "END: eWinJoy\n{\nWave\n}\n"
    "END: eLoseSob\n{\nWave\n}\n"
    "END: eDrawShrug\n{\nWave\n}\n"
    "}\n";

class AnimatedBoardFolder : public BoardFolder {
 public:
  AnimatedBoardFolder()
      : BoardFolder(Packs{{"A0_Test.dat", TestScene3D()},
                          {"C0_Anim.dat", TestSceneAnimated(false)},
                          {"D0_Brack.dat", TestSceneAnimated(true)},
                          {"D0_Wrong.dat", TestSceneAnimated(false)}}) {
    std::filesystem::create_directories(dat() / "SCP");
    std::filesystem::create_directories(dat() / "SCP" / "Mouse");
    for (const char* name : {"Anim.scp", "Brack.scp", "Wrong.scp"})
      WriteBytes(dat() / "SCP" / name, kTestFigureScript);
    WriteBytes(dat() / "SCP" / "Mouse" / "Anim.scp", "IDLE\n{\nPoint\n}\nSELECT\n{\nPoint\n}\n");
  }
};

class AnimatedSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheDisplayBoardServices().create3D = Create3DDisplay;
    view_ = TestSetView();
    ASSERT_NE(Board(), nullptr);
  }
  void TearDown() override {
    view_.reset();
    TheDisplayBoardServices() = {};
  }
  DisplayBoard3D* Board() const { return dynamic_cast<DisplayBoard3D*>(view_->Display()); }
  bool Load(const char* name, std::string* error = nullptr) {
    BoardSetInfo set;
    EXPECT_TRUE(FindBoardSet(set, name)) << name;
    return Board()->LoadBoardSet(set, error);
  }
  r3d::Object* Arm(int square) const {
    r3d::Object* figure = Board()->FigureObject(view_->PieceObjectAt(square));
    return figure != nullptr ? FindSubObjectContaining(*figure, "<Arm>") : nullptr;
  }

  AnimatedBoardFolder folder_;
  std::unique_ptr<BoardView> view_;
};

TEST_F(AnimatedSetTest, AKindTwoSetLoadsWithItsHandEnvironmentAndAnimations) {
  EXPECT_FALSE(Board()->HasAnimatedFigures());
  // A hand without scripts stands still: only the emitter asks for frames.
  std::filesystem::remove(folder_.dat() / "SCP" / "Mouse" / "Anim.scp");
  std::string error;
  ASSERT_TRUE(Load("Anim", &error)) << error;
  EXPECT_TRUE(Board()->HasAnimatedFigures());
  EXPECT_EQ(Board()->FigureCount(), 32);
  ASSERT_NE(Arm(kE2), nullptr);

  const auto& hands = Board()->HandObjects();
  ASSERT_NE(hands[0], nullptr);
  EXPECT_EQ(hands[0]->Name(), "<Mouse0>");
  ASSERT_NE(FindSubObjectContaining(*hands[0], "<Finger>"), nullptr);
  std::set<const r3d::Geometry*> meshes;
  for (const auto& hand : hands) {
    ASSERT_NE(hand, nullptr);
    meshes.insert(hand->geometry.get());
  }
  EXPECT_EQ(hands[4]->Name(), "<Mouse1>");
  EXPECT_EQ(meshes.size(), 5u);  // each copy deforms on its own
  // The templates left the scene.
  EXPECT_EQ(Board()->SceneRoot()->FindByName("<Mouse0>"), nullptr);

  ASSERT_NE(Board()->Environment(), nullptr);
  EXPECT_NE(FindAnimation("Wave"), nullptr);

  // The emitter started with the set: its particles keep frames coming.
  r3d::RandomSeed(5);
  r3d::RecordingDevice device;
  Board()->RenderFrame(device);
  Board()->ControlFrame(0.1f);
  EXPECT_TRUE(Board()->RedrawPending());
  // Stopped, its last particles die out and the board goes idle.
  r3d::Object* spark = Board()->Environment()->FindByName("<pSpark>");
  ASSERT_NE(spark, nullptr);
  ASSERT_EQ(spark->controllers.size(), 1u);
  spark->controllers[0]->Stop();
  Board()->ControlFrame(2);
  Board()->RenderFrame(device);
  Board()->ControlFrame(1.0f / 60);
  EXPECT_FALSE(Board()->RedrawPending());
}

TEST_F(AnimatedSetTest, EachFigureDeformsItsOwnMesh) {
  ASSERT_TRUE(Load("Anim"));
  r3d::Object* e2 = Board()->FigureObject(view_->PieceObjectAt(kE2));
  ASSERT_NE(e2, nullptr);
  auto control = std::make_shared<sAnimControl>();
  control->SetTarget(e2);
  e2->controllers.push_back(control);
  ASSERT_EQ(control->PlayNamedAnimation("Wave", kAnimExclusive, 1), 1);
  Board()->ControlFrame(1);
  EXPECT_FLOAT_EQ(Arm(kE2)->geometry->positions[0].y, 3);
  // Another pawn of the same template, and a new figure of it, keep the
  // rest shape.
  ASSERT_NE(Arm(kD2), nullptr);
  EXPECT_NE(Arm(kD2)->geometry, Arm(kE2)->geometry);
  EXPECT_FLOAT_EQ(Arm(kD2)->geometry->positions[0].y, 0);
  ASSERT_NE(Arm(kE2)->geometry->rest, nullptr);
  EXPECT_FLOAT_EQ(Arm(kE2)->geometry->rest->positions[0].y, 0);
}

TEST_F(AnimatedSetTest, KindThreeNamesAndAWrongKindRefused) {
  std::string error;
  ASSERT_TRUE(Load("Brack", &error)) << error;
  EXPECT_TRUE(Board()->HasAnimatedFigures());
  // A kind 3 entry whose scene names its figures the kind 2 way: refused,
  // the set shown stays.
  EXPECT_FALSE(Load("Wrong", &error));
  EXPECT_NE(error.find("<PawnB>"), std::string::npos) << error;
  EXPECT_TRUE(Board()->HasAnimatedFigures());
  EXPECT_EQ(Board()->FigureCount(), 32);
  EXPECT_NE(FindAnimation("Wave"), nullptr);
  // A damaged animated pack on disk (its last animation cut short) is
  // refused the same way.
  const std::string whole = WriteSceneFile(TestSceneAnimated(false));
  WriteBytes(folder_.dat() / "C0_Anim.dat", whole.substr(0, whole.size() - 3));
  EXPECT_FALSE(Load("Anim", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(Board()->HasAnimatedFigures());
  EXPECT_NE(Board()->HandObjects()[0], nullptr);
  // Back to a 3D set: the animations go with the animated one.
  ASSERT_TRUE(Load("Test"));
  EXPECT_FALSE(Board()->HasAnimatedFigures());
  EXPECT_EQ(FindAnimation("Wave"), nullptr);
  EXPECT_EQ(Board()->HandObjects()[0], nullptr);
  EXPECT_EQ(Board()->Environment(), nullptr);
}

TEST_F(AnimatedSetTest, FigureControlsHoldStillWhileASetChangeRunsAndStartAfterIt) {
  struct Restore {
    ~Restore() { TheTransitionManager().ApplySettings({}); }
  } restore;
  view_->Options()->transitions = 1;
  TransitionSettings settings;
  settings.enabled = {false, false, false, true, true, false};
  settings.turnDuration = 0.5f;
  settings.turnTime = 0.1f;
  TheTransitionManager().ApplySettings(settings);
  const auto control = [this](int square) -> r3d::Controller* {
    r3d::Object* figure = Board()->FigureObject(view_->PieceObjectAt(square));
    if (figure == nullptr) return nullptr;
    for (const auto& c : figure->controllers)
      if (c->IsKindOf(kFigureAnimControlClassId)) return c.get();
    return nullptr;
  };
  int frames = 0, running = 0;
  DisplayBoard3D* board = Board();
  board->SetAnimationLoop({{},
                           [] { return 1.0f / 30; },
                           {},
                           [&] {
                             ++frames;
                             for (int square : {kE2, kD2})
                               if (r3d::Controller* c = control(square); c != nullptr && c->running)
                                 ++running;
                           }});
  view_->SetTransitionFlag(true);
  view_->SelectBoardSet("Anim");
  EXPECT_TRUE(Board()->HasAnimatedFigures());
  EXPECT_GT(frames, 1);
  EXPECT_EQ(running, 0);
  for (int square : {kE2, kD2, kE7}) {
    r3d::Controller* c = control(square);
    ASSERT_NE(c, nullptr) << square;
    EXPECT_TRUE(c->running) << square;
    EXPECT_EQ(static_cast<sAnimControl*>(c)->Target(),
              Board()->FigureObject(view_->PieceObjectAt(square)));
  }
}

// The figure controller of what a square shows.
FigureAnimationControl* ControlAt(const BoardView& view, int square) {
  auto* board = dynamic_cast<DisplayBoard3D*>(view.Display());
  r3d::Object* figure = board->FigureObject(view.PieceObjectAt(square));
  return figure != nullptr ? FigureControlIn(*figure) : nullptr;
}

class AnimatedPlayTest : public AnimatedSetTest {
 protected:
  void SetUp() override {
    AnimatedSetTest::SetUp();
    ASSERT_TRUE(Load("Anim"));
    r3d::RandomSeed(11);
    Board()->SetAnimationLoop({{}, [] { return 1.0f / 30; }, {}, [this] { ++frames_; }});
  }
  r3d::Vec3 Centre(int square) const {
    r3d::Vec3 c;
    EXPECT_TRUE(Board()->SquareCentre(square, 0, c));
    return c;
  }
  int frames_ = 0;
};

TEST_F(AnimatedPlayTest, EveryFigureCarriesItsScriptAndABlackOneThatOfItsWhitePartner) {
  ASSERT_NE(Board()->FigureScripts(), nullptr);
  for (int square : {kE2, kD7, kE1, kE8, kA1}) {
    FigureAnimationControl* c = ControlAt(*view_, square);
    ASSERT_NE(c, nullptr) << square;
    EXPECT_EQ(c->Figure().Figure(), Board()->FigureObject(view_->PieceObjectAt(square)));
    EXPECT_EQ(c->Target(), c->Figure().Figure());
    EXPECT_EQ(c->Figure().Type(), kAnimIdle);
  }
  // The board answers for its figures as the controllers ask.
  AnimBoard& board = Board()->FigureBoard();
  r3d::Object* d7 = Board()->FigureObject(view_->PieceObjectAt(kD7));
  EXPECT_EQ(board.FigureIndexOf(*d7), 0);  // a black pawn
  EXPECT_EQ(board.SquareOfFigure(d7), 8 * 6 + 3);
  EXPECT_EQ(board.FigureControlOf(*d7), &ControlAt(*view_, kD7)->Figure());
  EXPECT_EQ(board.SquareCentre(3, 6), Centre(kD7));
  EXPECT_EQ(board.SetName(), "Anim");
  ASSERT_NE(board.FigureTemplate(11), nullptr);
  EXPECT_EQ(board.FigureTemplate(12), nullptr);
}

TEST_F(AnimatedPlayTest, AMoveIsPlayedByTheScriptAndEndsOnItsSquare) {
  PieceFigure* pawn = view_->PieceObjectAt(kE2);
  r3d::Object* figure = Board()->FigureObject(pawn);
  r3d::Object* arm = FindSubObjectContaining(*figure, "<Arm>");
  ASSERT_NE(arm, nullptr);
  float bent = 0;
  Board()->SetAnimationLoop({{},
                             [] { return 1.0f / 30; },
                             {},
                             [&] {
                               ++frames_;
                               bent = std::max(bent, arm->geometry->positions[0].y);
                             }});
  Board()->AnimateMove(pawn, nullptr, kE4, 0, true, 100);
  EXPECT_FALSE(Board()->IsAnimating());
  EXPECT_GT(frames_, 20);  // the one-second track played
  EXPECT_GT(bent, 1.0f);
  EXPECT_EQ(ControlAt(*view_, kE2)->Figure().Type(), kAnimIdle);
  // At rest on the new square, its mesh back in its rest shape.
  EXPECT_NEAR(figure->local.t.x, Centre(kE4).x, 1e-4);
  EXPECT_NEAR(figure->local.t.z, Centre(kE4).z, 1e-4);
  EXPECT_FLOAT_EQ(arm->geometry->positions[0].y, 0);
}

TEST_F(AnimatedPlayTest, ACaptureWaitsForTheVictimsDeath) {
  PieceFigure* pawn = view_->PieceObjectAt(kE2);
  PieceFigure* victim = view_->PieceObjectAt(kD7);
  Board()->AnimateMove(pawn, victim, kD7, 0, true, 100);
  EXPECT_GT(frames_, 20);
  const sAnimFigureControl& dying = ControlAt(*view_, kD7)->Figure();
  EXPECT_TRUE(dying.Dead());
  r3d::Object* figure = Board()->FigureObject(pawn);
  EXPECT_NEAR(figure->local.t.x, Centre(kD7).x, 1e-4);
  EXPECT_NEAR(figure->local.t.z, Centre(kD7).z, 1e-4);
  // A move put at once leaves the figure at rest there.
  frames_ = 0;
  Board()->AnimateMove(view_->PieceObjectAt(kD2), nullptr, kD4, 0, false, 100);
  EXPECT_EQ(frames_, 0);
  EXPECT_NEAR(Board()->FigureObject(view_->PieceObjectAt(kD2))->local.t.z, Centre(kD4).z, 1e-4);
}

TEST_F(AnimatedPlayTest, AfterAResultTheLosingKingSpeaksThenAllFiguresEnd) {
  Board()->SetGameResult(1, 0, 0);  // White won: Black resigned
  const sAnimFigureControl& blackKing = ControlAt(*view_, kE8)->Figure();
  const sAnimFigureControl& whiteKing = ControlAt(*view_, kE1)->Figure();
  EXPECT_EQ(blackKing.Type(), kAnimSpeech);
  EXPECT_EQ(blackKing.Situation(), kSitSpeechLose);
  EXPECT_NE(whiteKing.Type(), kAnimSpeech);
  Board()->ControlFrame(1.0f / 30);
  EXPECT_TRUE(Board()->ResultPending());
  EXPECT_FALSE(Board()->GameOverShown());
  for (int i = 0; i < 90 && !Board()->GameOverShown(); ++i)
    Board()->ControlFrame(1.0f / 30);
  ASSERT_TRUE(Board()->GameOverShown());
  EXPECT_TRUE(Board()->BannerVisible());
  EXPECT_EQ(blackKing.Type(), kAnimEnd);
  EXPECT_EQ(blackKing.Situation(), kSitLose);
  EXPECT_EQ(whiteKing.Situation(), kSitWin);
  for (int square : {kA2, kH2, kA7, kH7})
    EXPECT_EQ(ControlAt(*view_, square)->Figure().Type(), kAnimEnd) << square;
  EXPECT_EQ(ControlAt(*view_, kH1)->Figure().Type(), kAnimIdle);  // a rook without a section
  // A new position: every figure idles again and the result is gone.
  Board()->ClearGameOver();
  EXPECT_FALSE(Board()->GameOverShown());
  for (int square : {kE8, kE1, kA2, kA7})
    EXPECT_EQ(ControlAt(*view_, square)->Figure().Type(), kAnimIdle) << square;
  // A draw: both kings speak their draw lines.
  Board()->SetGameResult(0, 0, 0);
  EXPECT_EQ(blackKing.Situation(), kSitSpeechDraw);
  EXPECT_EQ(whiteKing.Situation(), kSitSpeechDraw);
}

// The end of a game sounds the set's own Win or Draw once the banner shows,
// at full volume, only while the pieces sound the set's own sounds; a new
// position stops it.
TEST_F(AnimatedPlayTest, TheEndOfAGameSoundsTheSetsWinOrDraw) {
  const std::filesystem::path sounds = folder_.dat() / "SND" / "Anim";
  std::filesystem::create_directories(sounds);
  for (const char* name : {"Win.wav", "Draw.wav"})
    WriteBytes(sounds / name, AsText(WavOf(TonePcm(2000))));
  auto output = std::make_unique<NullSoundOutput>([] { return std::int64_t{0}; });
  NullSoundOutput* null = output.get();
  ASSERT_EQ(SoundStartupWith(std::move(output)), kSoundModeDriver);
  ASSERT_NE(TheAppSettings(), nullptr);
  const auto gameOver = [this](int result) {
    Board()->SetGameResult(result, 0, 0);
    for (int i = 0; i < 300 && !Board()->GameOverShown(); ++i)
      Board()->ControlFrame(1.0f / 30);
    return Board()->GameOverShown();
  };
  const struct {
    int pieceSounds;
    int result;
    const char* played;  // null: none
  } kCases[] = {{2, 1, "Win.wav"}, {2, -1, "Win.wav"}, {2, 0, "Draw.wav"}, {1, 1, nullptr}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.pieceSounds) + " " + std::to_string(c.result));
    TheAppSettings()->pieceSounds = c.pieceSounds;
    const std::size_t before = null->EffectsPlayed().size();
    ASSERT_TRUE(gameOver(c.result));
    if (c.played == nullptr) {
      EXPECT_EQ(null->EffectsPlayed().size(), before);
      EXPECT_EQ(Board()->EndSoundHandle(), 0);
    } else {
      ASSERT_EQ(null->EffectsPlayed().size(), before + 1);
      EXPECT_EQ(std::filesystem::path(null->EffectsPlayed().back()), sounds / c.played);
      EXPECT_FLOAT_EQ(null->EffectVolumes().back(), 1.0f);
      const int handle = Board()->EndSoundHandle();
      EXPECT_TRUE(IsSamplePlaying(handle));
      Board()->ClearGameOver();
      EXPECT_FALSE(IsSamplePlaying(handle));
      EXPECT_EQ(Board()->EndSoundHandle(), 0);
    }
    Board()->ClearGameOver();
  }
  TheAppSettings()->pieceSounds = 0;
  SoundShutdown();
}

TEST_F(AnimatedPlayTest, TheHandFollowsThePointerAndPlaysWhatItIsAsked) {
  MouseHand& hand = Board()->Hand();
  r3d::Object* object = Board()->HandObjects()[0].get();
  ASSERT_EQ(hand.NodeCount(), 1);
  EXPECT_EQ(hand.NodeAt(0).object, object);
  MouseAnimationControl* control = MouseControlIn(*object);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(hand.AnimType(), kHandIdle);
  // The board answers for the hand's objects with their templates.
  AnimBoard& board = Board()->FigureBoard();
  EXPECT_EQ(board.FigureIndexOf(*object), kSceneMouse0);
  EXPECT_EQ(board.FigureIndexOf(*Board()->HandObjects()[3]), kSceneMouse1);
  ASSERT_NE(board.FigureTemplate(kSceneMouse0), nullptr);
  EXPECT_EQ(board.FigureTemplate(kSceneMouse0)->Name(), "<Mouse0>");

  // Each frame puts the hand on the pointer's ray, two units out.
  Board()->OnMouseMove(200, 150);
  Board()->ControlFrame(1.0f / 30);
  const std::optional<r3d::Vec3> ray = Board()->Camera().PointerDirection(200, 150);
  ASSERT_TRUE(ray.has_value());
  EXPECT_NEAR(object->local.t.x, ray->x * 2, 1e-5);
  EXPECT_NEAR(object->local.t.y, ray->y * 2, 1e-5);
  EXPECT_FLOAT_EQ(object->local.t.z, 2);

  hand.Animate(kHandSelect, 1, kE2);
  EXPECT_EQ(hand.AnimType(), control->Hand().Type());
  // A move ends with the hand idling again.
  Board()->AnimateMove(view_->PieceObjectAt(kD2), nullptr, kD4, 0, false, 100);
  EXPECT_EQ(hand.AnimType(), control->Hand().Type());
}

TEST_F(AnimatedPlayTest, TheViewShowsTheHandOnlyWhileThePointerIsOverTheBoard) {
  const auto drawn = [this] {
    r3d::RecordingDevice device;
    Board()->RenderFrame(device);
    return std::count(device.calls.begin(), device.calls.end(), "object <Mouse0>");
  };
  EXPECT_EQ(drawn(), 0);
  view_->SetPointerInside(true);
  view_->ShowMouseHand(true);
  EXPECT_TRUE(Board()->Hand().Shown());
  Board()->ControlFrame(1.0f / 30);
  EXPECT_EQ(drawn(), 1);
  // Drawn in the camera's frame: two units in front of the camera.
  const r3d::Object* hand = Board()->HandObjects()[0].get();
  r3d::Vec3 inCamera;
  r3d::InverseTransformPoint(inCamera, Board()->Camera().transform, hand->World().t);
  EXPECT_NEAR(inCamera.z, 2, 1e-4);
  // The pointer leaves: the hand goes, and comes back with the pointer.
  view_->SetPointerInside(false);
  view_->ShowMouseHand(true);
  EXPECT_FALSE(Board()->Hand().Shown());
  EXPECT_TRUE(view_->MouseHandWanted());
  EXPECT_EQ(drawn(), 0);
  view_->SetPointerInside(true);
  view_->ShowMouseHand(view_->MouseHandWanted());
  EXPECT_TRUE(Board()->Hand().Shown());
  // The view passes gestures and reads the one playing.
  view_->AnimateHand(kHandSelect, 5, 255);
  EXPECT_EQ(view_->HandMode(), MouseControlIn(*hand)->Hand().Type());
  view_->ShowMouseHand(false);
  EXPECT_FALSE(Board()->Hand().Shown());
  // A set without a hand has no gesture.
  ASSERT_TRUE(Load("Test"));
  EXPECT_EQ(view_->HandMode(), 0);
}

// Nobody has to ask for the hand: a view that changes to an animated set
// while the pointer is over it shows the hand at once, unless a modal mode
// turned the hand off, which a later set change keeps.
TEST_F(AnimatedSetTest, ASetChangeShowsTheHandUnlessAModalModeTurnedItOff) {
  EXPECT_TRUE(view_->MouseHandWanted());
  view_->SetPointerInside(true);
  view_->SelectBoardSet("Anim");
  ASSERT_TRUE(Board()->HasAnimatedFigures());
  EXPECT_TRUE(Board()->Hand().Shown());
  view_->ShowMouseHand(false);
  view_->SelectBoardSet("Test");
  view_->SelectBoardSet("Anim");
  ASSERT_TRUE(Board()->HasAnimatedFigures());
  EXPECT_FALSE(Board()->Hand().Shown());
}

TEST_F(AnimatedSetTest, WithoutItsScriptsTheHandStandsStill) {
  std::filesystem::remove(folder_.dat() / "SCP" / "Mouse" / "Anim.scp");
  ASSERT_TRUE(Load("Anim"));
  EXPECT_EQ(Board()->MouseScripts(), nullptr);
  ASSERT_EQ(Board()->Hand().NodeCount(), 1);
  EXPECT_EQ(MouseControlIn(*Board()->HandObjects()[0]), nullptr);
  Board()->ControlFrame(1.0f / 30);
  EXPECT_EQ(Board()->Hand().AnimType(), kHandIdle);
  // Back to a set without a hand: no nodes.
  ASSERT_TRUE(Load("Test"));
  EXPECT_EQ(Board()->Hand().NodeCount(), 0);
}

// The environment's particles: one square each, facing the camera, centred
// on the particle and fading as it ages, drawn after "<Env>" while they live.
TEST_F(AnimatedSetTest, TheEnvironmentsParticlesAreDrawnFacingTheCameraWhileTheyLive) {
  ASSERT_TRUE(Load("Anim"));
  r3d::Object* spark = Board()->Environment()->FindByName("<pSpark>");
  ASSERT_NE(spark, nullptr);
  const auto* emitter = dynamic_cast<const r3d::ParticleGenerator*>(spark->controllers[0].get());
  ASSERT_NE(emitter, nullptr);
  r3d::RandomSeed(5);
  Board()->ControlFrame(0.1f);
  Board()->ControlFrame(0.2f);
  const auto& particles = emitter->Particles();
  ASSERT_GE(particles.size(), 10u);
  // Particles of two ages: the first emitted have aged 0.2 s more.
  EXPECT_GT(particles.front().age, particles.back().age);

  const auto frame = [this] {
    r3d::RecordingDevice device;
    Board()->RenderFrame(device);
    return device;
  };
  r3d::RecordingDevice device = frame();
  const auto& calls = device.calls;
  const auto env = std::find(calls.begin(), calls.end(), "object <Env>");
  ASSERT_NE(env, calls.end());
  const auto batch =
      std::find_if(env, calls.end(), [](const std::string& c) { return c.starts_with("quads "); });
  ASSERT_NE(batch, calls.end());
  EXPECT_TRUE(batch->ends_with(" " + std::to_string(particles.size()))) << *batch;
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.starts_with("quads "); }),
            1);
  // The batch's squares are the last quads of the frame before the hand's
  // and the banner's (none here).
  ASSERT_GE(device.quads.size(), particles.size());
  const std::size_t first = device.quads.size() - particles.size();
  r3d::Vec3 forward;
  r3d::RotateVector(forward, Board()->Camera().transform, {0, 0, 1});
  r3d::Vec3 a1, b1;
  ASSERT_TRUE(Board()->SquareCentre(0x70, 0, a1));
  ASSERT_TRUE(Board()->SquareCentre(0x71, 0, b1));
  const float square = std::fabs(b1.x - a1.x);
  const auto length = [](const r3d::Vec3& v) { return std::sqrt(r3d::Dot(v, v)); };
  for (std::size_t i = 0; i < particles.size(); ++i) {
    const auto& quad = device.quads[first + i];
    r3d::Vec3 centre{}, expected, edgeA, edgeB;
    for (const auto& corner : quad)
      r3d::Vec3Add(centre, centre, corner.position);
    r3d::Vec3Scale(centre, centre, 0.25f);
    r3d::TransformPoint(expected, spark->World(), particles[i].position);
    EXPECT_NEAR(centre.x, expected.x, 1e-3);
    EXPECT_NEAR(centre.y, expected.y, 1e-3);
    EXPECT_NEAR(centre.z, expected.z, 1e-3);
    r3d::Vec3Sub(edgeA, quad[1].position, quad[0].position);
    r3d::Vec3Sub(edgeB, quad[3].position, quad[0].position);
    EXPECT_NEAR(r3d::Dot(edgeA, forward), 0, 1e-4);
    EXPECT_NEAR(r3d::Dot(edgeB, forward), 0, 1e-4);
    EXPECT_NEAR(length(edgeA), length(edgeB), 1e-4);
    EXPECT_GT(length(edgeA), square * 0.05f);
    EXPECT_LT(length(edgeA), square * 0.5f);
    for (const auto& corner : quad)
      EXPECT_NEAR(corner.colour[3], 1 - particles[i].age / emitter->life, 1e-5);
  }

  // A hidden environment hides its particles.
  Board()->Environment()->visible = false;
  device = frame();
  EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "object <Env>"), 0);
  EXPECT_TRUE(std::none_of(device.calls.begin(), device.calls.end(),
                           [](const std::string& c) { return c.starts_with("quads "); }));
  Board()->Environment()->visible = true;
  // Stopped and died out: the environment is drawn without particles.
  spark->controllers[0]->Stop();
  Board()->ControlFrame(2);
  EXPECT_TRUE(emitter->Particles().empty());
  device = frame();
  EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "object <Env>"), 1);
  EXPECT_TRUE(std::none_of(device.calls.begin(), device.calls.end(),
                           [](const std::string& c) { return c.starts_with("quads "); }));
}

// The hand shines as the figures do: the glare pass draws it among the
// highlights, and only while it shows.
TEST_F(AnimatedPlayTest, TheGlarePassDrawsTheHandWhileItShows) {
  SetGlareOn(1);
  const auto glareHands = [this] {
    Board()->ControlFrame(1.0f / 30);
    Board()->Invalidate();
    r3d::RecordingDevice device;
    Board()->RenderFrame(device);
    const auto& calls = device.calls;
    const auto on = std::find(calls.begin(), calls.end(), "highlights on");
    const auto off = std::find(on, calls.end(), "highlights off");
    EXPECT_NE(off, calls.end());
    return std::pair(std::count(on, off, std::string("object <Mouse0>")),
                     std::count(calls.begin(), on, std::string("object <Mouse0>")));
  };
  view_->SetPointerInside(true);
  view_->ShowMouseHand(true);
  const auto [inGlare, inScene] = glareHands();
  EXPECT_TRUE(Board()->GlareOn());
  EXPECT_EQ(inGlare, 1);
  EXPECT_EQ(inScene, 1);
  view_->ShowMouseHand(false);
  const auto [hiddenGlare, hiddenScene] = glareHands();
  EXPECT_EQ(hiddenGlare, 0);
  EXPECT_EQ(hiddenScene, 0);
  SetGlareOn(0);
}

// The set's music: Backg.mp3 looping at the set's BACKG_VOL while the set
// shows and the piece sounds are the thematic ones; stopped by another set
// and when the board goes.
TEST_F(AnimatedSetTest, TheSetsMusicLoopsAtItsVolumeWhileTheSetShows) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  const std::filesystem::path music = folder_.dat() / "SND" / "Anim" / "Backg.mp3";
  std::filesystem::create_directories(music.parent_path());
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=220:duration=0.5 "
                         "-ar 22050 -ac 1 -b:a 32k '" +
                         music.string() + "'")
                            .c_str()),
            0);
  WriteBytes(folder_.dat() / "SND" / "Snd.ini",
             "[Test]\r\nBACKG_VOL=0.9\r\n[Anim]\r\nBACKG_VOL=0.35\r\n");
  auto output = std::make_unique<NullSoundOutput>([] { return std::int64_t{0}; });
  NullSoundOutput* null = output.get();
  ASSERT_EQ(SoundStartupWith(std::move(output)), kSoundModeDriver);
  ASSERT_NE(TheAppSettings(), nullptr);

  // Spoken announcements instead of the sets' sounds: no music.
  TheAppSettings()->pieceSounds = 1;
  ASSERT_TRUE(Load("Anim"));
  EXPECT_EQ(Board()->BackgroundMusicHandle(), 0);
  TheAppSettings()->pieceSounds = 2;
  ASSERT_TRUE(Load("Test"));  // a modelled set has none
  EXPECT_EQ(Board()->BackgroundMusicHandle(), 0);
  EXPECT_TRUE(null->EffectsPlayed().empty());
  ASSERT_TRUE(Load("Anim"));
  const int first = Board()->BackgroundMusicHandle();
  ASSERT_NE(first, 0);
  EXPECT_TRUE(IsSamplePlaying(first));
  ASSERT_EQ(null->EffectVolumes().size(), 1u);
  EXPECT_FLOAT_EQ(null->EffectVolumes().back(), 0.35f);
  // Another animated set without music: the first stops, nothing plays.
  ASSERT_TRUE(Load("Brack"));
  EXPECT_FALSE(IsSamplePlaying(first));
  EXPECT_EQ(Board()->BackgroundMusicHandle(), 0);
  // The setting turned away from the sets' sounds stops it too.
  ASSERT_TRUE(Load("Anim"));
  const int second = Board()->BackgroundMusicHandle();
  ASSERT_NE(second, 0);
  TheAppSettings()->pieceSounds = 0;
  Board()->StartBackgroundMusic();
  EXPECT_FALSE(IsSamplePlaying(second));
  TheAppSettings()->pieceSounds = 2;
  Board()->StartBackgroundMusic();
  const int third = Board()->BackgroundMusicHandle();
  EXPECT_TRUE(IsSamplePlaying(third));
  // Leaving the room takes the board, and the music with it.
  view_.reset();
  EXPECT_FALSE(IsSamplePlaying(third));
  TheAppSettings()->pieceSounds = 0;
  SoundShutdown();
}

TEST_F(AnimatedSetTest, AFigureScriptThatFailsToReadRefusesTheSetAndSaysWhy) {
  std::string reported;
  TheDisplayBoardServices().report3DFailure = [&](const std::string& text) { reported = text; };
  WriteBytes(folder_.dat() / "SCP" / "Anim.scp", "[PAWN_W]\n{\nMOVE:\n}\n");
  BoardSetInfo set;
  ASSERT_TRUE(FindBoardSet(set, "Anim"));
  EXPECT_FALSE(Board()->LoadBoardSet(set));
  EXPECT_EQ(reported.rfind("Animation Script Error", 0), 0u) << reported;
  EXPECT_NE(reported.find("(line 3)"), std::string::npos) << reported;
  EXPECT_FALSE(Board()->HasAnimatedFigures());  // the test set stays
  EXPECT_EQ(Board()->FigureCount(), 32);
  EXPECT_EQ(FindAnimation("Wave"), nullptr);
  // No script at all: refused the same way; a good one loads.
  std::filesystem::remove(folder_.dat() / "SCP" / "Anim.scp");
  EXPECT_FALSE(Board()->LoadBoardSet(set));
  EXPECT_FALSE(Board()->ScriptError().empty());
  WriteBytes(folder_.dat() / "SCP" / "Anim.scp", kTestFigureScript);
  EXPECT_TRUE(Board()->LoadBoardSet(set));
  EXPECT_TRUE(Board()->ScriptError().empty());
  EXPECT_TRUE(Board()->HasAnimatedFigures());
}

// The shipped animated sets: their scripts read, every animation they name
// is stored in their pack, and their sounds and music are there. The kind 3
// set gives its black figures sections of their own.
TEST(ShippedAnimatedSet, TheScriptsReadAndNameOnlyStoredAnimations) {
  const std::filesystem::path dat = QV_SHIPPED_DAT_DIR;
  for (const auto& [pack, name, ownBlack] :
       {std::tuple{"C0_Puppets.dat", "Puppets", false},
        std::tuple{"D4_Marionettes.dat", "Marionettes", true}}) {
    SCOPED_TRACE(name);
    const std::string scriptName = std::string(name) + ".scp";
    FigureAnimScript figures;
    const AnimScriptResult read =
        ReadFigureAnimScript(figures, (dat / "SCP" / scriptName).string());
    ASSERT_TRUE(read.ok) << read.message;
    MouseAnimScript hand;
    const AnimScriptResult handRead =
        ReadMouseAnimScript(hand, (dat / "SCP/Mouse" / scriptName).string());
    ASSERT_TRUE(handRead.ok) << handRead.message;
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile((dat / pack).string(), bytes));
    SceneFile scene;
    ASSERT_TRUE(ReadSceneFile(bytes, scene, nullptr));
    EXPECT_EQ(MissingAnimatedSceneParts(scene, ownBlack), "");
    std::set<std::string> stored;
    for (const SceneAnimation& a : scene.animations) {
      sAnimObject animation;
      ASSERT_TRUE(animation.Load(a.block));
      stored.insert(animation.name);
    }
    int steps = 0;
    for (const PieceAnimSection& section : figures.sections)
      for (const auto& list : section.animations)
        for (const FigureAnimation& animation : list)
          for (const FigureAnimStep& step : animation.steps) {
            ++steps;
            EXPECT_TRUE(step.name.empty() || stored.count(step.name) == 1) << step.name;
          }
    EXPECT_GT(steps, ownBlack ? 100 : 50);
    EXPECT_TRUE(figures.sections[11].defined);  // the white king speaks
    EXPECT_EQ(figures.sections[10].defined, ownBlack);
    for (const char* sound : {"Win.wav", "Draw.wav", "Backg.mp3"})
      EXPECT_GT(std::filesystem::file_size(dat / "SND" / name / sound), 1000u) << sound;
    const float volume = ReadBackgroundVolume((dat / "SND/Snd.ini").string(), name);
    EXPECT_GT(volume, 0.2f);
    EXPECT_LT(volume, 1.0f);
    EXPECT_TRUE(std::filesystem::exists(dat / "BMP" / (std::string(name) + ".bmp")));
  }
}

// The shipped sets load on the board; the kind 3 set's black figures play
// their own sections, the kind 2 set's those of their white partners.
TEST(ShippedAnimatedSet, BothKindsLoadAndTheirFiguresPlayTheirSections) {
  const std::filesystem::path shipped = QV_SHIPPED_DAT_DIR;
  BoardFolder folder(BoardFolder::Packs{{"A0_Test.dat", TestScene3D()}});
  for (const char* file :
       {"C0_Puppets.dat", "D4_Marionettes.dat", "SCP/Puppets.scp", "SCP/Marionettes.scp",
        "SCP/Mouse/Puppets.scp", "SCP/Mouse/Marionettes.scp"}) {
    std::filesystem::create_directories((folder.dat() / file).parent_path());
    std::filesystem::copy_file(shipped / file, folder.dat() / file);
  }
  ScanDatCatalogue();
  TheDisplayBoardServices().create3D = Create3DDisplay;
  std::unique_ptr<BoardView> view = TestSetView();
  for (const auto& [name, ownBlack] : {std::pair{"Puppets", false}, {"Marionettes", true}}) {
    SCOPED_TRACE(name);
    BoardSetInfo set;
    ASSERT_TRUE(FindBoardSet(set, name));
    EXPECT_EQ(set.kind, ownBlack ? kSetAnimatedBracketed : kSetAnimated);
    auto* board = dynamic_cast<DisplayBoard3D*>(view->Display());
    ASSERT_NE(board, nullptr);
    std::string error;
    ASSERT_TRUE(board->LoadBoardSet(set, &error)) << error;
    EXPECT_TRUE(board->HasAnimatedFigures());
    EXPECT_EQ(board->FigureCount(), 32);
    EXPECT_TRUE(board->HasHand());
    ASSERT_NE(board->Environment(), nullptr);
    EXPECT_EQ(board->Capabilities().effectKind, ownBlack ? 4 : 0);
    const FigureAnimationControl* black = ControlAt(*view, kE7);
    const FigureAnimationControl* white = ControlAt(*view, kE2);
    ASSERT_NE(black, nullptr);
    ASSERT_NE(white, nullptr);
    ASSERT_NE(black->Figure().Section(), nullptr);
    EXPECT_EQ(black->Figure().Section() == &board->FigureScripts()->sections[1], !ownBlack);
    EXPECT_EQ(black->Figure().Section() == &board->FigureScripts()->sections[0], ownBlack);
    // Every figure's part of the same name keeps its own picture: white
    // puppets stay light, black ones dark.
    const auto bodyTexture = [&](int square) -> const r3d::Texture* {
      r3d::Object* figure = board->FigureObject(view->PieceObjectAt(square));
      r3d::Object* body = figure != nullptr ? FindSubObjectContaining(*figure, "<Body>") : nullptr;
      if (body == nullptr || body->geometry == nullptr || body->geometry->materials.empty())
        return nullptr;
      return body->geometry->materials[0]->texture.get();
    };
    if (!ownBlack) {
      ASSERT_NE(bodyTexture(kE2), nullptr);
    }
    if (bodyTexture(kE2) != nullptr) {
      EXPECT_NE(bodyTexture(kE2), bodyTexture(kE7));
      EXPECT_NE(bodyTexture(kE2)->rgba, bodyTexture(kE7)->rgba);
    }
  }
  view.reset();
  TheDisplayBoardServices() = {};
}

TEST(AnimatedSetNames, EachKindNamesItsObjectsAndThePrefixedPartsFindTheirs) {
  EXPECT_EQ(SetObjectName(0, false, false), "PawnB");
  EXPECT_EQ(SetObjectName(0, true, false), "<Pawn>B");
  EXPECT_EQ(SetObjectName(11, true, true), "<KingW>");
  EXPECT_EQ(SetObjectName(12, true, true), "Field");
  EXPECT_EQ(SetObjectName(kSceneMouse1, true, false), "<Mouse1>");
  EXPECT_EQ(SetObjectName(kSceneEnv, false, false), "");
  EXPECT_EQ(SetObjectName(23, true, false), "");
  const std::tuple<const char*, bool, int> cases[] = {
      {"<Knight>W", false, 5},   {"<KnightW>", true, 5},   {"<KnightW>", false, -1},
      {"<b_Knight>W", false, 5}, {"<h1KingB>", true, 10},  {"<p01Env>", false, kSceneEnv},
      {"<p01Mouse0>", true, 20}, {"<gSword>", false, -1},  {"Field", true, 12},
      {"<b_Field", false, -1},   {"<x_Pawn>B", false, -1}, {"", false, -1},
  };
  for (const auto& [name, bracket, index] : cases)
    EXPECT_EQ(AnimatedSetObjectIndex(name, bracket), index) << name;
}

}  // namespace
}  // namespace qv

// Qt's FFmpeg decoder (Qt 6.4), which decodes a set's music, keeps a few
// bytes of libav's per decode, out of our reach: the leak check leaves
// libav's own allocations alone.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libavutil.so\nleak:libavformat.so\nleak:libavcodec.so\n";
}
