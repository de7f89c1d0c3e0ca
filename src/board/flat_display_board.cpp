/*
 * Draws the board from straight above with QPainter, using pictures and colours read from a scene
 * file. The board view's square records say what stands where; the figure methods here keep one
 * figure object for each piece or ghost and ask the window for a repaint, and Paint then reads the
 * records again and draws them layer by layer. Two offsets and a size value give the outer
 * rectangle, from which both drawing and picking derive their coordinates. LoadBoardSet must have
 * succeeded before figures are made, squares are picked or anything is drawn. Moves are animated
 * by a timer that shifts figures between repaints.
 */
#include "board/flat_display_board.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "app/app_state.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/tga_file.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"

namespace qv {

// Owned by figures_; the square records and the slides hold plain pointers to it.
struct FlatDisplayBoard::Figure : PieceFigure {
  int code = 255;
  bool ghost = false;
  // While set, PaintPieces leaves the figure for the last layer, which draws it at pos. Otherwise
  // it is drawn at its square's centre and pos does not count.
  bool free = false;  // placed off its square centre (dragged or sliding)
  QPointF pos;        // logical board units: file + 0.5, row + 0.5 (row 0 = rank 8)
  float opacity = 1.0f;
};

// Times are in milliseconds. The duration must be at least 1, because StepSlides divides by it.
struct FlatDisplayBoard::Slide {
  Figure* figure = nullptr;
  QPointF start;
  QPointF end;
  int elapsed = 0;
  int duration = 1;
};

namespace {

constexpr int kSlideMs = 220;
// Each timer tick counts as exactly 16 ms, whatever time really passed, so a slide of 220 ms takes
// 14 ticks and lasts longer when the thread is busy.
constexpr int kSlideStepMs = 16;
// The frame's width as a share of the board's side: a board of 800 pixels has a frame of 36 and
// squares of (800 - 72) / 8 = 91 pixels.
constexpr double kFrameShare = 0.045;
constexpr float kGhostOpacity = 0.5f;

QColor QColourOfRgba(std::uint32_t rgba) {
  // Red is in the top byte and alpha in the lowest: 0x336699FF gives 51, 102, 153 at full opacity.
  return QColor(static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xFF),
                static_cast<int>((rgba >> 8) & 0xFF), static_cast<int>(rgba & 0xFF));
}

bool DecodeImage(const std::string& bytes, QImage& out) {
  // No bytes is not a failure: out stays as it was, and a square or frame without a picture is
  // painted in its plain colour. Bytes that cannot be decoded are a failure.
  if (bytes.empty()) return true;
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size())))
    return false;
  out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return true;
}

// Arrow colours by colour code: the style's colour and whether it is thick.
struct ArrowPaint {
  QColor colour;
  bool thick;
};
ArrowPaint ArrowPaintOf(int code) {
  const QColor white(245, 245, 240, 210), black(40, 40, 40, 210), legal(60, 170, 80, 200),
      capture(210, 50, 40, 200), pin(60, 110, 210, 200), check(235, 130, 20, 210),
      yellow(240, 210, 40, 210), skewer(150, 70, 190, 200), erase(200, 200, 200, 120),
      defense(30, 170, 190, 200), fallback(0, 0, 255, 255);
  switch (code) {
    case 0:
      return {pin, false};
    case 1:
    case 3:
    case 5:
      return {legal, false};
    case 6:
      return {black, false};
    case 7:
      return {white, false};
    case 8:
      return {capture, true};
    case 9:
      return {capture, false};
    case 10:
      return {check, false};
    case 11:
      return {check, true};
    case 12:
      return {black, true};
    case 13:
      return {legal, true};
    case 14:
      return {pin, true};
    case 15:
      return {white, true};
    case 16:
      return {yellow, false};
    case 17:
      return {yellow, true};
    case 18:
      return {skewer, false};
    case 19:
      return {skewer, true};
    case 20:
      return {erase, false};
    case 21:
      return {defense, true};
    case 22:
      return {defense, false};
    // A code without an entry still draws an arrow, thin and in opaque blue.
    default:
      return {fallback, false};
  }
}

// The mark pictures by value, from value 2 on (value 1 and 0 draw nothing).
constexpr const char* kMarkAFiles[] = {"Apple.tga",
                                       "Banana.tga",
                                       "Orange.tga",
                                       "Lemon.tga",
                                       "Grapes.tga",
                                       "Pear.tga",
                                       "Cherries.tga",
                                       "Points\\citron.tga",
                                       "Points\\citron_med.tga",
                                       "Points\\citron_small.tga",
                                       "Points\\yellow.tga",
                                       "Points\\yellow_med.tga",
                                       "Points\\yellow_small.tga",
                                       "Points\\orange.tga",
                                       "Points\\orange_med.tga",
                                       "Points\\orange_small.tga",
                                       "Points\\pink.tga",
                                       "Points\\pink_med.tga",
                                       "Points\\pink_small.tga",
                                       "Points\\red.tga",
                                       "Points\\red_med.tga",
                                       "Points\\red_small.tga"};
constexpr const char* kMarkBFiles[] = {"Crater.tga", "Mine.tga", "Unsafe.tga"};
constexpr const char* kMarkAFolder = "DAT\\MG\\Vezu De Zavor\\";
constexpr const char* kMarkBFolder = "DAT\\MG\\VazoRedid Iraza\\";
constexpr const char* kMarkCPath = "DAT\\MG\\Block.tga";

// The GUI thread's alone (checked in the check build): the board draws there.
std::map<std::string, QImage>& MarkPictureCache() {
  QV_ASSERT_GUI_THREAD();
  static std::map<std::string, QImage> cache;
  return cache;
}

}  // namespace

std::string MarkPicturePath(SquareMark mark, int value) {
  // Value 2 is the first picture of a table. For mark kA the values 2 to 23 have one, for kB 2 to
  // 4, for kC only 2; other values give an empty path, which means nothing to draw.
  const int slot = value - 2;
  if (slot < 0) return {};
  switch (mark) {
    case SquareMark::kA:
      return slot < static_cast<int>(std::size(kMarkAFiles))
                 ? std::string(kMarkAFolder) + kMarkAFiles[slot]
                 : std::string();
    case SquareMark::kB:
      return slot < static_cast<int>(std::size(kMarkBFiles))
                 ? std::string(kMarkBFolder) + kMarkBFiles[slot]
                 : std::string();
    case SquareMark::kC:
      return slot == 0 ? std::string(kMarkCPath) : std::string();
  }
  return {};
}

const QImage& MarkPicture(SquareMark mark, int value) {
  // The method returns a reference, so the empty picture has to outlive the call.
  static const QImage none;
  const std::string relative = MarkPicturePath(mark, value);
  if (relative.empty()) return none;
  const std::string path = ResolveDataPath(DataFolder(), relative);
  auto& cache = MarkPictureCache();
  auto found = cache.find(path);
  // A null picture is cached as well, so a file that gave none is not read again at each repaint.
  // Map entries do not move when others are added, so references handed out earlier stay good.
  if (found == cache.end())
    found =
        cache.emplace(path, ReadTgaFile(path).convertToFormat(QImage::Format_ARGB32_Premultiplied))
            .first;
  return found->second;
}

void ForgetMarkPictures() {
  // References from MarkPicture dangle after this, so none may be kept across the call.
  MarkPictureCache().clear();
}

QColor FigureTintColour(int tint, int piece) {
  if (tint == kTintRed) return QColor(255, 0, 0);
  // An invalid colour means no tint; DrawFigure tests for it and then draws the plain picture.
  if (tint != kTintByKind) return {};
  switch (KindOf(piece)) {
    case kKing:
      return QColor::fromRgbF(0.925f, 0.87f, 0.2f);
    case kQueen:
      return QColor::fromRgbF(0.968f, 0.101f, 0.101f);
    case kRook:
      return QColor::fromRgbF(0.125f, 0.372f, 0.941f);
    case kKnight:
      return QColor::fromRgbF(0.223f, 0.889f, 0.2f);
    case kPawn:
      // A valid colour, but multiplying by white leaves the picture's colours unchanged.
      return QColor(255, 255, 255);
    default:  // bishops keep their colour
      return {};
  }
}

bool LoadFlatSetLook(const std::string& bytes, FlatSetLook& out, std::string* error) {
  SceneFile scene;
  if (!ReadSceneFile(bytes, scene, error)) return false;
  // Filled locally and moved to out only at the end, so a failure at any step leaves the caller's
  // look untouched.
  FlatSetLook look;
  // The lookups by name further down use their result without a null test; they count on this loop
  // having found Field, Frame, LettersW and Cursors. The first twelve objects are the piece
  // pictures, in the order of FigureIndexOfPiece.
  for (int i = 0; i <= kSceneCursors; ++i) {
    const SceneObject* object = scene.Find(kSceneObjectNames[i]);
    if (object == nullptr) {
      if (error != nullptr) *error = std::string("missing object ") + kSceneObjectNames[i];
      return false;
    }
    if (i < 12) {
      // DecodeImage accepts empty bytes, so a figure also needs the null test: unlike a square it
      // has no plain colour to fall back on.
      if (object->materials.empty() || !DecodeImage(object->materials[0].image, look.figures[i]) ||
          look.figures[i].isNull()) {
        if (error != nullptr) *error = std::string("bad figure picture ") + object->name;
        return false;
      }
    }
  }
  const SceneObject* field = scene.Find("Field");
  // The first material is for the light squares, the second for the dark ones; both are read
  // without a further test.
  if (field->materials.size() < 2) {
    if (error != nullptr) *error = "the field needs two materials";
    return false;
  }
  look.light = QColourOfRgba(field->materials[0].colour);
  look.dark = QColourOfRgba(field->materials[1].colour);
  if (!DecodeImage(field->materials[0].image, look.lightImage) ||
      !DecodeImage(field->materials[1].image, look.darkImage)) {
    if (error != nullptr) *error = "bad square picture";
    return false;
  }
  const SceneObject* frame = scene.Find("Frame");
  // A frame without materials is accepted and keeps the look's initial colour, as do the letters
  // below.
  if (!frame->materials.empty()) {
    look.frame = QColourOfRgba(frame->materials[0].colour);
    if (!DecodeImage(frame->materials[0].image, look.frameImage)) {
      if (error != nullptr) *error = "bad frame picture";
      return false;
    }
  }
  const SceneObject* letters = scene.Find("LettersW");
  if (!letters->materials.empty()) look.letters = QColourOfRgba(letters->materials[0].colour);
  const SceneObject* cursors = scene.Find("Cursors");
  // The painting methods take these colours by fixed index, the highest being 12, so a short list
  // is refused here and not met while drawing.
  if (cursors->materials.size() < static_cast<std::size_t>(kCursorMaterialsMin)) {
    if (error != nullptr) *error = "too few cursor materials";
    return false;
  }
  for (int i = 0; i < kCursorMaterialsMin; ++i)
    look.cursors[static_cast<std::size_t>(i)] = QColourOfRgba(cursors->materials[i].colour);
  out = std::move(look);
  return true;
}

namespace {
// Whether the frame statistics show: the GUI thread's alone.
bool g_frameStatistics = false;
}  // namespace

bool FrameStatisticsShown() {
  QV_ASSERT_GUI_THREAD();
  return g_frameStatistics;
}

void ToggleFrameStatistics() {
  QV_ASSERT_GUI_THREAD();
  g_frameStatistics = !g_frameStatistics;
}

DisplayBoardServices& TheDisplayBoardServices() {
  // The GUI thread's alone (checked in the check build), as the board.
  QV_ASSERT_GUI_THREAD();
  static DisplayBoardServices services;
  return services;
}

std::unique_ptr<DisplayBoard> CreateDisplayBoard(BoardView* view, const BoardSetInfo& set) {
  const DisplayBoardServices& services = TheDisplayBoardServices();
  // Without a create3D entry even a 3D set goes on to the painter board below. With one, a failure
  // is reported and null returned; no flat board takes its place.
  if (set.kind != kSetFlat2D && services.create3D) {
    std::string error;
    auto display = services.create3D(view, set, &error);
    if (!display && services.report3DFailure) services.report3DFailure(error);
    return display;
  }
  auto display = std::make_unique<FlatDisplayBoard>(view);
  display->LoadBoardSet(set);  // a failed load leaves an inactive display
  return display;
}

FlatDisplayBoard::FlatDisplayBoard(BoardView* view) : view_(view) {
  slideTimer_.setInterval(kSlideStepMs);
  // The lambda holds a bare this. The timer is a member and is destroyed with the board, so no
  // tick can arrive afterwards.
  QObject::connect(&slideTimer_, &QTimer::timeout, [this] { StepSlides(kSlideStepMs); });
}

// Defined here, where Figure and Slide are complete types, since the members that own them need
// that to destroy them.
FlatDisplayBoard::~FlatDisplayBoard() = default;

bool FlatDisplayBoard::LoadBoardSet(const BoardSetInfo& set) {
  // Only a bare file name is accepted, because a separator or two dots could lead the path out of
  // DatFolder().
  if (set.datFile.empty() || set.datFile.find('/') != std::string::npos ||
      set.datFile.find('\\') != std::string::npos || set.datFile.find("..") != std::string::npos)
    return false;
  const std::string path = (std::filesystem::path(DatFolder()) / set.datFile).string();
  std::string bytes;
  if (!ReadWholeFile(path, bytes) || !HasSceneMagic(bytes)) return false;
  // The steps that can fail are done before look_ is touched, so the previous set stays in use
  // after a failure.
  FlatSetLook look;
  if (!LoadFlatSetLook(bytes, look)) return false;
  look_ = std::move(look);
  // The scaled pictures belong to the old set; a side of 0 makes FigurePixmap scale the new ones.
  pixmapSide_ = 0;
  // Must be set before the view rebuilds its pieces, because CreatePieceFigure makes nothing while
  // it is false.
  loaded_ = true;
  if (view_ != nullptr) view_->RebuildPieceObjects();
  UpdateCamera(0xFFFFFF);
  Update();
  return true;
}

FlatDisplayBoard::Figure* FlatDisplayBoard::AsFigure(PieceFigure* figure) const {
  // The cast is unchecked, so it holds only for figures this display made. Null stays null, and
  // the callers test for it.
  return static_cast<Figure*>(figure);
}

void FlatDisplayBoard::Update() {
  // This only schedules a paint, and Qt joins requests that come close together, so several
  // changes in a row cost one repaint.
  if (view_ != nullptr && view_->Window() != nullptr) view_->Window()->update();
}

PieceFigure* FlatDisplayBoard::CreatePieceFigure(BoardSquare& record, int square, bool ghost) {
  if (!loaded_) return nullptr;
  record.ghostShown = 0;
  const int code = ghost ? record.ghost : record.piece;
  // A square without a piece, or a code that has no picture, gets no figure; callers must expect
  // null.
  if (FigureIndexOfPiece(code) < 0) return nullptr;
  auto figure = std::make_unique<Figure>();
  figure->code = code;
  figure->ghost = ghost;
  figure->opacity = ghost ? kGhostOpacity : 1.0f;
  // The centre in board units: square 52 is file 4, row 3, which gives (4.5, 3.5).
  figure->pos = QPointF((square & 7) + 0.5, (square >> 4) + 0.5);
  figures_.push_back(std::move(figure));
  Update();
  // The list holds owning pointers, so this address stays good when the list grows.
  return figures_.back().get();
}

void FlatDisplayBoard::ReleasePieceFigure(PieceFigure* figure) {
  if (figure == nullptr) return;
  // Slides go first: one left behind would have StepSlides write to a freed figure.
  slides_.erase(std::remove_if(slides_.begin(), slides_.end(),
                               [figure](const Slide& s) { return s.figure == figure; }),
                slides_.end());
  figures_.erase(std::remove_if(figures_.begin(), figures_.end(),
                                [figure](const auto& f) { return f.get() == figure; }),
                 figures_.end());
  Update();
}

void FlatDisplayBoard::SetSquarePieceHidden(BoardSquare& record, int keepPiece) {
  record.ghostShown = 0;
  // A square with a piece figure shows its ghost only if both codes are set and the piece need not
  // be kept. Without a piece figure a ghost figure is shown regardless of keepPiece, and with
  // neither the flag stays 0.
  if (record.pieceFigure != nullptr) {
    if (record.piece != 255 && record.ghost != 255 && keepPiece == 0) record.ghostShown = 1;
  } else if (record.ghostFigure != nullptr) {
    record.ghostShown = 1;
  }
  Update();
}

void FlatDisplayBoard::PlaceFigureOnSquare(PieceFigure* figure, int square) {
  Figure* f = AsFigure(figure);
  if (f == nullptr) return;
  f->pos = QPointF((square & 7) + 0.5, (square >> 4) + 0.5);
  f->free = false;
  Update();
}

void FlatDisplayBoard::SetObjectOpacity(PieceFigure* figure, float opacity) {
  if (Figure* f = AsFigure(figure)) f->opacity = opacity;
  Update();
}

void FlatDisplayBoard::AnimateMove(PieceFigure* moving, PieceFigure* /*met*/, int to,
                                   std::uint16_t /*flags*/, bool animate, int speed) {
  Figure* f = AsFigure(moving);
  if (f == nullptr) return;
  const QPointF end((to & 7) + 0.5, (to >> 4) + 0.5);
  // The slide starts where the figure is now, so a piece let go between squares glides from there
  // and not from its old square.
  const QPointF start = f->pos;
  if (!animate || speed < 0 || start == end) {
    f->pos = end;
    f->free = false;
    Update();
    return;
  }
  // A slide still running for this figure is dropped, or two of them would set its place in turn.
  slides_.erase(
      std::remove_if(slides_.begin(), slides_.end(), [f](const Slide& s) { return s.figure == f; }),
      slides_.end());
  Slide slide;
  slide.figure = f;
  slide.start = start;
  slide.end = end;
  // A positive speed is a percentage held to 25..400: 200 gives 110 ms, 50 gives 440 ms and 1000
  // counts as 400, so 55 ms. Speed 0 means the normal 220 ms; a negative one has already moved the
  // figure at once above.
  slide.duration = speed > 0 ? std::max(1, kSlideMs * 100 / std::clamp(speed, 25, 400)) : kSlideMs;
  // Without this the figure would be painted at its record's square instead of along the way.
  f->free = true;
  slides_.push_back(slide);
  if (!slideTimer_.isActive()) slideTimer_.start();
  Update();
}

void FlatDisplayBoard::StepSlides(int ms) {
  for (Slide& slide : slides_) {
    slide.elapsed += ms;
    double t = std::min(1.0, static_cast<double>(slide.elapsed) / slide.duration);
    // Eases the motion at both ends: a quarter of the time gives about 0.16 of the way, half the
    // time gives half.
    t = t * t * (3 - 2 * t);
    slide.figure->pos = slide.start + (slide.end - slide.start) * t;
    if (slide.elapsed >= slide.duration) {
      // Sets the exact end and hands the figure back to normal drawing at its square's centre.
      slide.figure->pos = slide.end;
      slide.figure->free = false;
    }
  }
  // Finished slides are removed after the loop, since erasing inside it would invalidate the
  // iteration. With none left the timer rests until AnimateMove starts it again.
  slides_.erase(std::remove_if(slides_.begin(), slides_.end(),
                               [](const Slide& s) { return s.elapsed >= s.duration; }),
                slides_.end());
  if (slides_.empty()) slideTimer_.stop();
  Update();
}

void FlatDisplayBoard::Refresh(bool render) {
  // repaint() draws before it returns, while Update() leaves the drawing to the event loop.
  if (render && view_ != nullptr && view_->Window() != nullptr)
    view_->Window()->repaint();
  else
    Update();
}

// --- geometry ---

void FlatDisplayBoard::Resize(const QRect* rect) {
  // A null rectangle means the window's own size; with neither, the last size is kept.
  if (rect != nullptr) {
    viewWidth_ = rect->width();
    viewHeight_ = rect->height();
  } else if (view_ != nullptr && view_->Window() != nullptr) {
    viewWidth_ = view_->Window()->width();
    viewHeight_ = view_->Window()->height();
  }
  pixmapSide_ = 0;
  UpdateCamera(0x8000);
}

double FlatBoardSide(int viewWidth, int viewHeight, int boardSize) {
  // The size value works like a distance, so a larger one makes a smaller board. In a view of 800
  // by 600 the side is 588 up to size 2720 and about 400 at size 4000, where the scale is 0.68.
  // The inner max keeps a size of 0 from dividing.
  const double scale = std::clamp(2720.0 / std::max(boardSize, 1), 0.35, 1.0);
  return std::min(viewWidth, viewHeight) * 0.98 * scale;
}

double FlatDisplayBoard::BoardSide() const {
  return FlatBoardSide(viewWidth_, viewHeight_, boardSize_);
}

QPoint FlatDisplayBoard::OffsetLimit() const {
  const double side = BoardSide();
  // The farthest the corner may go with the whole board in view: 212 across for a side of 588 in
  // 800 pixels. The floor of 0 keeps the bounds in order, as std::clamp requires.
  return QPoint(std::max(0, static_cast<int>(viewWidth_ - side)),
                std::max(0, static_cast<int>(viewHeight_ - side)));
}

// The offset is where the board's top-left corner stands in the view, so the
// board keeps its place when the room grows and only grows with it. It is
// never drawn so far that a part of the board leaves the view: a room made
// smaller shows the whole board, and the board's own place comes back when
// the room grows again.
QRectF FlatDisplayBoard::OuterRect() const {
  const double side = BoardSide();
  const QPoint limit = OffsetLimit();
  return QRectF(std::clamp(offsetX_, 0, limit.x()), std::clamp(offsetY_, 0, limit.y()), side, side);
}

QRectF FlatDisplayBoard::SquaresRect() const {
  const QRectF outer = OuterRect();
  const double frame = outer.width() * kFrameShare;
  return outer.adjusted(frame, frame, -frame, -frame);
}

QRect FlatDisplayBoard::BoardScreenRect() const {
  // The margin of 10 pixels takes in the frame's shadow, which falls 3 to the right and 4 below.
  return OuterRect().toAlignedRect().adjusted(-10, -10, 10, 10);
}

// The centred form names the board's centre instead of its corner.
void FlatDisplayBoard::SetBoardOffset(int x, int y, bool centred) {
  // The place is stored as given, without a limit; OuterRect limits it at each use.
  const int shift = centred ? static_cast<int>(BoardSide() / 2) : 0;
  offsetX_ = x - shift;
  offsetY_ = y - shift;
  Update();
}

// A move the user makes (keys, pan drags) stops where the board meets the
// view's edge, so that moving back takes effect at once.
void FlatDisplayBoard::MoveBoardTo(int x, int y) {
  const QPoint limit = OffsetLimit();
  SetBoardOffset(std::clamp(x, 0, limit.x()), std::clamp(y, 0, limit.y()), false);
}

void FlatDisplayBoard::GetBoardOffset(int& x, int& y, bool centred) const {
  const int shift = centred ? static_cast<int>(BoardSide() / 2) : 0;
  x = offsetX_ + shift;
  y = offsetY_ + shift;
}

// Nearer or farther, the board keeps its centre where it is.
void FlatDisplayBoard::SetBoardSize(int size) {
  // Taken before the size changes. If the side then grows from 400 to 460, both offsets go back by
  // 30, and the centre stays; a shrinking board gives a negative value and moves them forward.
  const double before = BoardSide();
  boardSize_ = std::clamp(size, 1100, 5000);
  const int grown = static_cast<int>(BoardSide() - before) / 2;
  offsetX_ -= grown;
  offsetY_ -= grown;
  pixmapSide_ = 0;
  Update();
}

void FlatDisplayBoard::UpdateCamera(std::uint32_t /*flags*/) {
  Update();
}

void FlatDisplayBoard::CameraKey(int key, bool down) {
  // Only presses count, so a key held down moves the board once for each press the window passes
  // on.
  if (!down || !loaded_) return;
  constexpr int kPageUp = 33, kPageDown = 34, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
  constexpr int kStep = 8;  // pixels a key moves the board
  // One step is a twentieth of the present size value, 136 at 2720. Page up lowers the value and
  // so enlarges the board, until the scale reaches 1.
  const int zoom = std::max(boardSize_ / 20, 1);
  switch (key) {
    case kPageUp:
      SetBoardSize(boardSize_ - zoom);
      break;
    case kPageDown:
      SetBoardSize(boardSize_ + zoom);
      break;
    case kLeft:
      MoveBoardTo(offsetX_ - kStep, offsetY_);
      break;
    case kRight:
      MoveBoardTo(offsetX_ + kStep, offsetY_);
      break;
    case kUp:
      MoveBoardTo(offsetX_, offsetY_ - kStep);
      break;
    case kDown:
      MoveBoardTo(offsetX_, offsetY_ + kStep);
      break;
    default:
      break;
  }
}

QPointF FlatDisplayBoard::LogicalToScreen(double file, double row) const {
  const QRectF squares = SquaresRect();
  const double sq = squares.width() / 8;
  const bool flipped = view_ != nullptr && view_->Options()->blackOnBottom != 0;
  // Black at the bottom is a half turn, so both axes are mirrored: (0.5, 0.5) becomes (7.5, 7.5).
  // PointToBoard does the same in reverse, and the two must change together.
  if (flipped) {
    file = 8 - file;
    row = 8 - row;
  }
  return QPointF(squares.left() + file * sq, squares.top() + row * sq);
}

QPointF FlatDisplayBoard::SquareCentre(int square) const {
  return LogicalToScreen((square & 7) + 0.5, (square >> 4) + 0.5);
}

void FlatDisplayBoard::PointToBoard(double x, double y, double& file, double& row) const {
  const QRectF squares = SquaresRect();
  const double sq = squares.width() / 8;
  // With no width to divide by, -1 stands for off the board; turned round it becomes 9, which is
  // outside too.
  file = sq > 0 ? (x - squares.left()) / sq : -1;
  row = sq > 0 ? (y - squares.top()) / sq : -1;
  if (view_ != nullptr && view_->Options()->blackOnBottom != 0) {
    file = 8 - file;
    row = 8 - row;
  }
}

int FlatDisplayBoard::BoardSquareAtPoint(int x, int y, bool exact) const {
  if (!loaded_ || viewWidth_ <= 0 || viewHeight_ <= 0) return 255;
  double file = 0, row = 0;
  // The half pixel takes the middle of the pixel instead of its corner.
  PointToBoard(x + 0.5, y + 0.5, file, row);
  // floor is needed because a plain cast would turn -0.3 into 0 and count a strip beside the board
  // as its first file.
  int f = static_cast<int>(std::floor(file));
  int r = static_cast<int>(std::floor(row));
  // Without exact, a point outside is drawn to the nearest edge square; with it, the answer is
  // 255.
  if (!exact) {
    f = std::clamp(f, 0, 7);
    r = std::clamp(r, 0, 7);
  }
  if (f < 0 || f > 7 || r < 0 || r > 7) return 255;
  return r * 16 + f;
}

int FlatDisplayBoard::PickSquare(int x, int y, int* out) {
  if (out != nullptr) *out = 255;
  if (!loaded_) return 255;
  int square = BoardSquareAtPoint(x, y, true);
  // Not on a square but inside the outer rectangle is the frame; anything farther out stays 255.
  if (square == 255 && OuterRect().contains(QPointF(x + 0.5, y + 0.5))) square = kPickFrame;
  int piece = 255;
  if (square == kPickFrame || square == kPickNone) {
    // A repaint is asked for only when a marked square was left, so moving about outside the
    // squares costs nothing.
    if (dropTarget_ != 255) Update();
    dropTarget_ = 255;
  } else {
    piece = view_ != nullptr ? view_->PieceAt(square) : 255;
    // Rows count from rank 8 downwards, while the hover is given the rank counted from 0 upwards:
    // row 0 becomes 7.
    if (view_ != nullptr) view_->SetHover(square & 7, 7 - (square >> 4));
    if (dropTarget_ != square) Update();
    dropTarget_ = square;
    // With hover highlighting off the caller still learns the square but is told that no piece is
    // there.
    if (view_ != nullptr && !view_->HoverHighlight()) piece = 255;
  }
  if (out != nullptr) *out = square;
  return piece;
}

void FlatDisplayBoard::OnMouseMove(int /*x*/, int /*y*/) {}

// --- drags ---

bool FlatDisplayBoard::DragPan(int x, int y, bool begin) {
  if (!loaded_) return false;
  if (begin) return anchor_.Begin(view_, x, y);
  // Moves the board by the pointer's way since the last step. The anchor follows the pointer even
  // when the edge stops the board, so the way beyond the edge is not stored up.
  MoveBoardTo(x + offsetX_ - anchor_.x, y + offsetY_ - anchor_.y);
  anchor_.x = x;
  anchor_.y = y;
  return false;
}

bool FlatDisplayBoard::DragZoom(int x, int y, bool begin) {
  if (!loaded_) return false;
  if (begin) return anchor_.Begin(view_, x, y);
  // Leftward and downward moves are positive and make the board smaller: 10 pixels to the left add
  // 20 to the size value.
  SetBoardSize(boardSize_ + 2 * anchor_.ZoomDelta(x, y));
  anchor_.x = x;
  anchor_.y = y;
  return false;
}

bool FlatDisplayBoard::DragRotate(int x, int y, bool begin) {
  if (!loaded_) return false;
  if (begin) return anchor_.Begin(view_, x, y);
  const int dx = anchor_.x - x;
  // A flat set cannot tilt or turn: a sideways drag flips the board, once per drag.
  if (dx != 0 && view_ != nullptr && view_->TakeDragFlip())
    BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, true);
  anchor_.x = x;
  anchor_.y = y;
  return false;
}

bool FlatDisplayBoard::DragPiece(int x, int y, int code) {
  if (!loaded_) return false;
  // Ends only the marking of the target square. The figure stays where it was let go, for
  // AnimateMove or PlaceFigureOnSquare to settle.
  if (code == 255) {
    if (dropTarget_ != 255) dropTarget_ = 255;
    Update();
    return false;
  }
  if (view_ == nullptr) return true;
  const int square = view_->HeldPieceSquare();
  if (square == 255) return true;
  Figure* f = AsFigure(view_->PieceObjectAt(square));
  if (f == nullptr) return true;
  double file = 0, row = 0;
  PointToBoard(x + 0.5, y + 0.5, file, row);
  // Kept in board units, not pixels, so the place still fits if the board is resized before the
  // next paint.
  f->pos = QPointF(file, row);
  f->free = true;
  const int target = BoardSquareAtPoint(x, y, true);
  if (target != 255) view_->SetHover(target & 7, 7 - (target >> 4));
  // Outside the squares this is 255, which PaintSquares matches with no square, so no target is
  // outlined.
  dropTarget_ = target;
  Update();
  return true;
}

// --- painting ---

const QPixmap& FlatDisplayBoard::FigurePixmap(int index) const {
  // A figure takes 92 hundredths of its square: 84 pixels in a square of 91.
  const int side = static_cast<int>(std::lround(SquaresRect().width() / 8 * 0.92));
  // Smooth scaling is slow, so all the pictures are scaled together when the side changes and
  // reused until then. A side of 0 gives null pictures, which DrawFigure skips.
  if (side != pixmapSide_) {
    for (std::size_t i = 0; i < pixmaps_.size(); ++i)
      pixmaps_[i] = side > 0 ? QPixmap::fromImage(look_.figures[i].scaled(
                                   side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation))
                             : QPixmap();
    pixmapSide_ = side;
  }
  return pixmaps_[static_cast<std::size_t>(index)];
}

void FlatDisplayBoard::DrawFigure(QPainter& painter, const Figure& figure, QPointF centre,
                                  int tint) const {
  const int index = FigureIndexOfPiece(figure.code);
  if (index < 0) return;
  const QPixmap& pixmap = FigurePixmap(index);
  if (pixmap.isNull()) return;
  painter.setOpacity(figure.opacity);
  const QPointF corner(centre.x() - pixmap.width() / 2.0, centre.y() - pixmap.height() / 2.0);
  const QColor colour = FigureTintColour(tint, figure.code);
  if (colour.isValid()) {
    // The figure's colours multiplied by the tint, inside its own outline.
    QImage tinted = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&tinted);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(tinted.rect(), colour);
    // The fill above also coloured the transparent surroundings; this step keeps only what lies
    // under the figure's own alpha.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawPixmap(0, 0, pixmap);
    // The inner painter must let go of the image before it is drawn with the outer one.
    p.end();
    painter.drawImage(corner, tinted);
  } else {
    painter.drawPixmap(corner, pixmap);
  }
  painter.setOpacity(1.0);
}

void FlatDisplayBoard::DrawArrow(QPainter& painter, const BoardArrow& arrow) const {
  const double sq = SquaresRect().width() / 8;
  const ArrowPaint paint = ArrowPaintOf(arrow.Colour());
  const double width = sq * (paint.thick ? 0.26 : 0.17);
  const double head = sq * 0.42;
  QPointF from = SquareCentre(arrow.from);
  QPointF to = SquareCentre(arrow.to);
  const double gap = sq * 0.3;
  // A knight jump runs along its long leg first, then turns.
  std::vector<QPointF> points{from};
  if (arrow.knightJump != 0) {
    // From b1 to c3 the rows differ by 2, so the corner lies on b3; from b1 to d2 they differ by
    // 1, and it lies on d1.
    const int dr = std::abs((arrow.from >> 4) - (arrow.to >> 4));
    points.push_back(dr == 2 ? QPointF(from.x(), to.y()) : QPointF(to.x(), from.y()));
  }
  points.push_back(to);
  auto unit = [](QPointF v) {
    // An arrow of no length would divide by zero here; it gets a null direction instead.
    const double len = std::hypot(v.x(), v.y());
    return len > 0 ? v / len : QPointF();
  };
  // An end that has a figure on it is pulled back by 0.3 of a square so that the piece stays
  // visible; at an empty square the arrow reaches the centre.
  if (view_ != nullptr && view_->PieceObjectAt(arrow.from) != nullptr)
    points.front() += unit(points[1] - points[0]) * gap;
  const QPointF lastDir = unit(points.back() - points[points.size() - 2]);
  if (view_ != nullptr && view_->PieceObjectAt(arrow.to) != nullptr) points.back() -= lastDir * gap;
  const QPointF tip = points.back();
  // The shaft stops inside the head, short of the tip; drawn to the end, its flat cap would blunt
  // the point.
  points.back() -= lastDir * head * 0.8;
  QPainterPath shaft;
  shaft.moveTo(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i)
    shaft.lineTo(points[i]);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(paint.colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.drawPath(shaft);
  const QPointF normal(-lastDir.y(), lastDir.x());
  const QPointF base = tip - lastDir * head;
  QPolygonF triangle;
  triangle << tip << base + normal * head * 0.55 << base - normal * head * 0.55;
  painter.setPen(Qt::NoPen);
  painter.setBrush(paint.colour);
  painter.drawPolygon(triangle);
}

// Frame with a soft shadow.
void FlatDisplayBoard::PaintFrame(QPainter& painter) const {
  const QRectF outer = OuterRect();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 70));
  painter.drawRoundedRect(outer.translated(3, 4), 4, 4);
  if (!look_.frameImage.isNull()) {
    // A brush made from an image repeats it at its own size, so the picture is tiled and not
    // stretched.
    painter.setBrush(QBrush(look_.frameImage));
  } else {
    painter.setBrush(look_.frame);
  }
  painter.drawRoundedRect(outer, 4, 4);
}

// Squares and their highlights.
void FlatDisplayBoard::PaintSquares(QPainter& painter, double sq) const {
  const BoardOptions& options = *view_->Options();
  // Smoothed edges would let the background show as thin lines between neighbouring squares.
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (int row = 0; row < 8; ++row)
    for (int file = 0; file < 8; ++file) {
      const int square = row * 16 + file;
      // On a turned board the corner with the higher file and row ends up top left, so that one is
      // converted: square (0, 0) passes (1, 1) and gets (7, 7).
      const QPointF topLeft = LogicalToScreen(file + (options.blackOnBottom ? 1 : 0),
                                              row + (options.blackOnBottom ? 1 : 0));
      const QRectF rect(topLeft, QSizeF(sq, sq));
      const bool light = (row + file) % 2 == 0;
      const QImage& image = light ? look_.lightImage : look_.darkImage;
      if (!image.isNull()) {
        painter.drawImage(rect, image);
      } else {
        painter.fillRect(rect, light ? look_.light : look_.dark);
      }
      const std::uint32_t mask = view_->HighlightAt(square);
      if ((mask & (kHighlightFrom | kHighlightTo)) != 0) painter.fillRect(rect, look_.cursors[0]);
      if ((mask & kHighlightDanger) != 0) painter.fillRect(rect, look_.cursors[1]);
      if ((mask & kHighlightSafe) != 0) painter.fillRect(rect, look_.cursors[2]);
      if ((mask & kHighlightHint) != 0) {
        painter.setPen(QPen(look_.cursors[8], sq * 0.07));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(sq * 0.04, sq * 0.04, -sq * 0.04, -sq * 0.04));
        painter.setPen(Qt::NoPen);
      }
      if ((mask & kHighlightEmphasis) != 0) {
        painter.setPen(QPen(look_.cursors[3], sq * 0.08));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(sq * 0.04, sq * 0.04, -sq * 0.04, -sq * 0.04));
        painter.setPen(Qt::NoPen);
      }
      // The bits 0x40, 0x80, 0x100 and 0x200 choose cursor colours 4 to 7. They share one place in
      // the square's corner, so the lowest bit wins and the loop stops there.
      for (int c = 0; c < 4; ++c)
        if ((mask & (0x40u << c)) != 0) {
          painter.setBrush(look_.cursors[static_cast<std::size_t>(4 + c)]);
          painter.drawEllipse(
              QRectF(rect.right() - sq * 0.26, rect.top() + sq * 0.06, sq * 0.2, sq * 0.2));
          break;
        }
      if (dropTarget_ == square && view_->HoverHighlight()) {
        painter.setPen(QPen(look_.cursors[9], sq * 0.05));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(sq * 0.025, sq * 0.025, -sq * 0.025, -sq * 0.025));
        painter.setPen(Qt::NoPen);
      }
    }
  painter.setRenderHint(QPainter::Antialiasing, true);
}

// Coordinates on the frame.
void FlatDisplayBoard::PaintCoordinates(QPainter& painter, double sq) const {
  const BoardOptions& options = *view_->Options();
  const QRectF outer = OuterRect();
  const QRectF squares = SquaresRect();
  if (options.coordinates != 0) {
    QFont font = painter.font();
    font.setPixelSize(std::max(7, static_cast<int>(outer.width() * kFrameShare * 0.62)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(look_.letters);
    const double frame = outer.width() * kFrameShare;
    for (int i = 0; i < 8; ++i) {
      // On a turned board the letters run from h to a and the top row is rank 1; otherwise they
      // run from a to h and the top row is 8.
      const int file = options.blackOnBottom ? 7 - i : i;
      const int rank = options.blackOnBottom ? i + 1 : 8 - i;
      const QRectF bottom(squares.left() + i * sq, squares.bottom(), sq, frame);
      painter.drawText(bottom, Qt::AlignCenter, QString(QChar('a' + file)));
      const QRectF left(outer.left(), squares.top() + i * sq, frame, sq);
      painter.drawText(left, Qt::AlignCenter, QString::number(rank));
    }
  }
}

// Marks: the square's state (B) and block (C) under its symbol (A). A
// picture that is missing leaves a dot, so that the mark still shows.
void FlatDisplayBoard::PaintMarks(QPainter& painter, double sq) const {
  for (int i = 0; i < 64; ++i) {
    const BoardSquare& r = view_->Squares()[static_cast<std::size_t>(i)];
    // Turns the record's index into a square number: 10 is row 1, file 2, so 18.
    const int square = (i / 8) * 16 + i % 8;
    const QPointF c = SquareCentre(square);
    const QRectF rect(c.x() - sq / 2, c.y() - sq / 2, sq, sq);
    for (const auto& [mark, value] :
         {std::pair{SquareMark::kB, r.markB}, std::pair{SquareMark::kC, r.markC},
          std::pair{SquareMark::kA, r.markA}}) {
      // This test has to come first: MarkPicture gives a null picture both for no mark and for a
      // missing file, and only the second should leave a dot.
      if (MarkPicturePath(mark, value).empty()) continue;
      const QImage& picture = MarkPicture(mark, value);
      if (!picture.isNull()) {
        painter.drawImage(rect, picture);
        continue;
      }
      painter.setPen(Qt::NoPen);
      painter.setBrush(look_.cursors[12]);
      painter.drawEllipse(c, sq * 0.18, sq * 0.18);
    }
  }
}

// Pieces and ghosts; the figures that move or are held come back, to be drawn last.
std::vector<const FlatDisplayBoard::Figure*> FlatDisplayBoard::PaintPieces(QPainter& painter,
                                                                           double sq) const {
  const int held = view_->HeldPieceSquare();
  std::vector<const Figure*> onTop;
  std::vector<int> pointedOut;
  for (int i = 0; i < 64; ++i) {
    const BoardSquare& r = view_->Squares()[static_cast<std::size_t>(i)];
    const int square = (i / 8) * 16 + i % 8;
    const Figure* shown =
        AsFigure(r.ghostShown != 0 && r.ghostFigure != nullptr ? r.ghostFigure : r.pieceFigure);
    // Only a ghost of another piece gets the real one drawn beneath it. If the two are alike, the
    // translucent ghost alone is drawn.
    if (r.ghostShown != 0 && r.ghostFigure != nullptr && r.pieceFigure != nullptr &&
        r.ghost != r.piece) {
      // The piece stays under its translucent ghost.
      DrawFigure(painter, *AsFigure(r.pieceFigure), SquareCentre(square), r.tint);
    }
    if (shown == nullptr) continue;
    if (r.ghostShown != 0 && r.ghost == r.piece && !shown->free) pointedOut.push_back(square);
    // The held piece waits for the last layer even before it is dragged off its centre, so arrows
    // and labels do not cover it.
    if (shown->free || square == held) {
      onTop.push_back(shown);
      continue;
    }
    // The tint belongs to the piece; a ghost shown in its place is drawn without it.
    DrawFigure(painter, *shown, SquareCentre(square), shown == r.pieceFigure ? r.tint : 0);
  }
  // A piece shown as its own ghost is one the coach points out (an isolated
  // or passed pawn): a ring round it says so on any square and set.
  for (const int square : pointedOut) {
    painter.setPen(QPen(QColor(240, 190, 30), sq * 0.05, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(SquareCentre(square), sq * 0.44, sq * 0.44);
    painter.setPen(Qt::NoPen);
  }
  return onTop;
}

// Arrows over the pieces: the lowest Erase arrow last.
void FlatDisplayBoard::PaintArrows(QPainter& painter) const {
  const ArrowTable* arrows = view_->Arrows();
  if (arrows->count > 0) {
    int erase = -1;
    // Counting down lets lower slots paint over higher ones, and leaves erase at the lowest slot
    // of that colour.
    for (int i = kMaxArrows - 1; i >= 0; --i) {
      const BoardArrow& a = arrows->slots[i];
      if (a.inUse == 0) continue;
      if (a.Colour() == 20) {
        erase = i;
        continue;
      }
      DrawArrow(painter, a);
    }
    if (erase >= 0) DrawArrow(painter, arrows->slots[erase]);
  }
}

// Labels.
void FlatDisplayBoard::PaintLabels(QPainter& painter, double sq) const {
  if (view_->LabelsPresent()) {
    QFont font = painter.font();
    font.setPixelSize(std::max(8, static_cast<int>(sq * 0.3)));
    font.setBold(true);
    painter.setFont(font);
    for (int i = 0; i < 64; ++i) {
      const BoardSquare& r = view_->Squares()[static_cast<std::size_t>(i)];
      if (r.label.empty()) continue;
      const QPointF c = SquareCentre((i / 8) * 16 + i % 8);
      const QRectF rect(c.x() - sq / 2, c.y() - sq / 2, sq, sq);
      // A dark copy one pixel down and to the right keeps the text readable on a light figure or
      // square.
      painter.setPen(QColor(0, 0, 0, 160));
      painter.drawText(rect.translated(1, 1), Qt::AlignCenter, QString::fromStdString(r.label));
      painter.setPen(look_.cursors[11]);
      painter.drawText(rect, Qt::AlignCenter, QString::fromStdString(r.label));
    }
  }
}

void FlatDisplayBoard::Paint(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (!loaded_ || view_ == nullptr || !view_->IsBoardShown()) return;
  const double sq = SquaresRect().width() / 8;
  if (sq <= 0) return;
  PaintFrame(painter);
  PaintSquares(painter, sq);
  PaintCoordinates(painter, sq);
  PaintMarks(painter, sq);
  // These pointers are borrowed from figures_ and hold only because nothing is released while
  // painting.
  const std::vector<const Figure*> onTop = PaintPieces(painter, sq);
  PaintArrows(painter);
  PaintLabels(painter, sq);
  for (const Figure* f : onTop) {
    // Taken from the figure's own place and not from its square. A held figure not yet dragged has
    // its square's centre there, so it does not jump.
    const QPointF c = LogicalToScreen(f->pos.x(), f->pos.y());
    DrawFigure(painter, *f, c);
  }
}

}  // namespace qv
