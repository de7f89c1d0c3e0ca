// What the PGN fuzz entries share: a private folder for the files they write,
// the reading of every game of an open PGN file as the game list does it, and
// the save-and-read-again check of a game that was read.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/move_tree.h"
#include "fuzz_entry.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "game/pgn_writer.h"

// A folder of this process, removed when it ends.
inline const std::string& FuzzFolder() {
  static const std::string folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "qv_fuzz_XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return name;
  }();
  static const bool cleanUp = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(FuzzFolder(), ignored);
    });
    return true;
  }();
  (void)cleanUp;
  return folder;
}

inline void WriteFuzzFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FuzzCheck(file != nullptr);
  FuzzCheck(std::fwrite(data, 1, size, file) == size);
  FuzzCheck(std::fclose(file) == 0);
}

// A game record like the one the game list reads into.
inline qv::GameRecord* FuzzScratchGame() {
  qv::GameRecord* game =
      qv::CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, qv::kWhite, 1, 0);
  FuzzCheck(game != nullptr);
  return game;
}

// The move tree as text: each move as its squares and flags, every
// alternative after the first in parentheses.
inline void AppendTreeText(const qv::MoveTreeNode* node, std::string& out) {
  for (const qv::MoveTreeNode* child = node->firstChild; child != nullptr;
       child = child->nextSibling) {
    const bool alternative = child != node->firstChild;
    if (alternative) out += '(';
    out += std::to_string(child->record.from) + '-' + std::to_string(child->record.to) + '/' +
           std::to_string(child->record.flags) + ' ';
    AppendTreeText(child, out);
    if (alternative) out += ')';
  }
}

inline std::string TreeText(const qv::GameRecord* game) {
  std::string out;
  AppendTreeText(&game->tree->root, out);
  return out;
}

// The main line alone, as TreeText writes it.
inline std::string MainLineText(const qv::GameRecord* game) {
  std::string out;
  for (const qv::MoveTreeNode* node = game->tree->root.firstChild; node != nullptr;
       node = node->firstChild)
    out += std::to_string(node->record.from) + '-' + std::to_string(node->record.to) + '/' +
           std::to_string(node->record.flags) + ' ';
  return out;
}

// Whether the FEN reader reads the position's FEN back to the same position.
// It does not for some positions that cannot be chess (two kings of a side);
// that is the FEN reader's own round trip, which entry fen checks, so the
// entries here check their round trips only where it holds.
inline bool FenKeepsPosition(const qv::Board88& board, int side, int moveNumber) {
  qv::Board88 again;
  int sideAgain = 0;
  int numberAgain = 1;
  return qv::ParseFen(qv::WriteFen(board, side, moveNumber, true), again, sideAgain, numberAgain) ==
             qv::kFenOk &&
         again == board && sideAgain == side && numberAgain == moveNumber;
}

inline bool FenKeepsStart(qv::GameRecord* game) {
  return qv::IsStandardStart(game) ||
         FenKeepsPosition(game->startBoard, game->startSide, game->startMoveNumber);
}

// A game that was read saves without comments as a PGN file that reads again
// to the same start position, the same moves and variations and the same
// player names, whatever their letters.
inline void CheckSavedGameReadsBack(qv::GameRecord* game) {
  if (!FenKeepsStart(game)) return;
  // The file sink of SavePgnFile, without its flush to the disk.
  const std::string path = FuzzFolder() + "/saved.pgn";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FuzzCheck(file != nullptr);
  qv::PgnFileSink sink(file);
  FuzzCheck(qv::ExportPgn(sink, game, -1, 1) == qv::kPgnWritten && sink.Finish());
  FuzzCheck(std::fclose(file) == 0);
  qv::PgnFileSource source;
  FuzzCheck(source.Open(path));
  qv::GameRecord* again = FuzzScratchGame();
  FuzzCheck(qv::ReadPgnGame(source, again) == qv::kPgnReadOk);
  FuzzCheck(again->startBoard == game->startBoard);
  FuzzCheck(again->startSide == game->startSide);
  FuzzCheck(again->startMoveNumber == game->startMoveNumber);
  FuzzCheck(TreeText(again) == TreeText(game));
  FuzzCheck(again->white.name == game->white.name && again->black.name == game->black.name);
  qv::DestroyGame(again);
}

// The game at the index's place n read twice with the letters in force, with
// its tree and as the database import reads it (its main line alone): both
// answer the same, stop at the same place, and give the same moves, result,
// start position and start comment; unless the main-line reading leaves the
// game to the tree.
inline void CheckMainLineReading(int n) {
  qv::PgnIndex& index = qv::OpenPgnIndexState();
  qv::GameRecord* tree = FuzzScratchGame();
  qv::GameRecord* lean = FuzzScratchGame();
  qv::PgnErrorPlace treePlace, leanPlace;
  std::vector<qv::MoveRecord> line;
  FuzzCheck(index.SeekGame(n));
  const int code = qv::ReadPgnGame(index.File(), tree, &treePlace);
  FuzzCheck(index.SeekGame(n));
  const int leanCode = qv::ReadPgnMainLine(index.File(), lean, line, &leanPlace);
  if (leanCode != qv::kPgnNeedsTree) {
    FuzzCheck(leanCode == code);
    FuzzCheck(leanPlace.line == treePlace.line && leanPlace.position == treePlace.position &&
              leanPlace.text == treePlace.text);
    if (code == qv::kPgnReadOk) {
      std::string text;
      for (const qv::MoveRecord& move : line)
        text += std::to_string(move.from) + '-' + std::to_string(move.to) + '/' +
                std::to_string(move.flags) + ' ';
      FuzzCheck(text == MainLineText(tree));
      FuzzCheck(lean->tree->root.firstChild == nullptr);
      FuzzCheck(lean->result == tree->result);
      FuzzCheck(lean->startBoard == tree->startBoard && lean->board == tree->board);
      FuzzCheck(lean->header.Remarks() == tree->header.Remarks());
    }
  }
  qv::DestroyGame(lean);
  qv::DestroyGame(tree);
}

// The open index's games as the game list reads them: every title for the
// list into one record, then every game into a fresh one, as when picked.
inline void ReadEveryIndexedGame(std::size_t fileSize) {
  qv::PgnIndex& index = qv::OpenPgnIndexState();
  const int count = index.GameCount();
  std::uint32_t previous = 0;
  for (int i = 0; i < count; ++i) {
    const qv::PgnIndexEntry& entry = index.Entries()[static_cast<std::size_t>(i)];
    FuzzCheck(entry.offset < fileSize && (i == 0 || entry.offset > previous) && entry.line > 0);
    previous = entry.offset;
  }
  qv::GameRecord* titles = FuzzScratchGame();
  for (int i = 0; i < count; ++i) {
    std::string title;
    if (qv::ReadPgnGameTitle(titles, title, i) == qv::kPgnReadOk) FuzzCheck(title.size() <= 79);
  }
  qv::DestroyGame(titles);
  for (int i = 0; i < count; ++i) {
    qv::GameRecord* game = FuzzScratchGame();
    qv::PgnErrorPlace place;
    const int code = qv::ReadPgnGameAt(game, i, &place);
    if (code == qv::kPgnReadOk)
      CheckSavedGameReadsBack(game);
    else
      (void)qv::PgnParseErrorMessage(code, place);
    qv::DestroyGame(game);
    CheckMainLineReading(i);
  }
}
