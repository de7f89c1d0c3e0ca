#include "lessons/tutorials/tutorial_history.h"

#include <cctype>

#include "app/common_utils.h"
#include "lessons/lesson_script.h"
#include "lessons/script/lesson_script_parser.h"
#include "lessons/tutorials/tutorial_questions.h"

namespace qv {

namespace {

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The top-level groups of a page's commands, without their braces.
std::vector<std::string> GroupsOf(std::string_view commands) {
  std::vector<std::string> groups;
  std::size_t at = 0;
  while ((at = commands.find('{', at)) != std::string_view::npos) {
    int depth = 0;
    std::size_t end = at;
    for (; end < commands.size(); ++end) {
      if (commands[end] == '{') ++depth;
      if (commands[end] == '}' && --depth == 0) break;
    }
    if (end >= commands.size()) break;  // an open group ends the page's groups
    groups.emplace_back(commands.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return groups;
}

bool PositionGroup(std::string_view group) {
  if (group.size() < 2) return false;
  const char letter = Upper(group[0]);
  if (letter != 'B' && letter != 'F' && letter != 'M' && letter != 'P' && letter != 'S' &&
      letter != 'X')
    return false;
  return group[1] == ':' ||
         (letter == 'S' && group.size() > 2 && group[1] == 'x' && group[2] == ':');
}

bool HasGroupStarting(std::string_view commands, char letter) {
  for (std::size_t at = commands.find('{'); at != std::string_view::npos;
       at = commands.find('{', at + 1))
    if (at + 1 < commands.size() && Upper(commands[at + 1]) == letter) return true;
  return false;
}

}  // namespace

std::string MoveQuestionAnswer(std::string_view group) {
  if (group.empty() || Upper(group[0]) != 'V') return {};
  std::string_view rest;
  if (group.size() > 2 && group[1] == ':') {
    rest = group.substr(2);
  } else if (group.size() > 3 && Upper(group[1]) == 'B' && group[2] == ':') {
    rest = group.substr(3);
  } else {
    return {};
  }
  const std::size_t question = FindCharOutsideBraces(rest, ';');
  if (question == std::string_view::npos) return {};
  rest = rest.substr(question + 1);
  std::string field = TrimLeadingBlanks(rest.substr(0, FindCharOutsideBraces(rest, ';')));
  if (!field.empty() && field[0] == '$') {
    const std::size_t end = field.find('$', 1);
    field = end == std::string::npos ? std::string() : TrimLeadingBlanks(field.substr(end + 1));
  }
  return field;
}

std::string CollectPageHistory(const std::vector<TutorialPage>& pages, int page, bool whiteToMove) {
  if (page < 0 || page >= static_cast<int>(pages.size())) return {};
  std::string orientation;
  for (int i = page; i >= 0 && orientation.empty(); --i) {
    if (!HasGroupStarting(pages[static_cast<std::size_t>(i)].commands, 'F')) continue;
    for (const std::string& group : GroupsOf(pages[static_cast<std::size_t>(i)].commands))
      if (!group.empty() && Upper(group[0]) == 'F') orientation = "{" + group + "}";
  }
  int first = -1;
  for (int i = page; i >= 0; --i) {
    if (pages[static_cast<std::size_t>(i)].commands.find("{B") != std::string::npos ||
        pages[static_cast<std::size_t>(i)].commands.find("{b") != std::string::npos) {
      first = i;
      break;
    }
  }
  std::string history = orientation;
  if (first < 0) return history;
  for (int i = first; i < page; ++i) {
    for (const std::string& group : GroupsOf(pages[static_cast<std::size_t>(i)].commands)) {
      if (PositionGroup(group)) {
        history += "{" + group + "}";
      } else if (!group.empty() && Upper(group[0]) == 'V') {
        history += MoveAnswerScript(MoveQuestionAnswer(group), whiteToMove);
      }
    }
  }
  return history;
}

void ApplyPageHistory(std::string_view history, ScriptBoard* board, Board88& position,
                      std::uint8_t& side, const std::function<void(int colour)>& orient) {
  for (const std::string& group : GroupsOf(history)) {
    const ScriptCommand command = ParseScriptCommand(group);
    switch (command.op) {
      case ScriptOp::kPosition:
        position = command.position.board;
        side = static_cast<std::uint8_t>(command.position.side);
        if (board != nullptr) {
          board->ClearArrows();
          board->ClearHighlights();
          board->RemoveAllGhosts();
          board->SetPosition(position, side);
        }
        break;
      case ScriptOp::kOrientation:
        if (orient) orient(command.value);
        break;
      case ScriptOp::kSideToMove:
        side = static_cast<std::uint8_t>(command.value);
        break;
      case ScriptOp::kMove:
        if (board != nullptr) {
          const int ghost = board->GhostAt(command.from);
          if (ghost != 255) {
            const int real = board->PieceAt(command.from);
            if (real != 255) board->RemovePiece(command.from);
            board->MovePiece(ghost, command.from, command.to, true, false);
            if (real != 255) board->SetPiece(real, command.to);
          } else {
            board->MovePiece(board->PieceAt(command.from), command.from, command.to, false, false);
          }
        }
        if (position.sq[command.from] != 0) {
          position.sq[command.to] = position.sq[command.from];
          position.sq[command.from] = 0;
        }
        break;
      case ScriptOp::kPutPiece:
        if (board != nullptr) {
          if (command.piece == 255)
            board->RemovePiece(command.from);
          else
            board->SetPiece(command.piece, command.from);
        }
        position.sq[command.from] =
            static_cast<std::uint8_t>(command.piece == 255 ? 0 : command.piece);
        break;
      case ScriptOp::kRemovePiece:
        if (board != nullptr) {
          board->RemovePiece(command.from);
          board->RemoveGhost(command.from);
        }
        position.sq[command.from] = 0;
        break;
      default:
        break;
    }
  }
}

}  // namespace qv
