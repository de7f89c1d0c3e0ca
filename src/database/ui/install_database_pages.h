// The database window's "Moves", "Key Info" and "Data Query" pages: made and
// put into the tab pane whenever the database starts, and wired to the
// window (the game list's focus, its search, the menu commands of the query
// and the key mode).
#pragma once

namespace qv {

class DataQueryPage;
class GameViewPage;
class KeyInfoPage;

void InstallDatabasePages();

// The pages while the database window has them, else null.
DataQueryPage* TheDataQueryPage();
GameViewPage* TheGameViewPage();
KeyInfoPage* TheKeyInfoPage();

}  // namespace qv
