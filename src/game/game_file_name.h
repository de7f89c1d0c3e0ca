// The file name proposed when a game is saved: the players, the site and the
// date, made safe to stand as one file name in the chosen folder.
#pragma once

#include <string>
#include <string_view>

namespace qv {

struct GameRecord;

// Proposals are cut to this many characters.
constexpr std::size_t kProposedNameLimit = 259;

// Makes a text usable as a single file name: the characters that no file name
// may hold (\ / : * ? " < > | and control characters) become '-', a run of
// dots becomes one dot, and leading dots and blanks go, so the name can
// neither leave the folder nor hide itself.
std::string CleanProposedFileName(std::string_view text);

// "White vs Black " then ", " and the site when there is one, then the date as
// stored; with a suffix (a tutorial or simultaneous session of the online
// rooms) "White<suffix> " takes the place of the players. Cleaned and cut.
std::string ProposedGameFileName(const std::string& white, const std::string& black,
                                 const std::string& site, const std::string& date,
                                 const std::string& sessionSuffix = {});
// The same from the game's header and its players as the header shows them.
std::string ProposedGameFileName(GameRecord* game, const std::string& sessionSuffix = {});

}  // namespace qv
