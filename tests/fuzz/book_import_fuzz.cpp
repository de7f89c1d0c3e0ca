// The Library's PGN import as the book import tool runs it: a PGN file and,
// after the part separator line "@@@@", an optional opening book to import
// on top of. The input's last byte picks the settings (criterion, colour,
// depth, minimum, pruning), as the import dialog would. A book the import
// writes opens again, and holds no more moves than the games and the input
// book could give it.
#include <filesystem>
#include <string>
#include <vector>

#include "app/text_table.h"
#include "chess/notation.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "reference/book_editor_model.h"
#include "reference/book_import.h"

namespace {

constexpr std::string_view kSeparator = "\n@@@@\n";

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool defaults = [] {
    qv::SetImportDefaults();
    return true;
  }();
  (void)defaults;
  const std::string_view input = FuzzText(data, size);
  const std::size_t cut = input.find(kSeparator);
  std::vector<std::string_view> parts = {input.substr(0, cut)};
  if (cut != std::string_view::npos) parts.push_back(input.substr(cut + kSeparator.size()));
  const std::string folder = qv::FuzzTempFolder::Path();
  const std::string pgn = qv::FuzzTempFolder::Write("games.pgn", parts[0]);
  const std::string out = folder + "/out.obk";
  std::error_code ignored;
  std::filesystem::remove(out, ignored);

  const int pick = size > 0 ? data[size - 1] : 0;
  const int criterion = qv::kCriterionFrequency + pick % qv::kCriterionGambits;
  const int colourText[] = {qv::kTextBoth, qv::kTextWhite, qv::kTextBlack};
  std::vector<std::string> args = {"booktool",
                                   "command=Import",
                                   "outbook=" + out,
                                   "pgn=" + pgn,
                                   "criteria=" + qv::LoadText(qv::kCriterionTextIds[criterion]),
                                   "color=" + qv::LoadText(colourText[(pick / 12) % 3]),
                                   "depth=" + std::to_string((pick & 0x40) != 0 ? 0 : 8),
                                   "minmoves=" + std::to_string((pick & 0x20) != 0 ? 2 : 1),
                                   "delzeropref=" + std::to_string((pick & 0x80) != 0 ? 0 : 1)};
  std::size_t inputMoves = 0;
  if (parts.size() > 1) {
    const std::string in = qv::FuzzTempFolder::Write("in.obk", parts[1]);
    args.push_back("inbook=" + in);
    qv::BookFileModel model;
    if (qv::OpenBookImage(model, std::string(parts[1])) == qv::kBookFileOk)
      inputMoves = model.MoveCount();
  }

  std::string error;
  const int result = qv::BookToolMain(args, error);
  FuzzCheck(result == qv::kBookToolDone || result == qv::kBookToolFailed ||
            result == qv::kBookToolNoPgn);
  if (result != qv::kBookToolDone) {
    FuzzCheck(!error.empty());
    return 0;
  }
  qv::BookFileModel written;
  FuzzCheck(qv::OpenBookFile(written, out) == qv::kBookFileOk);
  // Each game adds at most one new move a ply, and a game is at least a
  // result's few bytes: the book cannot outgrow its sources by much.
  FuzzCheck(written.MoveCount() <= inputMoves + parts[0].size());
  return 0;
}
