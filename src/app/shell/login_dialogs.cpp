// Stand-in until the login dialogs land: nobody logs in, nobody is created.
#include "app/shell/login_dialogs.h"

namespace qv {

int RunLoginDialog(QWidget*) {
  return 2;
}
int RunNewPlayerWizard(QWidget*) {
  return 0;
}

}  // namespace qv
