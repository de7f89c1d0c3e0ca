#include "launcher/ui/graphics_settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "platform/profile_ini.h"

namespace qv {

GraphicsSettingsDialog::GraphicsSettingsDialog(std::string iniPath, bool openGLWorks,
                                               QWidget* parent)
    : QDialog(parent), iniPath_(std::move(iniPath)), openGLWorks_(openGLWorks) {
  setWindowTitle(tr("Graphics Settings"));
  auto* layout = new QVBoxLayout(this);
  openGL_ = new QLabel(openGLWorks_ ? tr("OpenGL works on this display: 3D boards can be shown.")
                                    : tr("OpenGL is not available on this display: boards are "
                                         "shown in 2D."),
                       this);
  openGL_->setWordWrap(true);
  layout->addWidget(openGL_);
  only2D_ = new QCheckBox(tr("Use 2D boards only"), this);
  // Without OpenGL there is nothing else to choose.
  only2D_->setChecked(!openGLWorks_ || GetProfileInt(iniPath_, "settings", "Only2DBoards", 0) != 0);
  only2D_->setEnabled(openGLWorks_);
  layout->addWidget(only2D_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &GraphicsSettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &GraphicsSettingsDialog::reject);
  layout->addWidget(buttons);
}

void GraphicsSettingsDialog::accept() {
  WriteProfileInt(iniPath_, "settings", "Only2DBoards", only2D_->isChecked() ? 1 : 0);
  WriteProfileInt(iniPath_, "settings", "OpenGL", openGLWorks_ ? 1 : 0);
  QDialog::accept();
}

}  // namespace qv
