/*
 * Joins the parts of the name first and cleans the whole text afterwards, so a slash or colon in a
 * player's name, site or date is caught wherever it came from. The form taking a game only
 * collects the parts and passes them on. Both forms therefore give names of the same kind.
 */
#include "game/game_file_name.h"

#include "app/text_table.h"
#include "game/game_record.h"

namespace qv {

namespace {

constexpr int kTextVersus = 394;

bool IsForbidden(unsigned char c) {
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return c < 0x20 || c == 0x7F;
  }
}

}  // namespace

std::string CleanProposedFileName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Compared with the output so far, so "a...b" shrinks to "a.b".
    if (c == '.' && !out.empty() && out.back() == '.') continue;
    out += IsForbidden(c) ? '-' : ch;
  }
  // Stripped after the replacing, dots and blanks mixed: ". ./x" has become ". .-x" and ends as
  // "-x".
  std::size_t start = 0;
  while (start < out.size() && (out[start] == '.' || out[start] == ' '))
    ++start;
  out.erase(0, start);
  if (out.size() > kProposedNameLimit) out.resize(kProposedNameLimit);
  return out;
}

std::string ProposedGameFileName(const std::string& white, const std::string& black,
                                 const std::string& site, const std::string& date,
                                 const std::string& sessionSuffix) {
  std::string name;
  if (sessionSuffix.empty()) {
    name = white + " " + LoadText(kTextVersus) + " " + black + " ";
  } else {
    name = white + sessionSuffix + " ";
  }
  if (!site.empty()) name += ", " + site;
  name += date;
  return CleanProposedFileName(name);
}

std::string ProposedGameFileName(GameRecord* game, const std::string& sessionSuffix) {
  if (game == nullptr) return {};
  return ProposedGameFileName(PlayerName(game, 1), PlayerName(game, 0), game->header.SiteTag(),
                              game->header.DateTag(), sessionSuffix);
}

}  // namespace qv
