// The colour picker: typed values are held to 0..255 and move their slider,
// sliders write their fields, and only OK gives the colour back.
#include "mentor/ui/coach/colour_picker.h"

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "../../../gui/qt_test_app.h"

namespace qv {
namespace {

TEST(ColourPicker, TypedValuesAreHeldToAChannelAndMoveTheirSlider) {
  const struct {
    int channel;
    const char* typed;
    const char* shown;
    int value;
  } kCases[] = {{0, "300", "255", 255}, {1, "x", "0", 0},       {2, "-", "0", 0},
                {0, "17", "17", 17},    {1, "256", "255", 255}, {2, "99", "99", 99}};
  // The top byte is not the picker's: any change clears it.
  ColourPickerDialog dialog(nullptr, 0xAA102030);
  EXPECT_EQ(dialog.Field(0)->text(), "48");  // red is the low byte
  EXPECT_EQ(dialog.Slider(2)->value(), 0x10);
  for (const auto& c : kCases) {
    QLineEdit* field = dialog.Field(c.channel);
    field->selectAll();
    QTest::keyClicks(field, c.typed);
    EXPECT_EQ(field->text(), c.shown) << c.typed;
    EXPECT_EQ(dialog.Slider(c.channel)->value(), c.value) << c.typed;
    EXPECT_EQ((dialog.Colour() >> (8 * c.channel)) & 0xFF, static_cast<unsigned>(c.value))
        << c.typed;
    EXPECT_EQ(dialog.Colour() >> 24, 0u) << c.typed;
  }
  EXPECT_EQ(dialog.Colour(), 0x63FF11u);

  dialog.Slider(1)->setValue(200);
  EXPECT_EQ(dialog.Field(1)->text(), "200");
  EXPECT_EQ(dialog.Colour(), 0x63C811u);
}

// Runs the picker on the colour; while it is open the test moves the sliders
// and presses OK or Cancel.
int Choose(std::uint32_t& colour, bool ok) {
  QTimer::singleShot(0, [ok] {
    auto* dialog = qobject_cast<ColourPickerDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->Slider(0)->setValue(1);
    dialog->Slider(1)->setValue(2);
    dialog->Slider(2)->setValue(3);
    ok ? dialog->accept() : dialog->reject();
  });
  return ChooseColour(nullptr, colour);
}

TEST(ColourPicker, CancelKeepsTheColourAndOkGivesTheMixedOne) {
  std::uint32_t colour = 0x01ABCDEF;
  EXPECT_EQ(Choose(colour, false), 0);
  EXPECT_EQ(colour, 0x01ABCDEFu);
  EXPECT_EQ(Choose(colour, true), 1);
  EXPECT_EQ(colour, 0x030201u);
}

}  // namespace
}  // namespace qv
