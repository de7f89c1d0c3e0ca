#include "mentor/commentary/advice.h"

#include <algorithm>
#include <span>

#include "chess/notation.h"
#include "mentor/commentary/assessment.h"
#include "mentor/commentary/book_services.h"
#include "mentor/commentary/display_commands.h"
#include "mentor/commentary/explanations.h"
#include "mentor/commentary/message_table.h"
#include "mentor/commentary/move_words.h"
#include "mentor/commentary/sentences.h"
#include "mentor/commentary/tactical_map.h"
#include "platform/shared_value.h"

namespace qv {
namespace {

constexpr const char* kParagraph = "\r\n\r\n";

// Every text starts with no marks pending on the board.
std::string Opening() {
  ResetDisplayFlags();
  std::string text = CommentaryText(kRowCommentOpening, 0, 0);
  text += ' ';
  return text;
}

// The move in words, capitalised, as a sentence.
std::string MoveSentence(const Board88& board, int side, const MoveRecord& move) {
  std::string words;
  MoveInWords(board, side, move, true, false, words);
  CapitalizeOutsideBraces(words);
  return words + ".";
}

}  // namespace

AssessmentWords CommentaryAssessmentWords() {
  AssessmentWords words;
  words.row = [](int id, int key1, int key2) { return CommentaryText(id, key1, key2); };
  words.materialList = [](const std::array<int, 6>& counts, int key, bool last) {
    std::string out;
    MaterialList(counts.data(), key, last, out);
    return out;
  };
  words.ordinal = [](int n) { return OrdinalWord(n); };
  words.listConnector = [](int k, int n, bool leadingBlank, int key) {
    std::string out;
    ListConnector(k, n, leadingBlank, key, out);
    return out;
  };
  return words;
}

namespace {

// The first move of the line as the legal move it is, or false.
bool FirstMoveLegal(const Board88& board, int side, const MoveRecord* line, int count,
                    MoveRecord& first) {
  if (line == nullptr || count <= 0) return false;
  first = line[0];
  CompleteMoveFlags(board, side, &first, 1);
  return first.flags != kMoveNotFound;
}

SharedValue<CommentaryBookServices>& CommentaryBookRecord() {
  static SharedValue<CommentaryBookServices> services;
  return services;
}

}  // namespace

std::shared_ptr<const CommentaryBookServices> CommentaryBook() {
  return CommentaryBookRecord().Get();
}

void SetCommentaryBook(CommentaryBookServices services) {
  CommentaryBookRecord().Replace(std::move(services));
}

bool BookLineText(const MoveRecord* moves, int count, std::string& out) {
  const auto held = CommentaryBook();
  const CommentaryBookServices& book = *held;
  std::string comment, name;
  if (!book.lookupLine || !book.lookupLine(moves, count, comment, name)) return false;
  out = !comment.empty() ? comment
        : !name.empty()  ? name
                         : CommentaryText(kRowBookMoveNoComment, 0, 0);
  StripBraceCommands(out);
  return true;
}

namespace {

// The frame the opening commentary and the book advice share: the position's
// end, its only move, or the book's reply and the opening it leads to. The
// reply is written in words, or with a notation style in notation and words.
std::string BookReplyComment(const Board88& board, int side, const std::vector<MoveRecord>& moves,
                             int plyCount, const int* style) {
  std::string text = Opening();
  Board88 work = board;
  MoveList legal;
  GenerateLegalMoves(work, legal, side);
  if (legal.count == 0)
    return text +
           CommentaryText(IsInCheck(board, side) ? kRowPositionMate : kRowPositionStalemate, 0, 0);
  if (IsInsufficientMaterial(board)) return text + CommentaryText(kRowPositionDeadDraw, 0, 0);
  if (legal.count == 1) {
    return text + MoveSentence(board, side, legal[0]) + kParagraph +
           CommentaryText(kRowOnlyLegalMove, 0, 0);
  }
  const auto held = CommentaryBook();
  const CommentaryBookServices& book = *held;
  plyCount = std::clamp(plyCount, 0, static_cast<int>(moves.size()));
  MoveRecord reply;
  if (!book.pickBookMove || !book.pickBookMove(moves.data(), plyCount, false, reply)) return {};
  const int index = FindMove(reply, legal);
  if (index >= legal.count) return text + CommentaryText(kRowBookMoveNotLegal, 0, 0);
  reply = legal[index];
  if (style == nullptr) {
    text += MoveSentence(board, side, reply);
  } else {
    text += MoveToText(board, reply, side, *style);
    std::string words;
    MoveWordsByStyle(board, side, reply, *style, true, false, words);
    if (!words.empty()) text += " (" + words + ")";
    text += '.';
  }
  text += kParagraph;
  WriteMoveScript(reply, side, text);
  std::vector<MoveRecord> line(moves.begin(), moves.begin() + plyCount);
  line.push_back(reply);
  std::string comment, name;
  if (book.lookupLine &&
      book.lookupLine(line.data(), static_cast<int>(line.size()), comment, name)) {
    if (!name.empty()) {
      text += FillRow(CommentaryText(kRowBookLine, 1, side), OrdinalWord(plyCount / 2 + 1));
      text += ' ';
      text += name;
      if (!comment.empty() && style == nullptr) text += ' ' + comment;
    } else if (!comment.empty() && style == nullptr) {
      text += comment;
    }
  }
  return text;
}

}  // namespace

std::string OpeningComment(const Board88& board, int side, const std::vector<MoveRecord>& moves,
                           int plyCount) {
  return BookReplyComment(board, side, moves, plyCount, nullptr);
}

std::string BookAdviceComment(const Board88& board, int side, const std::vector<MoveRecord>& moves,
                              int plyCount, int style) {
  return BookReplyComment(board, side, moves, plyCount, &style);
}

std::string AdviceComment(const Board88& board, int side, const MoveRecord* line, int count) {
  std::string text = Opening();
  MoveRecord first;
  if (!FirstMoveLegal(board, side, line, count, first))
    return text + CommentaryText(kRowAdviceMoveNotLegal, 0, 0);
  text += MoveSentence(board, side, first);
  text += kParagraph;
  text += CommentaryText(kRowAdviceReasons, 0, 0);
  text += ' ';
  int described = count;
  DescribeMoveLine(board, std::span<const MoveRecord>(line, static_cast<std::size_t>(count)),
                   described, kModeAdvice, true, false, kStyleAlgebraic, text);
  text += kParagraph;
  text += AssessLine(board, line, count, side, kModeAdvice, true, 99, 0, 10, true,
                     CommentaryAssessmentWords());
  return text;
}

std::string AdviceLineComment(const Board88& board, int side, const MoveRecord* line, int count,
                              int style) {
  std::string text = Opening();
  MoveRecord first;
  if (!FirstMoveLegal(board, side, line, count, first))
    return text + CommentaryText(kRowAdviceMoveNotLegal, 0, 0);
  text += MoveToText(board, first, side, style);
  std::string words;
  MoveWordsByStyle(board, side, first, style, true, false, words);
  if (!words.empty()) text += " (" + words + ")";
  text += '.';
  text += kParagraph;
  int described = count;
  DescribeMoveLine(board, std::span<const MoveRecord>(line, static_cast<std::size_t>(count)),
                   described, kModeAdvice, false, true, style, text);
  return text;
}

std::string GenerateAdvice(const Board88& board, int side, int notationStyle,
                           const MoveRecord* line, int count, bool withExplanation) {
  return withExplanation ? AdviceComment(board, side, line, count)
                         : AdviceLineComment(board, side, line, count, notationStyle);
}

}  // namespace qv
