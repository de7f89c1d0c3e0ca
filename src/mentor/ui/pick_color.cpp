#include "mentor/ui/pick_color.h"

#include <QColorDialog>

#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/room_background.h"

namespace qv {

bool PickColor(QWidget* owner, std::uint32_t& colour) {
  QColorDialog dialog(ColorFromColorRef(colour), owner != nullptr ? owner : TheMainFrame());
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (RunModalDialog(&dialog, false) != QDialog::Accepted) return false;
  colour = ColorRefFromColor(dialog.selectedColor());
  return true;
}

}  // namespace qv
