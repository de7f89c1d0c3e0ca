// The colour picker of the room wallpaper dialog: a small modal dialog in the
// program's skin that mixes a colour from its red, green and blue values, each
// set with a slider or typed into its field. The colour is kept as the layout
// files spell it: red in the low byte, then green, then blue; any change made
// in the dialog clears the top byte.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QLineEdit;
class QSlider;

namespace qv {

class ColourPickerDialog : public QDialog {
  Q_OBJECT

 public:
  ColourPickerDialog(QWidget* parent, std::uint32_t colour);

  // The colour as mixed so far.
  std::uint32_t Colour() const { return colour_; }
  // Channel 0 red, 1 green, 2 blue.
  QSlider* Slider(int channel) const { return sliders_[static_cast<std::size_t>(channel)]; }
  QLineEdit* Field(int channel) const { return fields_[static_cast<std::size_t>(channel)]; }
  QWidget* Swatch() const { return swatch_; }

 private:
  void SliderMoved(int channel);
  void FieldEdited(int channel);
  void SetChannel(int channel, int value);

  std::uint32_t colour_;
  std::array<QSlider*, 3> sliders_{};
  std::array<QLineEdit*, 3> fields_{};
  QWidget* swatch_ = nullptr;
  bool writing_ = false;
};

// Runs the picker modally over the owner (null: the main window) without
// pausing the game. 1 when the user pressed OK, with the mixed colour written
// back; 0 otherwise, the colour untouched.
int ChooseColour(QWidget* owner, std::uint32_t& colour);

}  // namespace qv
