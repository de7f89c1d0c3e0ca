// The display of 3D board sets: the set's scene (board, frame, squares,
// letters, figure templates, marker materials), the camera that circles the
// board centre, picking and dragging of figures, and the drawing passes of a
// frame. Nothing is drawn on change: every change sets the redraw flag, the
// main loop steps the board and, only while the flag is set, draws one frame
// through a render device (the GL surface in the board window, or a test's
// recording device). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anim3d/figure_anim_player.h"
#include "anim3d/figure_anim_script.h"
#include "anim3d/mouse_hand.h"
#include "anim3d/transition_manager.h"
#include "board/display_board.h"
#include "board/scene_file.h"
#include "render3d/board_motion.h"
#include "render3d/camera.h"
#include "render3d/effects/dyn_shadow.h"
#include "render3d/render_device.h"
#include "render3d/scene.h"
#include "render3d/tga_image.h"
#include "render3d/ui/board_effects.h"

namespace qv {

class BoardView;
class CFontTGA;
class FigureAnimBoard;
class GlBoardSurface;
class Menu3D;
struct BoardArrow;

// Board size and camera distance.
inline constexpr int kBoardSizeMin = 1100;
inline constexpr int kBoardSizeMax = 5000;
inline constexpr float kCamDistanceMin = 36.9f;
inline constexpr float kCamDistanceMax = 150.0f;
inline constexpr float kCamDistanceStartRoom = 350.0f;
inline constexpr float kMaxTilt = 1.2566371f;  // pi / 2.5
inline constexpr float kDragRadiansPerPixel = 3.14159265f / 350.0f;

// The camera distance of a board size (clamped into its range); far is the
// start room's upper bound.
float CameraDistanceOfSize(int size, float upper = kCamDistanceMax);

// The highlight kind of a square's highlight mask (bits 0x08 and 0x20 the last
// move, 0x02 and 0x04 coverage; the mark bits 0x7C0 do not count), a mask of
// the draw types 1, 2, 4, 8, 16 and 32.
int HighlightKindOfMask(std::uint32_t mask, bool lightSquare);
// The cursor mark of a mask: 1..4 for bits 0x40, 0x80, 0x100, 0x200; 0 none.
int CursorMarkOfMask(std::uint32_t mask);

// Cursor-material slots of a set's "Cursors" object.
inline constexpr int kCursorDropTarget = 0;
inline constexpr int kCursorHeldSprite = 1;
inline constexpr int kCursorHighlightFirst = 2;  // types 1, 2, 4, 8, 16, other
inline constexpr int kCursorMarkFirst = 8;       // cursor marks 1..4
inline constexpr int kCursorTargetMark = 12;
inline constexpr int kCursorBannerFirst = 13;  // White won, Black won, drawn
inline constexpr int kCursorSlotCount = 16;
// The slots from the "Cursors" object's materials (a slot whose material the
// object lacks is null).
std::vector<std::shared_ptr<r3d::Material>> CursorSlots(
    const std::vector<std::shared_ptr<r3d::Material>>& materials);

// The local frame loop of the move animations: the restricted message pump,
// the frame clock (seconds since the last frame), the start of a profiled
// frame and the drawing of the current board. The main loop's by default;
// tests put their own clock and input.
struct AnimationLoop {
  std::function<void()> pump;
  std::function<float()> frameSeconds;
  std::function<void()> startFrame;
  std::function<void()> render;
};

// The light levels the fade gives: the ambient and sun lights' intensities
// and the factor of the background's colour, each 1 when nothing is dimmed.
struct LightLevels {
  float ambient = 1;
  float sun = 1;
  float colour = 1;
};

// What a frame draws besides the board and its figures, chosen each frame:
// the shadow type (0 none, 1 blobs, 2 rendered, 3 volumes), glare, and the
// figures mirrored in the board.
struct FrameRenderOptions {
  int shadowType = 0;
  bool glare = false;
  bool mirror = false;
};
struct RenderOptionInputs {
  bool startRoom = false;
  int shadowOption = 0;        // "3D_shadow_type"
  bool reflectOption = false;  // "3D_pieces_can_reflect"
  bool animatedFigures = false;
  int pieceEffect = 0;
  bool canMirror = false;      // the set has a mirror
  bool glarePossible = false;  // its resources are there and the pieces show
  bool glareSetting = false;
};
// The start room has blob shadows, and glare and the mirror whenever they can
// be drawn; the rooms follow their options.
FrameRenderOptions ChooseFrameRenderOptions(const RenderOptionInputs& in);

// Red/cyan stereo: the two eyes stand sep = (distance - 36.9) x 4.14 /
// upper + 0.46 apart along the camera's right (upper 350 in the start room,
// 150 elsewhere), the left eye each side turned by atan(sep / 2 / distance)
// so that both look at the point the camera looks at from that distance.
struct StereoEyes {
  r3d::Camera left;
  r3d::Camera right;
  float separation = 0;
  float angle = 0;
};
StereoEyes StereoEyeCameras(const r3d::Camera& camera, float camDistance, bool startRoom);
// The colour channels of each eye: red (and alpha) for the left, green and
// blue (and alpha) for the right.
inline constexpr int kLeftEyeChannels = 9;
inline constexpr int kRightEyeChannels = 7;

// What the frame statistics overlay shows.
struct FrameStatisticsValues {
  std::uint32_t framesPerSecond = 0;
  float actionShare = 0, renderShare = 0, otherShare = 0;  // per cent of 1/60 s
  r3d::RenderDevice::DrawCounts drawn;
  std::uint32_t textureKB = 0, memoryKB = 0, allTextureKB = 0;
  std::array<std::uint32_t, 5> effectCounters{};  // cube faces, their faces, shadows
  std::uint32_t renderSteps = 0;
};
std::string FrameStatisticsText(const FrameStatisticsValues& values);
// The overlay's dark box at the view's top left, in view pixels.
inline constexpr float kStatisticsBoxWidth = 140;
inline constexpr float kStatisticsBoxHeight = 255;
// The scale (at most 1) at which the font lays every line of the text out
// within width x height pixels.
float StatisticsTextScale(const CFontTGA& font, std::string_view text, float width, float height);

// The field of view the intro flight opens from (0.9 pi) and the normal one.
inline constexpr float kIntroStartFov = 2.827433f;
inline constexpr float kNormalFov = 0.78539816f;

class DisplayBoard3D : public DisplayBoard {
 public:
  explicit DisplayBoard3D(BoardView* view);
  ~DisplayBoard3D() override;

  // Builds the set's scene from a pack; false (error set, previous set kept)
  // for a pack that lacks what a 3D set needs, names a required object twice,
  // hangs a set object inside a figure, "Cursors", "Shadow" or "Mirror" (the
  // loader takes those out of the scene), or reaches absurdly far.
  bool LoadScene(const SceneFile& scene, std::string* error = nullptr);

  bool LoadBoardSet(const BoardSetInfo& set) override;
  // The same, with what kept the set from loading in error.
  bool LoadBoardSet(const BoardSetInfo& set, std::string* error);
  bool IsActive() const override { return active_; }
  // A flat set shows here only while a change to or from it plays.
  bool IsFlatSet() const override { return flatSet_; }
  // Kinds 2 and 3: figures that animation scripts drive, the animated hand
  // and the environment's emitters.
  bool HasAnimatedFigures() const override { return animatedSet_; }
  // An animated set's hand: "<Mouse0>" and four copies of "<Mouse1>", each
  // with its own geometry and materials (null where the set has none).
  const std::array<std::shared_ptr<r3d::Object>, 5>& HandObjects() const { return handObjects_; }
  // An animated set's "<Env>" (null without one).
  r3d::Object* Environment() const { return environment_; }
  // An animated set's figure scripts (null for other sets), and the board as
  // the figure controllers see it.
  FigureAnimScript* FigureScripts() const { return figureScripts_.get(); }
  AnimBoard& FigureBoard() const;
  // Why the last set load failed on its figure script ("" when it did not).
  const std::string& ScriptError() const { return scriptError_; }
  // The 3D hand of an animated set.
  MouseHand& Hand() { return hand_; }
  bool HasHand() const override { return animatedSet_ && handObjects_[0] != nullptr; }
  void AnimateHand(int action, int step, int square) override {
    if (animatedSet_) hand_.Animate(action, step, square);
  }
  void SetHandShown(bool on) override { hand_.SetShown(on); }
  int HandMode() const override { return animatedSet_ ? hand_.AnimType() : 0; }
  MouseAnimScript* MouseScripts() const { return mouseScripts_.get(); }
  // The sample of the win or draw sound (0 none).
  std::int32_t EndSoundHandle() const { return endSound_; }
  DisplayCapabilities Capabilities() const override;
  // The figures' piece effects.
  const BoardEffects& Effects() const { return effects_; }

  PieceFigure* CreatePieceFigure(BoardSquare& record, int square, bool ghost) override;
  void ReleasePieceFigure(PieceFigure* figure) override;
  void SetSquarePieceHidden(BoardSquare& record, int keepPiece) override;
  void PlaceFigureOnSquare(PieceFigure* figure, int square) override;
  void SetObjectOpacity(PieceFigure* figure, float opacity) override;
  // Slides the figure to its square (knights hop, a castling rook swings
  // out) in a frame loop of its own, or puts it there at once (animate off,
  // speed not above 0, already there). A key or click on the board ends it.
  // speed is a percentage (100: a slide of d units takes sqrt(d / 40) s).
  void AnimateMove(PieceFigure* moving, PieceFigure* met, int to, std::uint16_t flags, bool animate,
                   int speed) override;
  bool IsAnimating() const override { return moveAnimating_; }
  // One frame of an animation's loop: the frame step, then the abort test on
  // the board's input channels.
  void AnimationFrameStep(float seconds);
  void SetAnimationLoop(AnimationLoop loop) { loop_ = std::move(loop); }

  // The figures' reactions to the game and the result banner.
  void SelectFigure(int square) override;
  void ClearGameOver() override;
  void ReactToCapture() override;
  void SetGameResult(int result, int whiteKind, int blackKind) override;
  void ShowGameOver();
  void PlayEndSound();
  // An animated set's background music, looping at its Snd.ini volume while
  // the set shows and the piece sounds are the thematic ones (setting 2);
  // stopped otherwise. Called after every set load.
  void StartBackgroundMusic();
  void StopBackgroundMusic();
  // The playing music's effect id; 0 without.
  std::int32_t BackgroundMusicHandle() const { return backgroundMusic_; }
  // An animated set's move: the mover's script plays it (with its victim's
  // death) in a frame loop that ends with the mover's animation, or at the
  // castling king's event that hands the rook its turn.
  void PlayFigureMove(PieceFigure* moving, PieceFigure* victim, int to, std::uint16_t flags);
  bool GameOverShown() const { return gameOverShown_; }
  bool ResultPending() const { return resultPending_; }
  bool BannerVisible() const { return bannerVisible_; }
  float BannerTime() const { return bannerTime_; }
  int GameResult() const { return gameResult_; }

  // The timed effects of the figure scripts: a camera shake (presets 0..2),
  // a square's flip (kind 0) or tip-up (kind 1) by square index (file x 8 +
  // rank), and a fade of the lights.
  void StartCameraShake(int preset);
  void StartSquareEffect(int kind, int index, float direction);
  void StartLightFade(float in, float hold, float out, float ambient, float sun, float colour);
  void StartIntroCamera();
  bool CameraShakeRunning() const { return shake_.Running(); }
  bool SquareEffectRunning() const { return squareEffect_.Running(); }
  bool LightFadeRunning() const { return lightFade_.Running(); }
  LightLevels Lights() const { return lights_; }
  // The rotation in radians as the frame step keeps it (0..2 pi).
  float RotationRadians() const { return rotation_; }
  // The camera moved by input in this frame (the window skips its square
  // clicks then).
  bool CameraMovedByInput() const { return cameraMoved_; }
  // A frame is wanted: a redraw is pending, or the keys, a settling turn or
  // an effect move the view.
  bool WantsFrames() const;

  // The highlight types of a square (Board88); types exactly 1 restart its
  // sprite: 16 frames on the held piece's square while it is dragged, else
  // the last frame alone.
  void SetSquareHighlight(int square, int types);
  // The sprite frame of a square's type-1 highlight.
  int SquareSpriteFrame(int square) const;

  void OnHighlightChanged() override { MarkSquaresDirty(); }
  void OnMarkChanged() override { MarkSquaresDirty(); }
  void Invalidate() override { redrawPending_ = true; }
  void OnLabelChanged() override { redrawPending_ = true; }
  void InvalidateAll() override { MarkSquaresDirty(); }
  void InvalidateFacing() override { redrawPending_ = true; }
  void OnBackgroundChanged() override;
  void Refresh(bool render) override;
  void Paint(QPainter&) override {}

  void Resize(const QRect* rect) override;
  QRect BoardScreenRect() const override;
  void SetBoardOffset(int x, int y, bool centred) override;
  void GetBoardOffset(int& x, int& y, bool centred) const override;
  void SetBoardSize(int size) override;
  int GetBoardSize() const override { return boardSize_; }
  void SetTilt(int milli) override;
  int GetTilt() const override { return tiltMilli_; }
  void SetRotation(int milli) override;
  int GetRotation() const override { return rotationMilli_; }
  void UpdateCamera(std::uint32_t flags) override;
  int DistanceClass() const override;
  // The 3D board reads its keys each frame from the input channels.
  void CameraKey(int /*key*/, bool /*down*/) override {}

  bool DragPan(int x, int y, bool begin) override;
  bool DragZoom(int x, int y, bool begin) override;
  bool DragRotate(int x, int y, bool begin) override;
  bool DragPiece(int x, int y, int code) override;

  int PickSquare(int x, int y, int* square) override;
  int BoardSquareAtPoint(int x, int y, bool exact) const override;
  bool IsBeyondBoardCorner(int x, int y) const override;
  void OnMouseMove(int x, int y) override;

  // The frame: the per-frame step, then (while a redraw is pending) the
  // drawing through a device.
  void ControlFrame(float seconds);
  bool RedrawPending() const { return redrawPending_; }
  void RenderFrame(r3d::RenderDevice& device);
  // The passes of one frame, in their fixed order.
  void RenderBoard(r3d::RenderDevice& device);

  // The change from the set shown before to the one just loaded, when the
  // view's transition flag asks for it: the previous set stays beside the new
  // one while the transition of the change runs in a frame loop of its own,
  // each frame drawn, and goes when the transition is done. Returns when the
  // change is over; the flag is cleared.
  void RunSetChange();
  // One frame of the change.
  void TransitionStep(float seconds);
  bool SetChangeRunning() const { return change_ != nullptr; }
  // A frame during a change: the background, both sets' objects as the
  // transition shows them, and both sets' figures; no markers or labels.
  void RenderBoardTransition(r3d::RenderDevice& device);

  // The world centre of a square (Board88) at a height in hundredths of a
  // unit above the board; false off the board or without a board.
  bool SquareCentre(int square, float hundredths, r3d::Vec3& out) const;
  const r3d::Camera& Camera() const { return camera_; }
  r3d::Object* SceneRoot() const { return root_.get(); }
  r3d::Object* FigureObject(PieceFigure* figure) const;
  int FigureCount() const { return static_cast<int>(figures_.size()); }
  int HighlightKindAt(int square) const;
  bool DropTargetShown() const { return dropTargetShown_; }
  // The engine's own start and stop: the pictures, and the glare resources
  // unless glare cannot be drawn ([settings] "OpenGL" asks for reduced
  // effects). Stopping twice stops once; a stopped board draws nothing.
  void Start3D();
  void Shutdown3D();
  // Glare is drawn in the frames to come (set by each frame's step).
  bool GlareOn() const { return glareOn_; }
  // The statistics overlay's text as last drawn.
  const std::string& StatisticsText() const { return statisticsText_; }
  // The set has a "Mirror" and a board and frame that mirror; the mirror and
  // the shadow type of the frames to come (set by each frame's step).
  bool CanReflect() const { return mirror_ != nullptr; }
  bool MirrorOn() const { return mirrorOn_; }
  int ShadowType() const { return shadowType_; }
  bool IntroRunning() const { return introRunning_; }
  // A figure's shadow controller (null on flat sets or for no figure).
  const r3d::DynShadow* FigureShadow(PieceFigure* figure) const;
  bool HasGlareResources() const { return glareMaterials_[0] != nullptr; }
  // The room background's texture; null while the gradient shows.
  const r3d::Texture* BackgroundTexture() const { return backgroundMaterial_->texture.get(); }
  // The start page's scene menu shown in the view (null: none). While one
  // is attached the camera is the scene's: the board's own steps (intro,
  // keys, drags, resizes) leave its place alone.
  void AttachSceneMenu(Menu3D* menu);
  Menu3D* SceneMenu() const { return menu3D_; }
  bool CameraLocked() const { return cameraLocked_; }
  r3d::Camera& MainCamera() { return camera_; }
  // The pointer in view pixels, as last moved over the board.
  void PointerPosition(int& x, int& y) const {
    x = pointerX_;
    y = pointerY_;
  }
  // The surface that draws this board in its window (null without one).
  void SetSurface(std::unique_ptr<GlBoardSurface> surface);
  GlBoardSurface* Surface() const { return surface_.get(); }

 private:
  friend class FigureAnimBoard;
  struct Figure;
  Figure* AsFigure(PieceFigure* figure) const;
  Figure* FigureOfObject(const r3d::Object* object) const;
  // The figure controller each figure of an animated set carries.
  static FigureAnimationControl* ControlOf(const Figure* figure);
  // Binds a new figure's controller to its script section and puts it at
  // rest.
  void AttachFigureControl(Figure& figure);
  // The figure scripts of an animated set: false with the reader's message.
  bool ReadFigureScripts(const BoardSetInfo& set, std::string* error);
  // A king of an animated set still plays its speech.
  bool KingsSpeaking() const;
  // The figure index of what a square shows (its ghost while that shows); -1
  // for none.
  int ShownFigureIndex(const BoardSquare& record) const;
  bool HasBoard() const { return active_ && field_ != nullptr; }
  bool LoadSetPack(const BoardSetInfo& set, std::string* error);
  // The parts of the frame step.
  // The lobby's board while the start screen shows.
  bool InStartRoom() const;
  void IntroFlight(float seconds);
  void KeyboardControl(float seconds);
  void StepSquareEffect(float seconds);
  void StepLightFade(float seconds);
  void StepSquareSprites(float seconds);
  void RestoreLights();
  // The abort of a running animation: the shake, the square effect and the
  // dimmed lights end at once.
  void EndEffectsNow();
  // Runs the loop's steps once: false when the board stopped being active.
  float NextFrameSeconds();
  void SetRotationRadians(float r);
  r3d::Object* SquareObject(int index) const;
  struct SquareSprite {
    int frame = 0;
    float frameTime = 0;
    float frameDuration = 0.04f;
    int frameCount = 1;
  };
  void MarkSquaresDirty();
  // The square of a piece being dragged; its change redoes the squares.
  void FollowHeldSquare();
  void UpdateSquareStates();
  int MeasureCentringShift() const;
  void SetCameraViewport();
  std::optional<r3d::Vec3> BoardHit(int x, int y) const;
  // The file and rank (unclamped) of a point on the board plane.
  void FileAndRank(const r3d::Vec3& hit, int& file, int& rank) const;
  void SetDropTarget(int square);
  bool BlackOnBottom() const;
  bool PiecesHidden() const;
  // The figures' piece effects: a frame's step, and the metal figures' cube
  // faces drawn before the frame.
  void StepFigureEffects(float seconds);
  // Answers the cube faces drawn.
  int DrawFigureReflections(r3d::RenderDevice& device);
  // While a change runs: both sets' metal and glass figures step and draw
  // their faces, each seeing its own set as the change shows it.
  void StepChangeEffects(float seconds);
  int DrawChangeReflections(r3d::RenderDevice& device);
  std::vector<r3d::Object*> KeptFigureObjects() const;
  // What else the reflections show (the letters shown, as bits).
  std::uint32_t sceneLook_ = 0;
  // Draws once, or with stereo on once for each eye in its channels, the
  // camera standing where that eye does.
  void DrawForEachEye(r3d::RenderDevice& device, const std::function<void()>& draw);
  // The statistics text in font 0 over a dark box at the top left.
  void DrawFrameStatistics(r3d::RenderDevice& device);
  std::vector<r3d::Object*> FigureObjects() const;
  // The quad over a square; cell: the part of the texture it shows (all of
  // it without).
  void DrawSquareQuad(r3d::RenderDevice& device, const r3d::Material& material, int square,
                      float hundredths, bool turned, const SpriteCellUv* cell = nullptr);
  void DrawMarkers(r3d::RenderDevice& device);
  void DrawArrows(r3d::RenderDevice& device);
  void DrawArrow(r3d::RenderDevice& device, const BoardArrow& arrow);
  // The mini-game marks A, C and B, the piece icons.
  void DrawMiniGameMarks(r3d::RenderDevice& device);
  void DrawPieceIcons(r3d::RenderDevice& device);
  // The pictures of the data folder: marks, icons and arrows; a missing or
  // damaged file leaves its slot empty.
  void LoadPictureMaterials();
  std::shared_ptr<r3d::Material> PictureMaterial(const std::string& relative);
  // The room's background picture as the background material's texture, or
  // none for the gradient.
  void UpdateBackgroundTexture();
  void DrawBackground(r3d::RenderDevice& device);
  // The frame's highlights into a texture, blurred and added over the frame.
  void RenderGlare(r3d::RenderDevice& device);
  void AdoptMirror(std::shared_ptr<r3d::Object> mirror);
  void ChooseRenderOptions();
  // The figures seen in the mirror, drawn where the mirror lies.
  void MirrorPass(r3d::RenderDevice& device);
  // Board, squares and frame; with mirror, their first materials in their
  // mirror state over the reflection.
  void DrawBoardObjects(r3d::RenderDevice& device, bool mirror);
  // The piece shadows: each shown figure's shadow brought up to date, the
  // shadows laid on the board (blobs and pictures), and the volumes'
  // darkening of what they hold (after the figures).
  // The figures of one set that cast shadows, and the ground they fall on.
  struct ShadowCasters {
    std::vector<Figure*> figures;
    const std::vector<std::shared_ptr<r3d::Material>>* blobs = nullptr;
    float ground = 0;            // the board's surface
    bool raisedSquares = false;  // squares standing on the field
    bool animated = false;
  };
  // The current set's shown, visible pieces (not ghosts) that carry a
  // shadow; while a change runs, on the squares it shows them on, and the
  // previous set's likewise.
  std::vector<ShadowCasters> ShadowCasterSets();
  void DrawPieceShadows(r3d::RenderDevice& device, const std::vector<ShadowCasters>& sets);
  // The shadow work a frame does once, before any eye draws (it depends on
  // the light and the figures, not on the camera): the casters, their
  // pictures and volumes brought up to date while every channel is
  // written, the blob and picture quads laid on the ground. What a figure
  // receives from the others is found once a frame too, when first drawn.
  struct FrameShadows {
    bool prepared = false;
    std::vector<ShadowCasters> casters;
    std::vector<std::pair<const r3d::Material*, std::array<r3d::QuadVertex, 4>>> quads;
    std::map<const Figure*, std::optional<r3d::ReceivedShadow>> received;
  };
  void PrepareFrameShadows(r3d::RenderDevice& device);
  void LayShadowQuads(const std::vector<ShadowCasters>& sets);
  void DrawShadowQuads(r3d::RenderDevice& device);
  // ReceivedShadowOf, kept for the rest of the frame.
  bool FrameReceivedShadow(const Figure& receiver, r3d::ReceivedShadow& out);
  void StencilShadowPass(r3d::RenderDevice& device, bool mirror);
  // The shadow another figure casts on this one (blobs and pictures); false
  // for none.
  bool ReceivedShadowOf(const Figure& receiver, r3d::ReceivedShadow& out);
  // The figures whose shadows are drawn: the current set's shown, visible
  // pieces (not ghosts) that carry a shadow.
  template <typename Fn>
  void ForEachShadowFigure(Fn fn);
  void DrawResultBanner(r3d::RenderDevice& device);
  void DrawFigures(r3d::RenderDevice& device);
  // The scene menu's floor with the board mirrored in it, and the scene
  // over the board.
  void DrawSceneMenuFloor(r3d::RenderDevice& device, bool boardDepthDrawn = false);
  void DrawSceneMenu(r3d::RenderDevice& device, const r3d::Camera& camera);
  // What the floor mirrors: board, squares, frame, letters and figures, then
  // the scene itself, seen by the mirrored camera.
  void DrawMirroredBoard(r3d::RenderDevice& device, const r3d::Camera& mirrored);
  // The board, its squares and frame, the letters and the figures, as the
  // glare pass and the scene menu's mirror draw them.
  void DrawBoardLettersAndFigures(r3d::RenderDevice& device);
  // Each square's label in the label font, lying on the square; none
  // without the font.
  void DrawSquareLabels(r3d::RenderDevice& device);

  // The previous set while a change runs: its scene, its figures and, by
  // board-view square, the figure objects it showed.
  struct KeptSet {
    std::shared_ptr<r3d::Object> root;
    r3d::Object* field = nullptr;
    r3d::Object* frame = nullptr;
    r3d::Object* lettersWhite = nullptr;
    r3d::Object* lettersBlack = nullptr;
    r3d::Object* shadowField = nullptr;
    std::vector<r3d::Object*> looseSquares;
    std::vector<std::unique_ptr<PieceFigure>> figures;
    std::array<r3d::Object*, 64> pieces{};
    std::array<r3d::Object*, 64> ghosts{};
    std::array<r3d::Object*, 64> shown{};
    r3d::Vec3 centre;
    bool flat = false;
    bool animated = false;
    // Its blob shadows by piece kind, and whether its figures keep live cube
    // textures (metal or glass).
    std::vector<std::shared_ptr<r3d::Material>> blobMaterials;
    bool cubes = false;
    // Its stored animations, out of the global list once the change is over.
    std::vector<std::shared_ptr<r3d::RuntimeInstance>> animations;
    // Its figure scripts and rest poses, which its figures point into.
    std::unique_ptr<FigureAnimScript> scripts;
    std::array<std::shared_ptr<r3d::Object>, 12> templateHolders{};
    ~KeptSet();
  };
  // Moves the shown set and its figures into kept_.
  void KeepScene();
  void ReleaseKeptScene();
  void FillTransitionBoard(TransitionBoard& board) const;
  void DrawTransitionSet(r3d::RenderDevice& device, const TransitionSet& set,
                         const std::vector<r3d::Object*>& looseSquares);
  void DrawTransitionFigures(r3d::RenderDevice& device);

  BoardView* view_;
  bool active_ = false;
  std::unique_ptr<KeptSet> kept_;
  std::unique_ptr<FigureAnimScript> figureScripts_;
  std::unique_ptr<FigureAnimScript> pendingScripts_;  // for the scene LoadScene gets next
  std::string setName_, pendingSetName_;
  std::string scriptError_;
  std::unique_ptr<AnimBoard> figureBoard_;
  static std::unique_ptr<AnimBoard> MakeFigureBoard(DisplayBoard3D& board);
  // Per figure index: a holder with a copy of the template, paired with the
  // figures (each a holder with its copy) when they go back to rest.
  std::array<std::shared_ptr<r3d::Object>, 12> templateHolders_{};
  MissingAnimationLog missingAnimations_;
  // The hand: its scripts, its two templates ("<Mouse0>", "<Mouse1>") as the
  // rest poses of its objects, and the record that places it.
  std::unique_ptr<MouseAnimScript> mouseScripts_;
  std::unique_ptr<MouseAnimScript> pendingMouseScripts_;
  std::array<std::shared_ptr<r3d::Object>, 2> handTemplates_{};
  MouseHand hand_;
  int wakeX_ = 0;
  int wakeY_ = 0;
  // Binds the hand's controller and puts the hand at the pointer.
  void SetUpHand();
  // The camera's frame the hand hangs in, and the hand object in it.
  std::shared_ptr<r3d::Object> handFrame_ = std::make_shared<r3d::Object>("<HandFrame>");
  r3d::Object* handInFrame_ = nullptr;
  void DrawHand(r3d::RenderDevice& device);
  // "<Env>" with its emitters' particles.
  void DrawEnvironment(r3d::RenderDevice& device);
  // Particles of emitters without a material of their own.
  r3d::Material particleMaterial_{"Particle", {1, 1, 1, 1}, nullptr, false};
  std::int32_t endSound_ = 0;
  std::int32_t backgroundMusic_ = 0;
  std::unique_ptr<TransitionBoard> change_;
  bool changing_ = false;
  bool flatSet_ = false;
  bool pendingFlat_ = false;      // the scene LoadScene gets next is a flat set's
  bool pendingAnimated_ = false;  // ... an animated set's
  bool pendingBracketNames_ = false;
  bool animatedSet_ = false;
  bool bracketNames_ = false;  // a kind 3 set: black figures never borrow white sections
  std::array<std::shared_ptr<r3d::Object>, 5> handObjects_{};
  r3d::Object* environment_ = nullptr;
  // The set's stored animations, which it put into r3d::GlobalInstances().
  std::vector<std::shared_ptr<r3d::RuntimeInstance>> animations_;
  // Calls fn for each figure animation control of a figure's holder.
  static void ForEachFigureControl(r3d::Object& figure,
                                   const std::function<void(r3d::Controller&)>& fn);
  // The controllers of an animated set's scene and figures, one frame.
  void StepAnimatedObjects(float seconds);
  bool redrawPending_ = true;
  bool squaresDirty_ = true;

  std::shared_ptr<r3d::Object> root_;
  r3d::Object* field_ = nullptr;
  r3d::Object* frame_ = nullptr;
  r3d::Object* lettersWhite_ = nullptr;
  r3d::Object* lettersBlack_ = nullptr;
  r3d::Object* shadowField_ = nullptr;
  // The squares' area in the world; its top is the board surface.
  r3d::Vec3 boardMin_;
  r3d::Vec3 boardMax_;
  // Square objects that are not part of the field's own subtree.
  std::vector<r3d::Object*> looseSquares_;
  std::array<std::shared_ptr<r3d::Object>, 12> templates_{};
  std::vector<std::shared_ptr<r3d::Material>> cursorMaterials_;  // by slot
  std::vector<std::shared_ptr<r3d::Material>> cursorObjectMaterials_;
  std::shared_ptr<r3d::Material> dropMaterial_;
  std::shared_ptr<r3d::Material> backgroundMaterial_;
  std::shared_ptr<r3d::Material> arrowMaterial_;  // codes without a style
  // Materials by table slot: mark value v in slot v - 1, icons by set and
  // figure index, arrows by style with head, body and tail.
  std::array<std::shared_ptr<r3d::Material>, 23> markAMaterials_{};
  std::array<std::shared_ptr<r3d::Material>, 4> markBMaterials_{};
  std::array<std::shared_ptr<r3d::Material>, 2> markCMaterials_{};
  std::array<std::array<std::shared_ptr<r3d::Material>, 12>, 2> iconMaterials_{};
  std::array<std::array<std::shared_ptr<r3d::Material>, 3>, 19> arrowMaterials_{};
  r3d::TextureManager pictureTextures_;
  std::array<std::int32_t, 64> markA_{};  // by view row x 8 + file
  std::array<std::int32_t, 64> markB_{};
  std::array<std::int32_t, 64> markC_{};
  bool backgroundDirty_ = true;
  int backgroundPictureWidth_ = 0;
  int backgroundPictureHeight_ = 0;
  bool started_ = false;
  bool reducedEffects_ = false;  // [settings] "OpenGL" at the start
  BoardEffects effects_;
  // The glare pass's targets: the scene, then two small buffers the blur
  // goes back and forth between.
  std::array<std::shared_ptr<r3d::Material>, 3> glareMaterials_{};
  std::shared_ptr<r3d::Material> statisticsMaterial_;
  std::string statisticsText_;
  bool glareOn_ = false;
  // The background was drawn once for both eyes of the stereo pair.
  bool backgroundShared_ = false;
  // The stereo pair and the statistics as the last frame step found them.
  bool stereoShown_ = false;
  bool statisticsShown_ = false;
  bool mirrorOn_ = false;
  int shadowType_ = 0;
  // The figures drawn now take the shadows falling on them.
  bool receivingShadows_ = false;
  FrameShadows frameShadows_;
  // The intro flight's running flag as the shadows last saw it.
  bool shadowIntroRunning_ = true;
  // The set's blob shadows by piece kind (pawn .. king).
  std::vector<std::shared_ptr<r3d::Material>> blobMaterials_;
  int pieceEffect_ = 0;
  // The mirror object of a set that mirrors (null otherwise) and the board's
  // and frame's first materials that switch to their mirror state.
  std::shared_ptr<r3d::Object> mirror_;
  std::vector<std::shared_ptr<r3d::Material>> mirrorMaterials_;
  r3d::TextureManager textures_;
  std::vector<std::unique_ptr<Figure>> figures_;

  r3d::Camera camera_;
  int viewWidth_ = 0;
  int viewHeight_ = 0;
  int offsetX_ = 0;
  int offsetY_ = 0;
  bool offsetPlaced_ = false;
  int boardSize_ = 2720;
  float camDistance_ = 66.5f;
  float tilt_ = 0;
  int tiltMilli_ = 0;
  float rotation_ = 0;
  int rotationMilli_ = 0;
  int centringShift_ = 0;
  CameraDragAnchor anchor_;
  int pointerX_ = 0;
  int pointerY_ = 0;
  std::array<std::uint8_t, 64> highlightKinds_{};  // by Board88 row x 8 + file
  std::array<std::uint8_t, 64> cursorMarks_{};
  std::array<std::uint8_t, 64> targetMarks_{};
  int dropTarget_ = 255;
  bool dropTargetShown_ = false;
  std::array<SquareSprite, 64> sprites_{};  // by Board88 row x 8 + file
  int heldSquare_ = 255;

  AnimationLoop loop_;
  bool moveAnimating_ = false;
  bool abortRequested_ = false;
  bool gameOverShown_ = false;
  bool resultPending_ = false;
  bool bannerVisible_ = false;
  float bannerTime_ = 0;
  int gameResult_ = 0;
  int resultKinds_[2] = {0, 0};
  bool lightsDimmed_ = false;
  LightLevels lights_;

  // The intro flight and the keyboard's camera.
  float introElapsed_ = 0;
  float introFov_ = kIntroStartFov;
  float introStartRotation_ = 0;
  bool introRunning_ = true;
  bool introWasRunning_ = false;
  r3d::KeyboardTurn turn_;
  bool cameraMoved_ = false;
  bool cameraChanged_ = false;
  r3d::CameraShake shake_;
  r3d::SquareEffect squareEffect_;
  r3d::Object* squareEffectObject_ = nullptr;
  r3d::Transform3D squareEffectSaved_;
  r3d::LightFade lightFade_;
  std::unique_ptr<GlBoardSurface> surface_;
  // Set when the surface was deleted by its parent window, not by this board.
  std::shared_ptr<bool> surfaceGone_ = std::make_shared<bool>(false);
  Menu3D* menu3D_ = nullptr;
  bool cameraLocked_ = false;
};

// A flat set's pack as a scene the 3D board draws seen from straight above:
// the board's squares in the set's two colours or pictures, a frame around
// them reaching outerHalf from the centre, and each figure's picture on a
// square lying on the board.
SceneFile FlatSetAsScene(const SceneFile& flat, float outerHalf);

// The serial that makes run-time texture names unique ("Bkg:%x_%x",
// "gtex0:%x_%x"); each call answers the next, back to 0 after 0xFFFFFC00.
std::uint32_t NextTextureSerial();

// Fills the board's display factory for 3D sets and the main loop's 3D
// board slots.
void InstallBoard3D();
// The cursor and the mouse capture of the input channels (anim3d/win_input.h).
void InstallWinInputPlatform();

}  // namespace qv
