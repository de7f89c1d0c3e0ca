#include "reference/ui/install_reference.h"

#include "game/game_services.h"
#include "reference/opening_book.h"
#include "shell/startup.h"

namespace qv {

void InstallReference() {
  StartupServices& startup = TheStartupServices();
  startup.selectBookSlot = [](int slot) { SelectBookSlot(slot); };
  startup.loadOpeningBook = [](const std::string& path) { return LoadOpeningBook(path) != 0; };
  startup.closeOpeningBook = CloseOpeningBook;
  // The game layer loads a personality's book into its slot and lends the
  // reference book's slot to the opening commentary.
  GameServices& game = Services();
  game.OpeningBooks.selectSlot = SelectBookSlot;
  game.OpeningBooks.load = [](const std::string& path) { return LoadOpeningBook(path) != 0; };
  game.SelectBookSlot = SelectBookSlot;
  game.CurrentBookSlot = CurrentBookSlot;
}

}  // namespace qv
