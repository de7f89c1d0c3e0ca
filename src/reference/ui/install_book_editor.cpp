#include "reference/ui/install_book_editor.h"

namespace qv {

void InstallBookEditor() {}

}  // namespace qv
