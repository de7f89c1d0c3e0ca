/*
 * Runs the teaching board window: its buttons, the drawing of arrows and the mouse on the board.
 * Button clicks go to Command, and board events reach OnBoardEvent through the installed handler;
 * both act according to the tool in the shared TeachEditor. Edits that belong to the lesson go
 * through RecordTeachAction and so into the undo history, while rubber bands and held figures
 * exist only in the view and must be removed before an edit is recorded. Construction needs the
 * controls first, then the editing session, then the editor.
 */
#include "board/teach_editor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVariant>

#include "board/board_window.h"
#include "board/display_board.h"
#include "board/lesson_recorder.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/dialogs/window_utils.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// In the room with this id UpdatePlayback leaves the playback buttons as they are.
constexpr int kClassroom = 4;
// In pixels, unlike the width, which comes from dialog units.
constexpr int kWindowHeight = 596;

// Colour buttons: thin and thick arrow codes and the word of their pictures.
struct ColourButton {
  // Serves as the control's object name, as its id in the button group and as the value of
  // colourButton.
  int id;
  int thin;
  int thick;
  // Only a part of a picture name and no guide to the colour: the entry with VIO is shown in
  // orange.
  const char* word;
  QColor shown;  // as the board paints the thin code
};
// BuildControls walks through exactly eight entries and places them by index, so the loop has to
// follow any change in their number.
const ColourButton kColours[] = {
    {25130, 7, 15, "WHITE", QColor(245, 245, 240)}, {25135, 6, 12, "BLACK", QColor(40, 40, 40)},
    {25140, 9, 8, "RED", QColor(210, 50, 40)},      {25145, 10, 11, "VIO", QColor(235, 130, 20)},
    {25150, 22, 21, "GREEN", QColor(30, 170, 190)}, {25155, 5, 13, "BLUE", QColor(60, 170, 80)},
    {25160, 18, 19, "MOV", QColor(150, 70, 190)},   {25175, 16, 17, "YELL", QColor(240, 210, 40)},
};

// Null means the id belongs to no colour button; the default branch of Command uses that as its
// test.
const ColourButton* ColourButtonOf(int id) {
  for (const ColourButton& c : kColours)
    if (c.id == id) return &c;
  return nullptr;
}

// The piece buttons in the order of their pictures.
const struct {
  int id;
  // Goes into the name of the skin picture, with a G before it for ghosts.
  const char* name;
} kPieceButtons[] = {
    {30400, "WP"}, {30405, "WN"}, {30410, "WB"}, {30415, "WR"}, {30420, "WQ"}, {30425, "WK"},
    {30430, "BP"}, {30435, "BN"}, {30440, "BB"}, {30445, "BR"}, {30450, "BQ"}, {30455, "BK"},
};

// The controls moved after creation: kings join the piece rows, Move and
// Delete go to their right, the colour buttons close up.
constexpr ControlPlacement kTeachPlacement[] = {
    {25130, 25135, 1, 2, 2, 0},  {25135, 25140, 1, 2, 2, 0},  {25140, 25145, 1, 2, 2, 0},
    {25130, 25150, 4, 2, 0, 3},  {25150, 25155, 1, 2, 2, 0},  {25155, 25160, 1, 2, 2, 0},
    {25160, 25175, 1, 2, 2, 0},  {25150, 25100, 4, 2, 0, 3},  {25100, 25105, 1, 2, -1, 0},
    {25145, 25165, 1, 2, 10, 2}, {25165, 25110, 4, 2, 0, -1}, {30420, 30425, 1, 2, -1, 0},
    {30450, 30455, 1, 2, -1, 0}, {30425, 30460, 1, 2, -1, 0}, {30455, 30465, 1, 2, -1, 0},
    {25165, 5329, 1, 2, 6, 9},   {25110, 5330, 1, 2, 6, 9},   {25115, 25120, 4, 2, 0, -1},
    {25115, 25170, 1, 2, 9, 0},  {25120, 25125, 1, 2, 9, 0},  {25170, 5327, 1, 2, 3, 9},
    {25125, 5328, 1, 2, 3, 9},
};

// Delete (0) and Move (1) lie outside both ranges and are not piece tools.
bool IsPieceTool(int tool) {
  return (tool >= (kWhite | kKing) && tool <= (kWhite | kPawn)) ||
         (tool >= (kBlack | kKing) && tool <= (kBlack | kPawn));
}

// Covers 128 to 136, including the drawing states 129, 131 and 133, which have no button of their
// own.
bool IsTeacherTool(int tool) {
  return tool >= kTeachToolThinArrow && tool <= kTeachToolDeleteHighlight;
}

// If no picture was loaded, the image stays empty and the pixmap is null; callers test for that
// and fall back to another picture.
QPixmap SkinPicture(const QString& name) {
  QImage image;
  LoadSkinBitmap(name.toStdString(), kResourceSlot, &image);
  return QPixmap::fromImage(image);
}

// Pictures of the buttons the skins do not draw: a plain sign on a square.
QPixmap Sign(int size, const std::function<void(QPainter&, double)>& draw) {
  QPixmap pixmap(size, size);
  // A new pixmap has undefined content, so it must be filled before anything is painted on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p, size);
  return pixmap;
}

void Cross(QPainter& p, QRectF box) {
  p.setPen(QPen(QColor(200, 30, 30), box.width() / 6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(box.topLeft(), box.bottomRight());
  p.drawLine(box.topRight(), box.bottomLeft());
}

void MarkSquare(QPainter& p, QRectF box, const QColor& colour) {
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.setBrush(colour);
  p.drawRect(box);
}

// All points are fractions of the side s, so the sign keeps its shape at any size. At s = 24 the
// tip lies at (19.2, 4.8).
void ArrowSign(QPainter& p, double s, const QColor& colour) {
  p.setPen(QPen(colour, s / 9, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(s * 0.15, s * 0.75), QPointF(s * 0.8, s * 0.2));
  p.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.5, s * 0.22));
  p.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.78, s * 0.5));
}

// The board's two teaching marks (masks 2 and 4) as the flat board paints
// them over a square.
const QColor kMark1(220, 60, 50), kMark2(60, 170, 80);

QPixmap SwatchPicture(const QColor& colour, bool on) {
  return Sign(18, [&](QPainter& p, double s) {
    // The chosen swatch has a border 3 wide on a rectangle inset by 2, so the thicker line still
    // fits into the 18 pixels; the other has a border of 1 and an inset of 1.
    p.setPen(QPen(on ? QColor(20, 20, 20) : QColor(120, 120, 120), on ? 3 : 1));
    p.setBrush(colour);
    p.drawRect(QRectF(on ? 2 : 1, on ? 2 : 1, s - (on ? 4 : 2), s - (on ? 4 : 2)));
  });
}

}  // namespace

// An id that is not a colour button gives 0. For 25130 the thin code is 7 and the thick one 15.
int ThinArrowCode(int colourButton) {
  const ColourButton* c = ColourButtonOf(colourButton);
  return c != nullptr ? c->thin : 0;
}

int ThickArrowCode(int colourButton) {
  const ColourButton* c = ColourButtonOf(colourButton);
  return c != nullptr ? c->thick : 0;
}

TeachSetUpDialog::TeachSetUpDialog(Board88* position, TeachOwnerCallback owner,
                                   std::string* textSlot, QWidget* parent)
    : PositionEditorDialog(position, parent) {
  setObjectName("224");
  setWindowTitle(QStringLiteral("Teach Set Up Board Position"));
  // The controls must exist before the later steps, which look them up by id.
  BuildControls();
  // Has to come before NewTeachEditor, since it is the session that provides the board view.
  BeginEditing(TeachBoardSquareHandler);
  editor_ = NewTeachEditor(position, View(), owner, textSlot);
  // Without a board view there is no editor; the dialog stays an empty shell, which
  // ShowTeachSetUpBoard recognizes and deletes.
  if (editor_ == nullptr) return;
  editor_->dialog = this;
  // Lets TeachEditorOf find the editor from a plain widget. The pointer does not own it; editor_
  // does.
  setProperty("qv_teach_editor", QVariant::fromValue(static_cast<void*>(editor_.get())));
  ShowPositionOnBoard();
  PlaceBesideMainFrame();
  // Going through Command checks the colour's button and draws the two arrow buttons in that
  // colour in one step.
  Command(kTeachIdColour1);
  UpdatePlayback();
}

TeachSetUpDialog::~TeachSetUpDialog() {
  if (editor_ != nullptr) {
    // The final lesson text goes to the owner; then the history.
    TakeTeachScript(editor_.get());
    // The history works on the editor through a raw pointer, so it goes while the editor is still
    // whole.
    editor_->undo.reset();
  }
  // Keeps TeachEditorOf from handing out a pointer to the editor that is about to be destroyed.
  setProperty("qv_teach_editor", QVariant());
  // The base destructor would end the session too, but only after this class's members, the editor
  // among them, are gone.
  EndEditing();
}

// Creates the controls at their dialog unit positions, then moves some of them by the placement
// table. Each control that is looked up later gets its id as object name, since Control and
// AlignDialogControls search by it.
void TeachSetUpDialog::BuildControls() {
  const QFont& f = font();
  setFixedWidth(DialogUnitsX(f, 157));
  auto place = [&](QWidget* w, int id, int x, int y, int width, int height) {
    w->setObjectName(QString::number(id));
    w->setGeometry(DialogUnitsRect(f, x, y, width, height));
  };
  auto group = [&](const char* title, int x, int y, int w, int h) {
    auto* box = new QGroupBox(QString::fromLatin1(title), this);
    box->setGeometry(DialogUnitsRect(f, x, y, w, h));
    // The box is a sibling of the controls inside it and not their parent, so it must lie below
    // them to leave them visible and clickable.
    box->lower();
    return box;
  };
  auto push = [&](int id, const QString& text, int x, int y, int w, int h) {
    auto* button = new QPushButton(text, this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    button->setAutoDefault(false);
    place(button, id, x, y, w, h);
    connect(button, &QPushButton::clicked, this, [this, id] { Command(id); });
    return button;
  };
  auto tool = [&](int id, const QString& tip, int x, int y, int w, int h, QButtonGroup* in) {
    auto* button = new QToolButton(this);
    button->setCheckable(true);
    button->setToolTip(tip);
    place(button, id, x, y, w, h);
    if (in != nullptr) in->addButton(button, id);
    connect(button, &QToolButton::clicked, this, [this, id] { Command(id); });
    return button;
  };
  auto label = [&](int id, const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    place(l, id, x, y, 70, 9);
    // The label takes the size of its text, so the width of 70 units is only a starting value.
    l->adjustSize();
  };

  group("Arrows", 1, 3, 153, 48);
  colours_ = new QButtonGroup(this);
  teacherTools_ = new QButtonGroup(this);
  teacherTools_->setExclusive(false);  // mixed with the piece tools below
  for (int i = 0; i < 8; ++i) {
    // The first four colours form the upper row: i = 5 gives x = 5 + 1 * 12 = 17 and y = 27. The
    // placement table then closes up the gaps.
    const ColourButton& c = kColours[i];
    QToolButton* b = tool(c.id, QString("Color %1").arg(i + 1), 5 + (i % 4) * 12, i < 4 ? 16 : 27,
                          12, 11, colours_);
    QIcon icon;
    icon.addPixmap(SwatchPicture(c.shown, false), QIcon::Normal, QIcon::Off);
    icon.addPixmap(SwatchPicture(c.shown, true), QIcon::Normal, QIcon::On);
    b->setIcon(icon);
    b->setIconSize(b->size() - QSize(2, 2));
  }
  tool(kTeachIdThinArrow, "Thin Arrow", 5, 39, 21, 11, teacherTools_);
  tool(kTeachIdThickArrow, "Thick Arrow", 28, 39, 21, 11, teacherTools_);
  QPushButton* removeArrows = push(kTeachIdRemoveAllArrows, QString(), 57, 15, 16, 16);
  removeArrows->setToolTip("Remove All Arrows");
  removeArrows->setIcon(Sign(24, [](QPainter& p, double s) {
    ArrowSign(p, s, QColor(40, 90, 200));
    p.translate(0, s * 0.18);
    ArrowSign(p, s * 0.8, QColor(40, 160, 80));
    // The second arrow is painted shifted down; without the reset the cross would be shifted as
    // well.
    p.resetTransform();
    Cross(p, QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
  }));
  QToolButton* deleteArrow =
      tool(kTeachIdDeleteArrow, "Delete Arrow", 57, 34, 16, 16, teacherTools_);
  deleteArrow->setIcon(Sign(24, [](QPainter& p, double s) {
    ArrowSign(p, s, QColor(40, 90, 200));
    Cross(p, QRectF(s * 0.5, s * 0.5, s * 0.4, s * 0.4));
  }));
  label(5329, "Remove all arrows", 76, 19);
  label(5330, "Remove arrow", 76, 32);

  group("Highlights", 1, 55, 153, 48);
  auto markIcon = [](const QColor& colour, bool cross) {
    return Sign(24, [colour, cross](QPainter& p, double s) {
      MarkSquare(p, QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), colour);
      if (cross) Cross(p, QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5));
    });
  };
  tool(kTeachIdHighlight1, "Highlight 1", 6, 69, 21, 20, teacherTools_)
      ->setIcon(markIcon(kMark1, false));
  tool(kTeachIdHighlight2, "Highlight 2", 6, 92, 21, 20, teacherTools_)
      ->setIcon(markIcon(kMark2, false));
  QPushButton* removeMarks = push(kTeachIdRemoveAllHighlights, QString(), 29, 69, 21, 20);
  removeMarks->setToolTip("Remove All Highlights");
  removeMarks->setIcon(Sign(24, [](QPainter& p, double s) {
    MarkSquare(p, QRectF(s * 0.1, s * 0.1, s * 0.45, s * 0.45), kMark1);
    MarkSquare(p, QRectF(s * 0.45, s * 0.45, s * 0.45, s * 0.45), kMark2);
    Cross(p, QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
  }));
  tool(kTeachIdDeleteHighlight, "Delete highlight", 30, 92, 21, 20, teacherTools_)
      ->setIcon(markIcon(QColor(235, 235, 225), true));
  // The icon size follows from the button size, so this has to wait until the buttons have their
  // geometry. Each id listed must belong to a button, because the cast is not checked.
  for (int id : {kTeachIdHighlight1, kTeachIdHighlight2, kTeachIdRemoveAllHighlights,
                 kTeachIdDeleteHighlight, kTeachIdRemoveAllArrows, kTeachIdDeleteArrow}) {
    auto* b = static_cast<QAbstractButton*>(Control(id));
    b->setIconSize(b->size() - QSize(4, 4));
  }
  label(5327, "Remove all highlights", 53, 75);
  label(5328, "Remove highlight", 54, 97);

  group("Pieces", 1, 109, 153, 77);
  auto* ghosts = new QCheckBox("Ghost pieces", this);
  place(ghosts, kTeachIdGhostPieces, 5, 125, 94, 11);
  connect(ghosts, &QCheckBox::clicked, this, [this] { Command(kTeachIdGhostPieces); });
  // The sixth column holds Move and Delete and the seventh the kings. The placement table then
  // sets each king beside its queen, overlapping by one pixel, and Move and Delete to the right of
  // the kings.
  const int xs[] = {3, 24, 45, 67, 87, 108, 131};
  const int whites[] = {30400, 30405, 30410, 30415, 30420, 30460, 30425};
  const int blacks[] = {30430, 30435, 30440, 30445, 30450, 30465, 30455};
  for (int i = 0; i < 7; ++i) {
    AddToolButton(whites[i], xs[i], 140);
    AddToolButton(blacks[i], xs[i], 163);
  }

  push(kTeachIdStartPosition, "Starting Position", 0, 190, 77, 14);
  push(kTeachIdRemoveAllPieces, "Remove All Pieces", 79, 190, 77, 14);
  push(kTeachIdFlipBoard, "Flip Board", 0, 205, 77, 14);
  push(kTeachIdRemoveAllGhosts, "Remove All Ghosts", 79, 205, 77, 14);
  push(kTeachIdUpdateStudents, "Update Students' Board", 0, 221, 156, 14);
  auto* automatic = new QCheckBox("Automatic Student Board Update", this);
  place(automatic, kTeachIdAutoUpdate, 0, 237, 156, 13);
  connect(automatic, &QCheckBox::clicked, this, [this] { Command(kTeachIdAutoUpdate); });
  push(kTeachIdQuiz, "Multiple Answers Quiz", 0, 253, 156, 14);
  push(kTeachIdToStart, "<<", 31, 269, 17, 13)->setToolTip("Back to the start");
  push(kTeachIdBack, "<|", 52, 269, 17, 13)->setToolTip("One step back");
  push(kTeachIdForward, "|>", 88, 269, 17, 13)->setToolTip("One step forward");
  push(kTeachIdToEnd, ">>", 109, 269, 17, 13)->setToolTip("Forward to the end");

  // Must come after the last control is created, because rows that name a control not yet there
  // are skipped.
  AlignDialogControls(this, static_cast<int>(std::size(kTeachPlacement)), kTeachPlacement);
  // The editor does not exist yet at this point, so the ordinary pieces are shown and not the
  // ghosts.
  ShowPiecePictures();
  resize(width(), kWindowHeight);
}

void TeachSetUpDialog::keyPressEvent(QKeyEvent* event) {
  // Enter has no completion to run here, and Escape must not close.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      // Accepting the key ends its way here; passed on to QDialog, Escape would reject the dialog.
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void TeachSetUpDialog::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  KeepInReach();
}

// The window can never be moved out of reach: at least 15 pixels of it stay
// on the work area at the left and right, and its top stays on it.
void TeachSetUpDialog::KeepInReach() {
  // move() below causes another moveEvent, which calls this method again; the flag stops that
  // second round.
  if (keepingInReach_ || !isVisible()) return;
  QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = frameGeometry();
  // With a work area from 0 to 1919 and a frame 250 wide, x is held between 15 - 250 = -235 and
  // 1919 - 15 = 1904.
  int x = std::min(frame.x(), area.right() - 15);
  x = std::max(x, area.left() + 15 - frame.width());
  int y = std::min(frame.y(), area.bottom() - 15);
  // Applied last, so the top edge wins when the work area is too low for both limits.
  y = std::max(y, area.top());
  if (x == frame.x() && y == frame.y()) return;
  keepingInReach_ = true;
  move(x, y);
  keepingInReach_ = false;
}

// Squares and codes are cut to one byte each, and the result is dropped; a caller that needs to
// know about a refusal calls RecordTeachAction itself.
void TeachSetUpDialog::Record(int type, int a, int b, int c) {
  RecordTeachAction(editor_.get(), type, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                    static_cast<std::uint8_t>(c));
}

// The style depends on the current tool and colour. A band must therefore be removed before either
// changes, or the code no longer matches the arrow that was drawn.
int TeachSetUpDialog::BandCode() const {
  const int tool = editor_->tool;
  if (tool == kTeachToolDeleteArrowDrawing) return kTeachRubberBandColour;
  return tool == kTeachToolThickArrowDrawing ? ThickArrowCode(editor_->colourButton)
                                             : ThinArrowCode(editor_->colourButton);
}

// The band is an ordinary arrow put straight into the view, outside the undo history. An end off
// the board, such as the initial 255, makes the call do nothing, so callers may clear a band that
// was not drawn.
void TeachSetUpDialog::SetBand(int from, int to, int code, bool on) {
  BoardView* view = View();
  if (view == nullptr || !OnBoard(from) || !OnBoard(to)) return;
  if (on) {
    BoardArrow band;
    band.style = static_cast<std::uint32_t>(code);
    band.from = static_cast<std::uint8_t>(from);
    band.to = static_cast<std::uint8_t>(to);
    view->AddArrow(band);
  } else {
    view->RemoveArrow(code, from, to);
  }
  view->Refresh();
}

// Removes only the band; the tool stays in its drawing state, and changing it is left to the
// caller.
void TeachSetUpDialog::StopDrawing() {
  const int tool = editor_->tool;
  if (tool == kTeachToolThinArrowDrawing || tool == kTeachToolThickArrowDrawing ||
      tool == kTeachToolDeleteArrowDrawing)
    SetBand(editor_->arrowStart, editor_->arrowEnd, BandCode(), false);
}

void TeachSetUpDialog::DropDrag() {
  BoardView* view = View();
  if (view == nullptr) return;
  // A ghost is dragged by this dialog itself, so it has to be put back here; a real piece is left
  // to the board's own cancel.
  if (editor_->tool == kTeachToolMove && editor_->ghostDrag != 0) {
    const int square = view->HeldPieceSquare();
    const int ghost = view->HeldPiece();
    view->EndDrag();
    if (OnBoard(square)) {
      // The ghost array was not touched when the drag began, so only the view needs the ghost
      // back.
      view->SetGhost(ghost, square);
      // Takes away only the mark of the drag; a teaching mark on the same square stays.
      view->SetHighlight(square, view->HighlightAt(square) & ~kHighlightFrom);
    }
    editor_->ghostDrag = 0;
    editor_->ghostTwoClick = 0;
    view->Refresh();
  } else {
    view->CancelPieceDrag();
  }
}

void TeachSetUpDialog::SelectTool(int tool) {
  // The editor may not exist yet while the dialog is being built. StopDrawing and DropDrag come
  // before the new tool is stored because both look at the old one.
  if (editor_ != nullptr) {
    StopDrawing();
    DropDrag();
    editor_->tool = tool;
    // One tool at a time across the piece buttons and the teacher's buttons.
    if (!IsTeacherTool(tool))
      for (QAbstractButton* b : teacherTools_->buttons())
        b->setChecked(false);
  }
  if (IsTeacherTool(tool)) {
    if (QWidget* move = Control(kToolButtonMove))
      if (auto* group = static_cast<QAbstractButton*>(move)->group()) {
        // An exclusive QButtonGroup does not let its checked button be unchecked, so exclusivity
        // is lifted for the loop.
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons())
          b->setChecked(false);
        group->setExclusive(true);
      }
  }
  PositionEditorDialog::SelectTool(tool);
}

void TeachSetUpDialog::SetTeacherTool(int tool) {
  // SelectTool first clears the piece buttons; the matching teacher's button is checked
  // afterwards.
  SelectTool(tool);
  const int id = tool == kTeachToolThinArrow     ? kTeachIdThinArrow
                 : tool == kTeachToolThickArrow  ? kTeachIdThickArrow
                 : tool == kTeachToolDeleteArrow ? kTeachIdDeleteArrow
                 : tool == kTeachToolHighlight1  ? kTeachIdHighlight1
                 : tool == kTeachToolHighlight2  ? kTeachIdHighlight2
                                                 : kTeachIdDeleteHighlight;
  // The group is not exclusive, so each button is set by hand.
  for (QAbstractButton* b : teacherTools_->buttons())
    b->setChecked(teacherTools_->id(b) == id);
}

void TeachSetUpDialog::ShowArrowPictures() {
  const ColourButton* c =
      ColourButtonOf(editor_ != nullptr ? editor_->colourButton : kTeachIdColour1);
  if (c == nullptr) return;
  for (auto [id, kind] :
       {std::pair{kTeachIdThinArrow, "THIN"}, std::pair{kTeachIdThickArrow, "THICK"}}) {
    auto* button = static_cast<QAbstractButton*>(Control(id));
    // For the thin arrow and the word RED this gives IDB_TEACHSETUP_THINARROW_RED, to which _U and
    // _D are added for the two states.
    const QString name = QString("IDB_TEACHSETUP_%1ARROW_%2").arg(kind, c->word);
    const QPixmap up = SkinPicture(name + "_U"), down = SkinPicture(name + "_D");
    if (up.isNull()) {
      // Without the skin's pictures: the arrow drawn here.
      const bool thick = id == kTeachIdThickArrow;
      const QColor shown = c->shown;
      button->setIcon(Sign(24, [shown, thick](QPainter& p, double s) {
        p.setPen(QPen(shown, thick ? s / 5 : s / 12, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.1, s * 0.5), QPointF(s * 0.85, s * 0.5));
        p.drawLine(QPointF(s * 0.85, s * 0.5), QPointF(s * 0.6, s * 0.3));
        p.drawLine(QPointF(s * 0.85, s * 0.5), QPointF(s * 0.6, s * 0.7));
      }));
    } else {
      QIcon icon;
      icon.addPixmap(up, QIcon::Normal, QIcon::Off);
      // If the pressed picture is missing, the raised one serves for both states.
      icon.addPixmap(down.isNull() ? up : down, QIcon::Normal, QIcon::On);
      button->setIcon(icon);
    }
    button->setIconSize(button->size());
  }
}

void TeachSetUpDialog::ShowPiecePictures() {
  const bool ghost = editor_ != nullptr && editor_->ghostMode != 0;
  for (const auto& piece : kPieceButtons) {
    auto* button = static_cast<QAbstractButton*>(Control(piece.id));
    if (button == nullptr) continue;
    // A white pawn is IDB_WP, and IDB_GWP while ghost pieces are chosen.
    const QString name = QString("IDB_%1%2").arg(ghost ? "G" : "", piece.name);
    const QPixmap up = SkinPicture(name + "_U"), down = SkinPicture(name + "_D");
    if (up.isNull()) continue;  // the set-up dialog's own picture stays
    QIcon icon;
    icon.addPixmap(up, QIcon::Normal, QIcon::Off);
    icon.addPixmap(down.isNull() ? up : down, QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(button->size());
    button->setText(QString());
  }
}

// Called after each command and board event, because both can change what the history is able to
// undo or redo.
void TeachSetUpDialog::UpdatePlayback() {
  if (editor_ == nullptr || CurrentRoomId() == kClassroom) return;
  const bool back = editor_->undo->CanUndo() != 0, forward = editor_->undo->CanRedo() != 0;
  Control(kTeachIdBack)->setEnabled(back);
  Control(kTeachIdToStart)->setEnabled(back);
  Control(kTeachIdForward)->setEnabled(forward);
  Control(kTeachIdToEnd)->setEnabled(forward);
}

// The buttons of this dialog end up here. Branches that record an edit first drop a held figure or
// a band where it would get in the way; the view and the playback buttons are brought up to date
// at the end.
void TeachSetUpDialog::Command(int id) {
  if (editor_ == nullptr) return;
  TeachEditor& e = *editor_;
  BoardView* view = View();
  switch (id) {
    case kTeachIdThinArrow:
    case kTeachIdThickArrow: {
      const bool thick = id == kTeachIdThickArrow;
      // A click on an arrow button has three cases: the other thickness is being drawn and the
      // band is converted, this thickness is being drawn and goes on, or the tool is newly chosen.
      const int drawingOther = thick ? kTeachToolThinArrowDrawing : kTeachToolThickArrowDrawing;
      if (e.tool == drawingOther) {
        // The rubber band changes thickness; the start square stays.
        SetBand(e.arrowStart, e.arrowEnd, BandCode(), false);
        // The band is cleared under the old tool and drawn under the new one, as BandCode depends
        // on it. Clicking Thick in state 129 gives 131, and with colour 25130 the style goes from
        // 7 to 15.
        e.tool = thick ? kTeachToolThickArrowDrawing : kTeachToolThinArrowDrawing;
        SetBand(e.arrowStart, e.arrowEnd, BandCode(), true);
        for (QAbstractButton* b : teacherTools_->buttons())
          b->setChecked(teacherTools_->id(b) == id);
      } else if (e.tool != (thick ? kTeachToolThickArrowDrawing : kTeachToolThinArrowDrawing)) {
        SetTeacherTool(thick ? kTeachToolThickArrow : kTeachToolThinArrow);
      } else {
        // The click has toggled the button off although its tool is still in use, so it is checked
        // again.
        static_cast<QAbstractButton*>(Control(id))->setChecked(true);
      }
      break;
    }
    case kTeachIdDeleteArrow:
      // While a delete band is being drawn, the button must not restart the tool and lose the
      // start square.
      if (e.tool != kTeachToolDeleteArrowDrawing) SetTeacherTool(kTeachToolDeleteArrow);
      static_cast<QAbstractButton*>(Control(id))->setChecked(true);
      break;
    case kTeachIdHighlight1:
      SetTeacherTool(kTeachToolHighlight1);
      break;
    case kTeachIdHighlight2:
      SetTeacherTool(kTeachToolHighlight2);
      break;
    case kTeachIdDeleteHighlight:
      SetTeacherTool(kTeachToolDeleteHighlight);
      break;
    case kTeachIdRemoveAllArrows:
      // The band goes first; otherwise it would be saved in the record with the real arrows, and
      // the undo would bring it back.
      StopDrawing();
      DropDrag();
      // A band being drawn is gone with the rest; the tool waits again.
      if (e.tool == kTeachToolThinArrowDrawing || e.tool == kTeachToolThickArrowDrawing ||
          e.tool == kTeachToolDeleteArrowDrawing)
        --e.tool;
      Record(kTeachRemoveAllArrows);
      break;
    case kTeachIdRemoveAllHighlights:
      // Also clears the drag's start mark of a held ghost, which would otherwise be saved among
      // the highlights.
      DropDrag();
      Record(kTeachRemoveAllHighlights);
      break;
    case kTeachIdRemoveAllPieces:
      DropDrag();
      Record(kTeachRemoveAllPieces);
      break;
    case kTeachIdRemoveAllGhosts:
      DropDrag();
      Record(kTeachRemoveAllGhosts);
      break;
    case kTeachIdStartPosition:
      // A held figure is put back before the board is saved and replaced, so that no drag outlives
      // the old position.
      DropDrag();
      Record(kTeachStartingPosition);
      break;
    case kTeachIdFlipBoard:
      Record(kTeachFlip);
      break;
    case kTeachIdGhostPieces:
      // Affects only what later clicks put down and the button pictures; the chosen tool stays the
      // same.
      e.ghostMode = static_cast<QCheckBox*>(Control(id))->isChecked() ? 1 : 0;
      ShowPiecePictures();
      break;
    // These go to the owner alone as negative codes; nothing is recorded and the board stays as it
    // is.
    case kTeachIdUpdateStudents:
    case kTeachIdQuiz:
    case kTeachIdAutoUpdate:
      if (e.owner != nullptr)
        e.owner(id == kTeachIdUpdateStudents ? -1
                : id == kTeachIdQuiz         ? -2
                                             : -3,
                nullptr, e.textSlot);
      break;
    case kTeachIdBack:
      // Tested before DropDrag, so that a click with nothing to undo does not break off a drag.
      if (e.undo->CanUndo() != 0) {
        DropDrag();
        TeachStepBack(&e);
      }
      break;
    case kTeachIdForward:
      if (e.undo->CanRedo() != 0) {
        DropDrag();
        TeachStepForward(&e);
      }
      break;
    case kTeachIdToStart:
      DropDrag();
      TeachStepToStart(&e);
      break;
    case kTeachIdToEnd:
      DropDrag();
      TeachStepToEnd(&e);
      break;
    default:
      if (const ColourButton* c = ColourButtonOf(id)) {
        const bool drawing =
            e.tool == kTeachToolThinArrowDrawing || e.tool == kTeachToolThickArrowDrawing;
        // A band already on the board changes colour at once: it is removed with the old code and
        // added with the new one. The band of the delete tool keeps its fixed colour.
        if (drawing) SetBand(e.arrowStart, e.arrowEnd, BandCode(), false);
        e.colourButton = c->id;
        if (drawing) SetBand(e.arrowStart, e.arrowEnd, BandCode(), true);
        static_cast<QAbstractButton*>(Control(id))->setChecked(true);
        ShowArrowPictures();
      }
      break;
  }
  if (view != nullptr) view->Refresh();
  UpdatePlayback();
}

// Off the board, the frame offers two actions with different cursors, turning beyond the corners
// and moving elsewhere; any other spot gets the plain arrow.
void TeachSetUpDialog::FrameCursor(int x, int y) {
  BoardView* view = View();
  const int square = view->SquareAtPoint(x, y, true);
  if (square == kPickFrame)
    view->SetCursor(view->IsBeyondBoardCorner(x, y) ? kCursorRotateBoardLR : kCursorMoveBoard);
  else
    view->SetCursor(kCursorArrow);
}

// The answer 0 leaves the press to the board's own handling, and 1 means it has been dealt with
// here.
int TeachSetUpDialog::LeftDown(int x, int y) {
  TeachEditor& e = *editor_;
  BoardView* view = View();
  const Board88& position = *e.position;
  if (e.tool == kTeachToolDelete) {
    // 255 is not a square, so a pick that leaves the value alone is caught by the OnBoard test.
    int square = 255;
    view->PickSquare(x, y, &square);
    if (!OnBoard(square)) return 1;
    // A piece goes before a ghost, so a single click removes one figure.
    if (position[square] != 0)
      Record(kTeachRemovePiece, square, position[square]);
    else if (e.ghosts[square] != 0)
      Record(kTeachRemoveGhost, square, e.ghosts[square]);
    return 1;
  }
  if (e.tool == kTeachToolMove) {
    if (e.ghostTwoClick != 0) {
      // The second click of a two-click ghost move: the release finishes it.
      e.ghostTwoClick = 0;
      return 1;
    }
    const int square = view->SquareAtPoint(x, y, true);
    if (!OnBoard(square) || e.ghosts[square] == 0) return 0;  // the board lifts a real piece
    view->BeginPieceDrag(x, y, e.ghosts[square], square);
    // The start mark is added to the teaching marks already on the square, so they survive the
    // drag.
    view->SetHighlight(square, view->HighlightAt(square) | kHighlightFrom);
    e.ghostDrag = 1;
    // With two-click moves the first press sets ghostDrag and ghostTwoClick, and the first release
    // sees the latter and keeps the ghost held. The second press clears ghostTwoClick, so the
    // second release drops the ghost.
    if (view->Options()->twoClickMoves != 0 || view->HasAnimatedFigures()) e.ghostTwoClick = 1;
    view->Refresh();
    return 1;
  }
  if (IsPieceTool(e.tool)) {
    int square = 255;
    view->PickSquare(x, y, &square);
    if (!OnBoard(square)) return 1;
    // Clicking with the same piece a second time takes it away again; a different piece replaces
    // what is there.
    if (e.ghostMode == 0 && position[square] == e.tool)
      Record(kTeachRemovePiece, square, e.tool);
    else if (e.ghostMode != 0 && e.ghosts[square] == e.tool)
      Record(kTeachRemoveGhost, square, e.tool);
    else
      Record(e.ghostMode != 0 ? kTeachPutGhost : kTeachPutPiece, square, e.tool);
    return 1;
  }
  return 1;  // the teacher's tools act on release
}

// Finishes what the press began: a held figure is dropped, or one of the teacher's tools acts.
// Arrow tools need two releases, one for the start square and one for the end.
int TeachSetUpDialog::LeftUp(int x, int y) {
  TeachEditor& e = *editor_;
  BoardView* view = View();
  const int square = view->SquareAtPoint(x, y, true);
  switch (e.tool) {
    case kTeachToolDelete:
      return 0;
    case kTeachToolMove: {
      if (e.ghostTwoClick != 0) {
        // The first click of a two-click ghost move: the ghost stays held.
        const int held = view->HeldPieceSquare();
        if (OnBoard(held)) view->SetHighlight(held, view->HighlightAt(held) | kHighlightFrom);
        return 1;
      }
      // The square and the piece are read before EndDrag gives them up; 255 means nothing was
      // held.
      const int from = view->HeldPieceSquare();
      const int piece = view->HeldPiece();
      if (from == 255) return 0;
      view->EndDrag();
      view->UpdateCursor(false);
      if (e.ghostDrag != 0) {
        e.ghostDrag = 0;
        view->SetHighlight(from, view->HighlightAt(from) & ~kHighlightFrom);
        // Dropping a figure outside the board removes it, for ghosts as well as for pieces.
        if (!OnBoard(square)) {
          Record(kTeachRemoveGhost, from, piece);
        } else if (square == from) {
          view->SetGhost(piece, from);  // dropped where it was: nothing to record
        } else {
          Record(kTeachMoveGhost, piece, from, square);
        }
      } else if (!OnBoard(square)) {
        Record(kTeachRemovePiece, from, piece);
      } else {
        Record(kTeachMovePiece, piece, from, square);
      }
      view->Refresh();
      return 1;
    }
    case kTeachToolThinArrow:
    case kTeachToolThickArrow:
    case kTeachToolDeleteArrow:
      // Both ends begin on the same square, and the tool steps to its drawing state, for example
      // from 128 to 129. A release off the board leaves the tool waiting.
      e.arrowStart = e.arrowEnd = static_cast<std::uint8_t>(square);
      if (OnBoard(square)) {
        e.tool += 1;
        SetBand(e.arrowStart, e.arrowEnd, BandCode(), true);
      }
      return 1;
    case kTeachToolThinArrowDrawing:
    case kTeachToolThickArrowDrawing: {
      const int code = BandCode();
      // The band must be gone before the arrow is recorded: Apply takes any arrow between the two
      // squares for a replaced one and would store the band in the undo data.
      SetBand(e.arrowStart, e.arrowEnd, code, false);
      e.arrowEnd = static_cast<std::uint8_t>(square);
      if (e.arrowStart != e.arrowEnd && OnBoard(square)) {
        // The result matters here: when the arrow is refused, the band returns and drawing goes
        // on.
        if (RecordTeachAction(editor_.get(), kTeachAddArrow, e.arrowStart, e.arrowEnd,
                              static_cast<std::uint8_t>(code)) == 0) {
          SetBand(e.arrowStart, e.arrowEnd, code, true);
          return 1;
        }
      }
      // A release on the start square or off the board also gets here and ends the drawing without
      // an arrow.
      e.tool -= 1;
      return 1;
    }
    case kTeachToolDeleteArrowDrawing:
      if (!OnBoard(square)) return 1;
      // As when adding an arrow, the band goes first; otherwise the removal could find the band
      // instead of the arrow meant.
      SetBand(e.arrowStart, e.arrowEnd, kTeachRubberBandColour, false);
      e.arrowEnd = static_cast<std::uint8_t>(square);
      if (e.arrowStart != e.arrowEnd) Record(kTeachRemoveArrow, e.arrowStart, e.arrowEnd);
      e.tool = kTeachToolDeleteArrow;
      return 1;
    case kTeachToolHighlight1:
    case kTeachToolHighlight2:
      // 2 and 4 are the two marks that ReplayTeachStep accepts from a received step.
      if (OnBoard(square))
        Record(kTeachSetHighlight, square, e.tool == kTeachToolHighlight1 ? 2 : 4);
      return 1;
    case kTeachToolDeleteHighlight:
      if (OnBoard(square)) Record(kTeachClearHighlight, square);
      return 1;
    default:
      return 1;
  }
}

int TeachSetUpDialog::MouseMove(int x, int y) {
  TeachEditor& e = *editor_;
  BoardView* view = View();
  if (e.tool == kTeachToolThinArrowDrawing || e.tool == kTeachToolThickArrowDrawing ||
      e.tool == kTeachToolDeleteArrowDrawing) {
    FrameCursor(x, y);
    const int square = view->SquareAtPoint(x, y, true);
    // The band is redrawn only when the pointer reaches another square. Off the board it
    // disappears, and it comes back with the next square on the board.
    if (square != e.arrowEnd) {
      SetBand(e.arrowStart, e.arrowEnd, BandCode(), false);
      e.arrowEnd = static_cast<std::uint8_t>(square);
      if (OnBoard(square)) SetBand(e.arrowStart, e.arrowEnd, BandCode(), true);
    }
    return 1;
  }
  // The teacher's tools show the plain arrow cursor even over a figure, as nothing is lifted with
  // them.
  if (IsTeacherTool(e.tool)) {
    FrameCursor(x, y);
    return 1;
  }
  if (view->HeldPieceSquare() != 255) {
    view->ContinueDrag(x, y);
    return 1;
  }
  const int square = view->SquareAtPoint(x, y, true);
  if (OnBoard(square)) {
    // Over a figure the Move tool leaves the cursor to the board and Delete shows its own; a piece
    // tool shows its own over empty squares as well.
    const bool occupied = (*e.position)[square] != 0 || e.ghosts[square] != 0;
    if (occupied && e.tool == kTeachToolMove)
      view->UpdateCursor(false);
    else if (occupied || IsPieceTool(e.tool))
      view->SetCursor(CursorForTool(e.tool));
    else
      view->SetCursor(kCursorArrow);
  } else {
    FrameCursor(x, y);
  }
  return 1;
}

int TeachSetUpDialog::OnBoardEvent(std::uint32_t event, int x, int y) {
  // While the dialog is hidden the board gets its events back untouched.
  if (editor_ == nullptr || View() == nullptr || !isVisible()) return 0;
  int result = 0;
  switch (event) {
    case kBoardLButtonDown:
      result = LeftDown(x, y);
      break;
    case kBoardLButtonUp:
      result = LeftUp(x, y);
      break;
    // A right click breaks off a ghost drag here. For a real piece only the start mark is cleared,
    // and the answer 0 passes the event on to the board.
    case kBoardRButtonDown:
      if (editor_->tool == kTeachToolMove) {
        if (editor_->ghostDrag != 0) {
          DropDrag();
        } else if (const int held = View()->HeldPieceSquare(); OnBoard(held)) {
          View()->SetHighlight(held, View()->HighlightAt(held) & ~kHighlightFrom);
        }
      }
      result = 0;
      break;
    case kBoardMouseMove:
      result = MouseMove(x, y);
      break;
    default:
      break;
  }
  UpdatePlayback();
  return result;
}

int TeachBoardSquareHandler(BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t lParam,
                            std::intptr_t data) {
  // The data word leads to the shared base class; the cast gives null for any other kind of
  // position editor, and the event is then not handled.
  auto* editor = dynamic_cast<TeachSetUpDialog*>(BoardHandlerOwnerOf<PositionEditorDialog>(data));
  if (editor == nullptr) return 0;
  // The coordinates are signed 16-bit halves, so a pointer left of or above the window stays
  // negative: 0xFFFB becomes -5 and not 65531.
  const int x = static_cast<std::int16_t>(lParam & 0xFFFF);
  const int y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
  return editor->OnBoardEvent(event, x, y);
}

bool IsSetUpEditorActive() {
  const BoardView* view = CurrentBoardView();
  if (view == nullptr) return false;
  // An open editor is recognized by its handler on the board, so the answer turns false as soon as
  // EndEditing has put the previous one back.
  const BoardEventHandler handler = view->EventHandler();
  return handler == &SetUpBoardSquareHandler || handler == &TeachBoardSquareHandler;
}

TeachSetUpDialog* ShowTeachSetUpBoard(Board88* position, TeachOwnerCallback owner,
                                      std::string* textSlot) {
  if (position == nullptr) return nullptr;
  auto* dialog = new TeachSetUpDialog(position, owner, textSlot, WindowBySlot(kMainFrameSlot));
  // No editor means the room has no board view; the dialog is deleted here because the caller gets
  // only null.
  if (dialog->Editor() == nullptr) {
    delete dialog;
    return nullptr;
  }
  // The lesson text has to begin before the window is shown and the first edit can be recorded.
  StartTeachScript(dialog->Editor());
  dialog->show();
  dialog->resize(dialog->width(), kWindowHeight);
  return dialog;
}

}  // namespace qv
