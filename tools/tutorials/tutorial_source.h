// The compact source of the shipped tutorials and its expansion into ".TUT"
// pages. A source is plain text, one directive a line:
//
//   title <name>            the tutorial's file name without ".TUT"
//   folder <COURSE/LIST>    its sub-folder of the tutorials folder; another
//                           folder line ships the same tutorial there too
//   clips <prefix>          prefix of its voice clips (unique per tutorial)
//   pages <n>               the fewest pages it must have
//   quiz <points>           a quiz: every question is worth so many points
//   part <n> <page>         part n starts on this page (0-based); checked
//   page [@label]           starts a page
//   start | fen <FEN> | place <w|b> <men>
//                           the page's position ({B:...}); "place" lists men
//                           as Ke1 Ra1 (White) and ke8 pa7 (Black)
//   flip w|b                the side at the bottom ({F:...})
//   say <text>              narration (spoken); several lines join
//   moves <square>          highlights where the man on the square may go
//   mark <squares>          highlights the squares
//   arrow <code>            an arrow, as Ne2e4
//   play <move>...          moves played on the board after the narration,
//                           in SAN or from-to form, each after a short wait
//   do <groups>             script groups as they are, after the narration
//   expect <state>          checks the position: mate, stalemate, check or play
//   jump <page or @label>   goes on to that page after the narration
//   ask-move <question> | <move> | <right> | <wrong>
//   ask-mate <question> | <right> | <wrong>      (the mating move is found)
//   ask-squares <question> | <squares, or =moves <sq>> | <right> | <wrong>
//   ask-choice <question> | <choice> | <reply> ... | <number of the right one>
//   ask-type <question> | <answer> | <right> | <wrong>
//   knight <text> | <square>
//
// Every position and every answer goes through the chess model: a position
// that is no chess position, a move that is not legal where it stands, or a
// mate question without a mate fails the expansion with the line's number.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv::tools {

struct ExpandedPage {
  std::string label;
  std::string narration;
  std::string commands;
};

// A voice clip: its name in the archive and the words spoken.
struct ClipLine {
  std::string name;
  std::string words;
};

struct ExpandedTutorial {
  std::string title;
  std::vector<std::string> folders;  // "BEGINNING/TUTORIALS", ...
  int minPages = 0;
  int quizPoints = 0;
  std::vector<ExpandedPage> pages;
  std::vector<ClipLine> clips;
  std::vector<std::pair<int, int>> parts;  // part number, first page
};

// Expands one source; false with "name:line: what" in error.
bool ExpandTutorialSource(const std::string& text, const std::string& sourceName,
                          ExpandedTutorial& out, std::string& error);

// The file's bytes in the tutorial writer's own layout (numbered pages,
// "@label" lines, CR LF line ends), so that reading and writing it again
// gives the same bytes.
std::string TutorialFileBytes(const ExpandedTutorial& tutorial);

}  // namespace qv::tools
