// The help files' source and the HTML made from it. The manual's own words
// live in manual.txt: chapters, one section per room of the lobby, one per
// menu, and one line of text per menu command:
//   [title] Manual title            the title page
//   = Chapter title                 a chapter of plain paragraphs
//   [rooms] Chapter title           a chapter followed by its rooms:
//   [room] Room title               a room, in the chapter before it
//   [menus] Chapter title           the chapter the menus are written in
//   [menu <id> keys <id>] Title     the menu <id> of data/Menus/menus.txt and
//                                   its accelerator table (keys 0: none)
//   [command <name>]                what a command does; <name> as menus.txt
//                                   spells it
// Text runs to the next header; a blank line ends a paragraph and '#' starts
// a comment line. ManualHtml walks the menus of menus.txt in their order and
// refuses a menu or a command the source does not describe, so the manual
// cannot fall behind the program's menus. GlossaryHtml writes the chess
// glossary from the encyclopedia's terms and openings.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

#include "encyclopedia_source.h"

namespace qv::tools {

struct ManualSection {
  std::string title;
  std::vector<std::string> paragraphs;
};

struct ManualMenuText {
  int menu = 0;
  int keys = 0;
  std::string title;
  std::vector<std::string> paragraphs;
};

// A chapter: its paragraphs, then its rooms, then (the chapter of menus) the
// menus of the menu file.
struct ManualChapter {
  std::string title;
  std::vector<std::string> paragraphs;
  std::vector<ManualSection> rooms;
  bool menus = false;
};

struct ManualSource {
  std::string title;
  std::vector<ManualChapter> chapters;
  std::vector<ManualMenuText> menus;
  std::map<std::string, std::string> commands;
};

// One entry of a menu, as the menu file gives it.
struct MenuEntry {
  enum Kind { kItem, kSeparator, kPopup } kind = kItem;
  std::string command;             // items
  std::string text;                // items and popups, with the '&' marks
  std::vector<MenuEntry> entries;  // popups
};

struct MenuBar {
  int id = 0;
  std::vector<MenuEntry> popups;
};

struct MenuFile {
  std::vector<MenuBar> menus;
  // Accelerator table id -> command name -> the first key that gives it.
  std::map<int, std::map<std::string, std::string>> keys;
};

bool ReadManualSource(std::istream& in, ManualSource& out, std::string& error);
bool ReadMenuFile(std::istream& in, MenuFile& out, std::string& error);

// A menu text as the user reads it: '&' marks gone ("&&" stays one '&').
std::string PlainMenuText(const std::string& text);

// The manual's body: a heading per chapter, room, menu and drop-down, each
// heading with the anchor "h<n>" in the order of `headings`, which gets the
// titles of the chapters and sections (level 1 and 2) for the table of
// contents. False with the reason when a menu or command is not described.
struct ManualHeading {
  int level = 1;
  std::string title;
  std::string anchor;
};
bool ManualHtml(const ManualSource& source, const MenuFile& menus, std::string& html,
                std::vector<ManualHeading>& headings, std::string& error);

// The glossary page: the glossary terms and openings of the encyclopedia in
// alphabetical order, with a row of letters that jump to their terms.
std::string GlossaryHtml(const std::vector<EncyclopediaEntry>& entries);

}  // namespace qv::tools
