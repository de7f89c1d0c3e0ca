#include "lessons/script/lesson_script_parser.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "app/common_utils.h"
#include "chess/fen.h"

namespace qv {
namespace {

// A delay longer than an hour is taken for a typing error in the script.
constexpr std::int64_t kLongestDelayMs = 3600000;

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool StartsNoCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Upper(text[i]) != word[i]) return false;
  return true;
}

ScriptCommand Reject(std::string_view text, const char* reason) {
  ScriptCommand command;
  command.text = std::string(text);
  command.reason = reason;
  return command;
}

ScriptCommand Make(ScriptOp op, std::string_view text = {}) {
  ScriptCommand command;
  command.op = op;
  command.text = std::string(text);
  return command;
}

// A list of squares written one after another; false on any bad square.
bool ReadSquareList(std::string_view text, std::vector<int>& out) {
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int square = SquareFromText(text.substr(i, 2));
    if (square == kNoScriptSquare) return false;
    out.push_back(square);
  }
  return true;
}

// Exactly one square.
bool ReadSquare(std::string_view text, int& square) {
  if (text.size() != 2) return false;
  square = SquareFromText(text);
  return square != kNoScriptSquare;
}

// A piece text ("WN", "B-", "-") followed by a square.
bool ReadPieceAndSquare(std::string_view text, int& piece, int& square) {
  std::size_t length = 0;
  if (!text.empty() && text[0] == '-')
    length = 1;
  else if (text.size() >= 2 && (text[0] == 'W' || text[0] == 'B'))
    length = 2;
  else
    return false;
  const int code = PieceCodeFromText(text.substr(0, length));
  if (code == 254) return false;
  piece = code;
  return ReadSquare(text.substr(length), square);
}

// Whole non-negative decimal number, at most nine digits.
bool ReadNumber(std::string_view text, std::int64_t& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool ReadColour(std::string_view text, std::int32_t& side) {
  if (text.size() != 1) return false;
  if (Upper(text[0]) == 'W') {
    side = kWhite;
    return true;
  }
  if (Upper(text[0]) == 'B') {
    side = kBlack;
    return true;
  }
  return false;
}

// A clip or picture name: a plain file name, never a path.
bool PlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string_view::npos;
}

// The position of a "B:" group: FEN as usual, and the forms the teaching
// board writes: a run of empty squares over several ranks ("32"), the side
// as a word ("WHITE", "BLACK") and move number 0. A placement must cover 64
// squares exactly; a position without kings is a lesson board and stands.
bool ReadScriptPosition(std::string_view text, ScriptPosition& out) {
  if (text.size() > kMaxFenLength) return false;
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ')
    ++at;
  char squares[64];
  int filled = 0;
  std::int64_t run = -1;
  auto endRun = [&]() {
    if (run < 0) return true;
    if (run == 0 || run > 64 - filled) return false;
    for (int i = 0; i < run; ++i)
      squares[filled++] = '.';
    run = -1;
    return true;
  };
  for (; at < text.size() && text[at] != ' '; ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      run = (run < 0 ? 0 : run * 10) + (c - '0');
      if (run > 64) return false;
      continue;
    }
    if (!endRun()) return false;
    if (c == '/') {
      if (filled == 0 || filled == 64 || filled % 8 != 0) return false;
      continue;
    }
    if (std::string_view("KQRBNPkqrbnp").find(c) == std::string_view::npos) return false;
    if (filled == 64) return false;
    squares[filled++] = c;
  }
  if (!endRun() || filled != 64) return false;
  std::string fen;
  for (int row = 0; row < 8; ++row) {
    if (row > 0) fen += '/';
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char c = squares[row * 8 + file];
      if (c == '.') {
        ++empty;
        continue;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
  }
  // The fields after the placement, the side word made a letter and move
  // number 0 made 1.
  std::vector<std::string> fields;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ')
      ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] != ' ')
      ++at;
    if (at > start) fields.emplace_back(text.substr(start, at - start));
  }
  if (!fields.empty()) {
    std::string& side = fields[0];
    if (StartsNoCase(side, "WHITE") && side.size() == 5) side = "w";
    if (StartsNoCase(side, "BLACK") && side.size() == 5) side = "b";
  }
  if (fields.size() > 5) return false;
  if (fields.size() == 5 && fields[4] == "0") fields[4] = "1";
  for (const std::string& field : fields)
    fen += ' ' + field;
  ScriptPosition position;
  const int result = ParseFen(fen, position.board, position.side, position.moveNumber);
  if (result != kFenOk && result != kFenNotAChessPosition) return false;
  out = position;
  return true;
}

// Highlight forms after "H" or "N" (the form letters and the ":" included):
// the mask, or false for an unknown form.
bool ReadHighlightForm(std::string_view rest, bool replace, std::uint32_t& mask,
                       std::string_view& list) {
  std::size_t colon = 1;
  if (!rest.empty() && rest[0] == ':') {
    mask = 2;
    colon = 0;
  } else if (rest.empty()) {
    return false;
  } else if (rest[0] == '0' && !replace) {
    mask = 0;
  } else if (rest[0] == '1') {
    mask = 2;
  } else if (rest[0] == '2') {
    mask = 4;
  } else if (rest[0] == 'I' || rest[0] == 'i') {
    mask = 1;
  } else if (rest[0] == 'M') {
    mask = 8;
  } else {
    return false;
  }
  if (rest.size() <= colon || rest[colon] != ':') return false;
  list = rest.substr(colon + 1);
  return true;
}

ScriptCommand ParseS(std::string_view text) {
  if (StartsNoCase(text, "SAVE")) return Make(ScriptOp::kSavePage);
  if (StartsNoCase(text, "SUB")) {
    if (text.size() < 4 || text[3] != ':') return Reject(text, "SUB needs \":\" and a text");
    return Make(ScriptOp::kSubEvent, text.substr(4));
  }
  std::string_view squares;
  bool noAnimation = false;
  if (text.size() >= 2 && text[1] == ':') {
    squares = text.substr(2);
  } else if (text.size() >= 3 && text[1] == 'x' && text[2] == ':') {
    squares = text.substr(3);
    noAnimation = true;
  } else {
    return Reject(text, "a move needs \"S:\" or \"Sx:\"");
  }
  ScriptCommand command = Make(ScriptOp::kMove);
  if (squares.size() != 4 || !ReadSquare(squares.substr(0, 2), command.from) ||
      !ReadSquare(squares.substr(2, 2), command.to))
    return Reject(text, "a move needs two squares a1-h8");
  command.noAnimation = noAnimation;
  return command;
}

}  // namespace

ScriptCommand ParseScriptCommand(std::string_view text) {
  if (text.empty()) return Reject(text, "empty group");
  const char letter = Upper(text[0]);
  const bool colon = text.size() >= 2 && text[1] == ':';
  const std::string_view arg = colon ? text.substr(2) : std::string_view{};
  switch (letter) {
    case '0':
    case '1': {
      ScriptCommand command = Make(ScriptOp::kOwnerEvent);
      command.value = letter == '0' ? 2 : 3;
      return command;
    }
    case 'W':
    case 'Z':
      if (!colon) return Reject(text, "a clip needs \":\" and a name");
      {
        const std::string_view name = arg.substr(0, arg.find(':'));
        if (!PlainName(name)) return Reject(text, "a clip name is a plain file name");
        return Make(ScriptOp::kClip, name);
      }
    case 'A': {
      if (!colon) return Reject(text, "an arrow needs \":\"");
      ScriptCommand command = Make(ScriptOp::kArrow);
      if (arg.size() != 5 || !std::isalpha(static_cast<unsigned char>(arg[0])) ||
          !ReadSquare(arg.substr(1, 2), command.from) || !ReadSquare(arg.substr(3, 2), command.to))
        return Reject(text, "an arrow code is a colour letter and two squares a1-h8");
      command.arrow = std::string(arg);
      return command;
    }
    case 'B': {
      if (!colon) return Reject(text, "a position needs \":\"");
      ScriptCommand command = Make(ScriptOp::kPosition);
      if (!ReadScriptPosition(arg, command.position)) return Reject(text, "not a position");
      return command;
    }
    case 'C':
      if (text.size() != 1) return Reject(text, "C takes nothing");
      return Make(ScriptOp::kClearHighlights);
    case 'D': {
      std::int64_t ms = 0;
      if (!colon || !ReadNumber(arg, ms)) return Reject(text, "a delay needs \":\" and a number");
      ScriptCommand command = Make(ScriptOp::kDelay);
      command.value = static_cast<std::int32_t>(std::min(ms, kLongestDelayMs));
      return command;
    }
    case 'E':
      if (!colon) return Reject(text, "a question needs \":\"");
      return Make(ScriptOp::kTypedQuestion, arg);
    case 'F': {
      ScriptCommand command = Make(ScriptOp::kOrientation);
      if (!colon || !ReadColour(arg, command.value))
        return Reject(text, "F needs \":W\" or \":B\"");
      return command;
    }
    case 'G': {
      ScriptCommand command = Make(ScriptOp::kGhost);
      if (!colon || !ReadPieceAndSquare(arg, command.piece, command.from))
        return Reject(text, "a ghost needs a piece and a square a1-h8");
      return command;
    }
    case 'H':
    case 'N': {
      const bool replace = letter == 'N';
      ScriptCommand command = Make(replace ? ScriptOp::kReplaceHighlights : ScriptOp::kHighlight);
      std::string_view list;
      if (!ReadHighlightForm(text.substr(1), replace, command.mask, list))
        return Reject(text, "unknown highlight form");
      if (!ReadSquareList(list, command.squares)) return Reject(text, "a square is not a1-h8");
      return command;
    }
    case 'I':
      if (colon || StartsNoCase(text, "IJ:") || StartsNoCase(text, "I2:") ||
          StartsNoCase(text, "I2J:")) {
        ScriptCommand command = Make(ScriptOp::kSquareQuestion, text.substr(text.find(':') + 1));
        command.value = colon                       ? kQuestionFormPlain
                        : StartsNoCase(text, "IJ:") ? kQuestionFormI_J
                        : StartsNoCase(text, "I2:") ? kQuestionFormI2
                                                    : kQuestionFormI2J;
        return command;
      }
      return Reject(text, "a square question needs \":\"");
    case 'J':
      if (text.size() == 1) return Make(ScriptOp::kJump);
      if (colon && !arg.empty()) return Make(ScriptOp::kJump, text);
      if (StartsNoCase(text, "JD:") && text.size() > 3) return Make(ScriptOp::kJump, text);
      return Reject(text, "a jump needs a page");
    case 'K':
      if (StartsNoCase(text, "KNIGHT")) {
        if (text.size() < 7 || text[6] != ':') return Reject(text, "KNIGHT needs \":\"");
        return Make(ScriptOp::kKnightExercise, text.substr(7));
      }
      if (text.size() == 1) return Make(ScriptOp::kClearInfoText);
      if (colon) return Make(ScriptOp::kInfoText, arg);
      return Reject(text, "K takes \":\" and a text, or nothing");
    case 'L':
      if (!colon || (arg != "0" && !PlainName(arg)))
        return Reject(text, "a picture needs \":\" and a plain name");
      return Make(ScriptOp::kPicture, arg);
    case 'M': {
      ScriptCommand command = Make(ScriptOp::kSideToMove);
      if (!colon || !ReadColour(arg, command.value))
        return Reject(text, "M needs \":W\" or \":B\"");
      return command;
    }
    case 'O':
      if (text.size() == 1 || (colon && arg.empty())) return Make(ScriptOp::kRemoveAllGhosts);
      {
        ScriptCommand command = Make(ScriptOp::kRemoveGhost);
        if (!colon || !ReadSquare(arg, command.from))
          return Reject(text, "O takes a square a1-h8 or nothing");
        return command;
      }
    case 'P':
      if (StartsNoCase(text, "PAUSE")) {
        if (text.size() == 5) return Make(ScriptOp::kPauseBox);
        if (text[5] != ':') return Reject(text, "PAUSE takes \":\" and a text");
        return Make(ScriptOp::kPauseBox, text.substr(6));
      }
      {
        ScriptCommand command = Make(ScriptOp::kPutPiece);
        if (!colon || !ReadPieceAndSquare(arg, command.piece, command.from))
          return Reject(text, "a piece needs a piece text and a square a1-h8");
        return command;
      }
    case 'Q':
      if (colon || StartsNoCase(text, "QB:") || StartsNoCase(text, "QM:")) {
        ScriptCommand command = Make(ScriptOp::kChoiceQuestion, text.substr(text.find(':') + 1));
        command.value = colon                       ? kQuestionFormPlain
                        : StartsNoCase(text, "QB:") ? kQuestionFormQB
                                                    : kQuestionFormQM;
        return command;
      }
      return Reject(text, "a choice question needs \":\"");
    case 'R':
      if (StartsNoCase(text, "RETRY")) return Make(ScriptOp::kRetryBox);
      if (text.size() == 1 || (colon && arg.empty())) return Make(ScriptOp::kRemoveAllArrows);
      {
        ScriptCommand command = Make(ScriptOp::kRemoveArrow);
        if (!colon || arg.size() != 4 || !ReadSquare(arg.substr(0, 2), command.from) ||
            !ReadSquare(arg.substr(2, 2), command.to))
          return Reject(text, "R takes two squares a1-h8 or nothing");
        return command;
      }
    case 'S':
      return ParseS(text);
    case 'T':
      if (!colon || arg.empty()) return Reject(text, "labels need \":\"");
      return Make(ScriptOp::kLabels, arg);
    case 'U':
      if (text.size() != 1) return Reject(text, "U takes nothing");
      return Make(ScriptOp::kUndoMarks);
    case 'V':
      if (StartsNoCase(text, "VSET")) {
        const std::size_t at = text.find(':');
        if (at == std::string_view::npos) return Reject(text, "VSETUP needs \":\"");
        ScriptCommand command = Make(ScriptOp::kMoveQuestion, text.substr(at + 1));
        command.value = kQuestionFormVSetUp;
        return command;
      }
      if (colon || StartsNoCase(text, "VB:")) {
        ScriptCommand command = Make(ScriptOp::kMoveQuestion, text.substr(text.find(':') + 1));
        command.value = colon ? kQuestionFormPlain : kQuestionFormVB;
        return command;
      }
      return Reject(text, "a move question needs \":\"");
    case 'X': {
      ScriptCommand command = Make(ScriptOp::kRemovePiece);
      if (!colon || !ReadSquare(arg, command.from)) return Reject(text, "X needs a square a1-h8");
      return command;
    }
    case 'Y': {
      std::int64_t n = 0;
      if (!colon || !ReadNumber(arg, n)) return Reject(text, "Y needs \":\" and a number");
      ScriptCommand command = Make(ScriptOp::kRunThrough);
      command.value = n == 0 ? 1 : 0;
      return command;
    }
    default:
      return Reject(text, "unknown command");
  }
}

ParsedLessonScript ParseLessonScript(std::string_view script) {
  ParsedLessonScript parsed;
  int line = 1;
  int column = 1;
  int depth = 0;
  ScriptGroup open;
  std::size_t contentStart = 0;
  for (std::size_t at = 0; at < script.size(); ++at) {
    const char c = script[at];
    if (c == '{') {
      if (depth == 0) {
        open = ScriptGroup{};
        open.offset = at;
        open.line = line;
        open.column = column;
        contentStart = at + 1;
      }
      ++depth;
    } else if (c == '}') {
      if (depth == 0) {
        parsed.balanced = false;
        parsed.errorLine = line;
        parsed.errorColumn = column;
        return parsed;
      }
      if (--depth == 0) {
        open.text = std::string(script.substr(contentStart, at - contentStart));
        open.command = ParseScriptCommand(open.text);
        if (open.command.op == ScriptOp::kRejected)
          parsed.rejections.push_back(
              ScriptRejection{open.line, open.column, open.text, open.command.reason});
        parsed.groups.push_back(std::move(open));
      }
    }
    if (c == '\n') {
      ++line;
      column = 1;
    } else if (c != '\r') {
      ++column;
    }
  }
  if (depth != 0) {
    parsed.balanced = false;
    parsed.errorLine = open.line;
    parsed.errorColumn = open.column;
  }
  return parsed;
}

std::int32_t ScriptDelayMs(std::string_view commandText) {
  if (commandText.empty() || Upper(commandText[0]) != 'D') return 0;
  const ScriptCommand command = ParseScriptCommand(commandText);
  return command.op == ScriptOp::kDelay ? command.value : 0;
}

void ScriptTimeline::AddClip(std::int64_t bytes, int rate) {
  if (bytes > 0 && rate > 0) audioMs_ += bytes * 1000 / (2 * static_cast<std::int64_t>(rate));
  delayMs_ = 0;
}

std::uint32_t ScriptTimeline::AddCommand(std::string_view commandText) {
  const std::int64_t due =
      std::min<std::int64_t>(audioMs_ + delayMs_, std::numeric_limits<std::int32_t>::max());
  delayMs_ = std::min<std::int64_t>(delayMs_ + ScriptDelayMs(commandText),
                                    std::numeric_limits<std::int32_t>::max());
  return static_cast<std::uint32_t>(due);
}

}  // namespace qv
