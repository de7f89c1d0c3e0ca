// The login dialog and the new-player wizard.
#pragma once

class QWidget;

namespace qv {

// The login dialog: 1 after a login, the button's id after Cancel.
int RunLoginDialog(QWidget* owner);
// The new-player wizard: 1 when a player was created, 0 when it was cancelled.
int RunNewPlayerWizard(QWidget* owner);

}  // namespace qv
