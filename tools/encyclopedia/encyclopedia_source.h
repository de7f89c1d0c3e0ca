// The encyclopedia's source text and the page tree made from it. The source
// (encyclopedia.txt) holds one entry per topic: a header line in brackets
// naming its kind and fields, then its text up to the next header:
//   [g] Term | keywords                     a glossary term, filed by letter
//   [o] Name | ECO range | main line | keywords   an opening family (glossary)
//   [t] Year | Event | keywords             a dated timeline event
//   [p gm|us|wc|wo] Name | keywords         a player
//   [c a|m|r] Title | keywords              a curiosity (art, misc., records)
//   [w us] Title | keywords                 the chess world
// WriteEncyclopedia makes <folder>/<section>/<item>/<page>.htm for each
// entry with its title, description, subtopic and keywords, each item's list
// file and index page, the sections' index pages and the players' opening
// page; the index files are then the program's own rebuild's.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace qv::tools {

struct EncyclopediaEntry {
  char kind = 0;     // g o t p c w
  std::string item;  // the item folder, for p, c and w
  std::string title;
  std::string eco;   // openings
  std::string line;  // openings: the main line
  int year = 0;      // timeline
  std::string keywords;
  std::string text;
  int sourceLine = 0;
};

bool ReadEncyclopediaSource(std::istream& in, std::vector<EncyclopediaEntry>& out,
                            std::string& error);
// The section and item folders an entry is filed under.
std::string EntrySection(const EncyclopediaEntry& entry);
std::string EntryItem(const EncyclopediaEntry& entry);
bool WriteEncyclopedia(const std::vector<EncyclopediaEntry>& entries, const std::string& folder,
                       std::string& error);

}  // namespace qv::tools
