/*
 * Builds the board options dialog from two tables and moves values between a BoardOptions record
 * and the controls. The constructor creates the controls, ShowOptions sets them from the record,
 * and ApplyCapabilities then disables or corrects what the running display cannot do, so these
 * steps have to keep that order. The record is written only by accept, which also saves it; Cancel
 * leaves it as it was. Controls are found by their id, kept as the object name.
 * ShowBoardSettingsDialog runs the dialog and redraws the current board after OK.
 */
#include "board/board_settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "app/app_state.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "gui/dialogs/window_utils.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

// Measures are dialog units, turned into pixels by DialogUnitsRect. Controls and boxes are both
// placed relative to the dialog, so moving a box in kGroups means moving its entries in kItems
// too.
struct Box {
  const char* title;
  int x, y, w, h;
};
constexpr Box kGroups[] = {
    {"Global Visual Settings", 0, 2, 193, 43},
    {"Move Highlights", 0, 48, 95, 70},
    {"Piece Movement", 0, 121, 95, 71},
    {"Board Visual Settings", 98, 48, 95, 70},
    {"Shadows", 98, 121, 95, 71},
    {"Visual Hints", 0, 195, 193, 58},
};

struct Item {
  int id;
  const char* text;
  int x, y, w;
  int group;  // radio group (0: a check box)
};
constexpr Item kItems[] = {
    {kBsStereo, "Stereo 3D", 6, 17, 81, 0},
    {kBsGlare, "Glare", 6, 31, 81, 0},
    {kBsHighlightOff, "Off", 6, 63, 84, 1},
    {kBsHighlightOff + 1, "Selections", 6, 77, 84, 1},
    {kBsHighlightOff + 2, "Arrows", 6, 91, 84, 1},
    {kBsDragAndDrop, "Drag && Drop", 6, 136, 84, 2},
    {kBsTwoClickMoves, "Two Click Moves", 6, 150, 84, 2},
    {kBsQuickEntry, "Quick Entry", 6, 164, 84, 0},
    {kBsSlidingPieces, "Sliding Pieces", 6, 178, 84, 0},
    {kBsReflections, "Reflections", 104, 63, 84, 0},
    {kBsBumpMapping, "Bump Mapping", 104, 77, 84, 0},
    {kBsTransitions, "Board Transitions", 104, 91, 84, 0},
    {kBsCoordinates, "Board Coordinates", 104, 105, 84, 0},
    {kBsShadowOff, "Off", 104, 136, 84, 3},
    {kBsShadowOff + 1, "Simple", 104, 150, 84, 3},
    {kBsShadowOff + 2, "Complex", 104, 164, 84, 3},
    {kBsShadowOff + 3, "Realistic", 104, 178, 84, 3},
    {kBsIconsOff, "Off", 6, 210, 180, 4},
    {kBsIconsOff + 1, "Display 2D icon next to piece", 6, 224, 180, 4},
    {kBsIconsOff + 2, "Display 2D icon and piece's value", 6, 238, 180, 4},
};

}  // namespace

BoardSettingsCapabilities BoardCapabilities(const BoardView* view) {
  BoardSettingsCapabilities caps;
  const DisplayBoard* display = view != nullptr ? view->Display() : nullptr;
  // Without an active display the capabilities keep their default values.
  if (display == nullptr || !display->IsActive()) return caps;
  caps.running = true;
  caps.display = display->Capabilities();
  caps.animatedFigures = display->HasAnimatedFigures();
  caps.icons = !display->IsFlatSet();
  return caps;
}

BoardSettingsDialog::BoardSettingsDialog(BoardOptions* options,
                                         const BoardSettingsCapabilities& caps, QWidget* owner)
    : QDialog(owner), options_(options), caps_(caps) {
  setObjectName("139");
  setWindowTitle(QStringLiteral("Board Settings"));
  QFont font("Arial", 10);
  font.setWeight(QFont::DemiBold);
  setFont(font);
  setFixedSize(DialogUnitsX(font, 195), DialogUnitsY(font, 275));

  // The boxes are made before the buttons because later siblings lie on top; made afterwards, they
  // would cover the buttons and take their clicks.
  for (const Box& box : kGroups) {
    auto* group = new QGroupBox(QString::fromLatin1(box.title), this);
    group->setGeometry(DialogUnitsRect(font, box.x, box.y, box.w, box.h));
  }
  // Radio buttons with one parent would exclude each other across all boxes, so each radio group
  // gets its own QButtonGroup. Groups 1 to 4 are used as indexes; a fifth needs a larger array.
  QButtonGroup* radios[5] = {};
  for (const Item& item : kItems) {
    QAbstractButton* button = nullptr;
    if (item.group == 0) {
      button = new QCheckBox(QString::fromLatin1(item.text), this);
    } else {
      button = new QRadioButton(QString::fromLatin1(item.text), this);
      if (radios[item.group] == nullptr) radios[item.group] = new QButtonGroup(this);
      radios[item.group]->addButton(button, item.id);
    }
    button->setObjectName(QString::number(item.id));
    button->setGeometry(DialogUnitsRect(font, item.x, item.y, item.w, 12));
  }
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setObjectName("1");
  ok->setGeometry(DialogUnitsRect(font, 36, 256, 56, 12));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel->setObjectName("2");
  cancel->setGeometry(DialogUnitsRect(font, 101, 256, 56, 12));
  // With autoDefault on, Cancel would become the default button when focused and Enter would press
  // it.
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  if (options_ != nullptr) ShowOptions(*options_);
  ApplyCapabilities();
  if (owner != nullptr) CenterWindow(this, owner);
}

QAbstractButton* BoardSettingsDialog::Control(int id) const {
  // Null for an id that no button has. ShowOptions allows for that, while ApplyCapabilities and
  // accept do not, so every id they use has to stay in kItems.
  return findChild<QAbstractButton*>(QString::number(id));
}

void BoardSettingsDialog::ShowOptions(const BoardOptions& options) {
  auto check = [this](int id, bool on) {
    if (QAbstractButton* button = Control(id)) button->setChecked(on);
  };
  // A value outside a group's range leaves the whole group clear.
  auto choose = [&check](int first, int count, int value) {
    // For the highlights, 2 checks kBsHighlightOff + 2, "Arrows", while 3 checks nothing.
    if (value >= 0 && value < count) check(first + value, true);
  };
  choose(kBsHighlightOff, 3, options.highlightMoves);
  // One of the two is checked in any case, any nonzero value counting as two clicks.
  check(options.twoClickMoves != 0 ? kBsTwoClickMoves : kBsDragAndDrop, true);
  check(kBsQuickEntry, options.quickEntry != 0);
  check(kBsSlidingPieces, options.slidingPieces != 0);
  check(kBsReflections, options.piecesCanReflect != 0);
  check(kBsBumpMapping, options.bumpMapping != 0);
  check(kBsTransitions, options.transitions != 0);
  check(kBsCoordinates, options.coordinates != 0);
  choose(kBsShadowOff, 4, options.shadowType);
  choose(kBsIconsOff, 3, options.icons);
}

void BoardSettingsDialog::ApplyCapabilities() {
  const DisplayCapabilities& d = caps_.display;
  // The shadow choice is corrected from the stored value, not from the radio buttons, so both
  // tests below see the same number.
  const int storedShadow = options_ != nullptr ? options_->shadowType : 0;
  const bool effectFour = caps_.animatedFigures && d.effectKind == 4;

  const bool bump = d.bumpMapping && !d.openGL;
  if (!bump) Control(kBsBumpMapping)->setChecked(false);
  Control(kBsBumpMapping)->setEnabled(bump);

  if ((!d.stencilShadows || effectFour) && storedShadow == 3)
    Control(kBsShadowOff + 2)->setChecked(true);
  // This comes second so that OpenGL has the last word: with a stored 3 and no stencil shadows,
  // "Complex" is checked first and then replaced by "Simple".
  if (d.openGL && storedShadow > 1) Control(kBsShadowOff + 1)->setChecked(true);
  Control(kBsShadowOff + 1)->setEnabled(d.pieceShadows);
  Control(kBsShadowOff + 2)->setEnabled(d.pieceShadows && !d.openGL);
  Control(kBsShadowOff + 3)
      ->setEnabled(d.pieceShadows && d.stencilShadows && !d.openGL && !effectFour);

  if (caps_.animatedFigures) {
    // Figures that walk are moved with two clicks and always slide.
    Control(kBsTwoClickMoves)->setChecked(true);
    // Disabling these makes accept leave twoClickMoves and slidingPieces alone, so the choices
    // forced here for animated figures do not replace the stored ones.
    Control(kBsDragAndDrop)->setEnabled(false);
    Control(kBsTwoClickMoves)->setEnabled(false);
    Control(kBsSlidingPieces)->setChecked(true);
    Control(kBsSlidingPieces)->setEnabled(false);
  }
  if (!d.reflections) {
    Control(kBsReflections)->setChecked(false);
    Control(kBsReflections)->setEnabled(false);
  }
  if (!caps_.icons) {
    Control(kBsIconsOff)->setChecked(true);
    Control(kBsIconsOff + 1)->setEnabled(false);
    Control(kBsIconsOff + 2)->setEnabled(false);
  }
  Control(kBsStereo)->setChecked(StereoOn() != 0);
  Control(kBsStereo)->setEnabled(d.stereo);
  Control(kBsGlare)->setChecked(d.glare && GlareOn() != 0);
  Control(kBsGlare)->setEnabled(d.glare);
}

void BoardSettingsDialog::accept() {
  if (options_ == nullptr) {
    reject();
    return;
  }
  BoardOptions& o = *options_;
  auto on = [this](int id) { return Control(id)->isChecked(); };
  auto usable = [this](int id) { return Control(id)->isEnabled(); };
  // With neither checked, as after an out-of-range stored value, this gives 0.
  o.highlightMoves = on(kBsHighlightOff + 1) ? 1 : on(kBsHighlightOff + 2) ? 2 : 0;
  if (usable(kBsDragAndDrop) && usable(kBsTwoClickMoves))
    o.twoClickMoves = on(kBsDragAndDrop) ? 0 : 1;
  o.quickEntry = on(kBsQuickEntry) ? 1 : 0;
  if (usable(kBsSlidingPieces)) o.slidingPieces = on(kBsSlidingPieces) ? 1 : 0;
  o.transitions = on(kBsTransitions) ? 1 : 0;
  o.coordinates = on(kBsCoordinates) ? 1 : 0;
  // A radio button keeps its check while disabled, so without piece shadows a stored 2 is still
  // read as 2 outside OpenGL.
  o.shadowType = on(kBsShadowOff + 3) ? 3 : on(kBsShadowOff + 2) ? 2 : on(kBsShadowOff + 1) ? 1 : 0;
  if (usable(kBsReflections)) o.piecesCanReflect = on(kBsReflections) ? 1 : 0;
  if (usable(kBsBumpMapping)) o.bumpMapping = on(kBsBumpMapping) ? 1 : 0;
  o.icons = on(kBsIconsOff + 2) ? 2 : on(kBsIconsOff + 1) ? 1 : 0;
  if (usable(kBsStereo)) SetStereoOn(on(kBsStereo) ? 1 : 0);
  SetGlareOn(on(kBsGlare) ? 1 : 0);
  SaveBoardSettings(o, nullptr);
  QDialog::accept();
}

int ShowBoardSettingsDialog(QWidget* owner, BoardOptions* options) {
  if (options == nullptr) return 0;
  BoardView* view = CurrentBoardView();
  // Kept before the dialog runs, because accept writes through the same pointer and the old value
  // would be gone by the comparison below.
  const int coordinates = options->coordinates;
  BoardSettingsDialog dialog(options, BoardCapabilities(view), owner);
  const int result = RunModalDialog(&dialog, false) == QDialog::Accepted ? 1 : 0;
  // The board shows the new options at once (coordinates and highlights are
  // drawn with the squares).
  if (result == 1 && view != nullptr && view->Display() != nullptr) {
    if (options->coordinates != coordinates) view->Display()->InvalidateAll();
    view->Refresh();
    if (BoardWindow* window = view->Window()) window->update();
  }
  return result;
}

}  // namespace qv
