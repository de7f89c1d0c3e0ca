#include "reference/ui/install_opening_books.h"

#include "game/engine/engine_player.h"
#include "game/game_services.h"
#include "mentor/commentary/book_services.h"
#include "platform/native_path.h"
#include "reference/opening_book.h"
#include "shell/startup.h"

namespace qv {

namespace {

// Book names come from settings and personality files in any letter case.
bool LoadIntoCurrentSlot(const std::string& path) {
  return LoadOpeningBook(ResolvePathCase(path)) != 0;
}

}  // namespace

void InstallOpeningBooks() {
  StartupServices& startup = TheStartupServices();
  startup.selectBookSlot = [](int slot) { SelectBookSlot(slot); };
  startup.loadOpeningBook = LoadIntoCurrentSlot;
  startup.closeOpeningBook = CloseOpeningBook;

  GameServices& game = Services();
  game.OpeningBooks.selectSlot = SelectBookSlot;
  game.OpeningBooks.load = LoadIntoCurrentSlot;
  game.SelectBookSlot = SelectBookSlot;
  game.CurrentBookSlot = CurrentBookSlot;
  game.OpeningTextOfLine = [](const MoveRecord* moves, int ply) {
    std::string title;
    // A line of the book without a name has the title " ": nothing to show.
    if (!BookLineTitle(*BookInSlot(kReferenceBookSlot), moves, ply, title, kBookTitleSize) ||
        title.find_first_not_of(' ') == std::string::npos)
      return std::string();
    return title;
  };
  game.PickBookMoveEx = [](int slot, const MoveRecord* moves, int count, bool zeroAsOne,
                           std::vector<MoveRecord>& out) {
    out.clear();
    const BookSlot* book = BookInSlot(slot);
    return book != nullptr && ListBookReplies(*book, moves, count, zeroAsOne, out);
  };
  game.BookLookupLine = [](int slot, const MoveRecord* moves, int count) {
    const BookSlot* book = BookInSlot(slot);
    return book != nullptr && BookLookupLine(*book, moves, count);
  };

  // The commentary's book is the reference book, named by its slot so that
  // the advice thread never touches the current-slot selection.
  CommentaryBookServices commentary;
  commentary.pickBookMove = [](const MoveRecord* moves, int count, bool zeroAsOne,
                               MoveRecord& out) {
    const BookSlot* book = BookInSlot(kReferenceBookSlot);
    return book != nullptr && book->Loaded() && PickBookMove(*book, moves, count, zeroAsOne, out);
  };
  commentary.lookupLine = [](const MoveRecord* moves, int count, std::string& comment,
                             std::string& name) {
    const BookSlot* book = BookInSlot(kReferenceBookSlot);
    BookLineTexts texts;
    if (book == nullptr || !book->Loaded() || !BookLookupLine(*book, moves, count, &texts))
      return false;
    comment = texts.comment;
    name = texts.name;
    return true;
  };
  SetCommentaryBook(std::move(commentary));

  // The engine players' book moves: slot 2 for White, 1 for Black.
  TheEngineServices().pickBookMove = [](int slot, const MoveRecord* moves, int count,
                                        MoveRecord& out) {
    const BookSlot* book = BookInSlot(slot);
    return book != nullptr && PickBookMove(*book, moves, count, false, out);
  };
}

}  // namespace qv
