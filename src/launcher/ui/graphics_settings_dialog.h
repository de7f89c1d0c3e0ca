// The window of qvsettings, the graphics settings program that qvlaunch runs
// before the first start and whenever OpenGL is not usable. It says whether
// an OpenGL context could be made and offers "Use 2D boards only"; OK writes
// [settings] "Only2DBoards" and "OpenGL" (1 only when OpenGL works) to the
// program folder's qv.ini, Cancel writes nothing.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;

namespace qv {

class GraphicsSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  GraphicsSettingsDialog(std::string iniPath, bool openGLWorks, QWidget* parent = nullptr);

  QCheckBox* only2DBox() const { return only2D_; }
  QLabel* openGLLabel() const { return openGL_; }

  void accept() override;

 private:
  std::string iniPath_;
  bool openGLWorks_;
  QLabel* openGL_;
  QCheckBox* only2D_;
};

}  // namespace qv
