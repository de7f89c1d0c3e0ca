// The lesson checker: reads shipped tutorial files as the player does and
// reports what the player would stumble on. Every page must read, every
// group must be a command the player runs, every position a chess position,
// every move question's answer a legal move where the page history puts the
// board, every "J:@label" a label of the file, every clip an item of the
// voice archive, and the file as long as its table says. No Qt.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace qv::tools {

struct LessonFinding {
  std::string file;
  int page = 0;  // from 1; 0 for the file as a whole
  std::string what;
};

// The clip names a voice archive holds, lower case, without ".raw".
struct ClipNames {
  std::set<std::string> names;
};

// Reads the index of the archive <base>.idx/.dat; false with error.
bool ReadClipNames(const std::string& base, ClipNames& out, std::string& error);

// What a table line asks of one file: its path below the tutorials folder,
// the fewest pages, and for a quiz the points a perfect run scores (0: none).
struct LessonRequirement {
  std::string path;
  int minPages = 0;
  int quizPoints = 0;
};

// "path<TAB>pages[<TAB>points]" lines; blank lines and "#" lines skipped.
bool ReadLessonTable(const std::string& path, std::vector<LessonRequirement>& out,
                     std::string& error);

// Checks one tutorial file; clips are not looked up when clips is null.
void CheckTutorialFile(const std::string& path, const LessonRequirement& requirement,
                       const ClipNames* clips, std::vector<LessonFinding>& findings);

// Checks every ".TUT" below the folder, each against its table line (a file
// the table does not name has no minimum), and that every file the table
// names is there.
void CheckTutorialFolder(const std::string& folder, const std::vector<LessonRequirement>& table,
                         const ClipNames* clips, std::vector<LessonFinding>& findings);

// Checks an annotated lesson game (a PGN file whose comments carry each
// stop's text and script): it reads with the program's PGN reader, has at
// least one commentary stop, and every group of its scripts is a command the
// player runs with its clips in the archive.
void CheckLessonGame(const std::string& path, const ClipNames* clips,
                     std::vector<LessonFinding>& findings);

// The annotated games of a Data folder: those of "Varek Games" speak from
// the archive tdata/vsaudio, those of "Tobran Games" from tdata/tbaudio.
void CheckLessonGames(const std::string& dataFolder, std::vector<LessonFinding>& findings);

}  // namespace qv::tools
