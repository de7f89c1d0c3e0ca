#include "reference/ui/install_reference.h"

#include "reference/opening_book.h"
#include "shell/startup.h"

namespace qv {

void InstallReference() {
  StartupServices& startup = TheStartupServices();
  startup.selectBookSlot = [](int slot) { SelectBookSlot(slot); };
  startup.loadOpeningBook = [](const std::string& path) { return LoadOpeningBook(path) != 0; };
  startup.closeOpeningBook = CloseOpeningBook;
}

}  // namespace qv
