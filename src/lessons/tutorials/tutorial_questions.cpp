#include "lessons/tutorials/tutorial_questions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <optional>

#include "app/common_utils.h"
#include "app/text_table.h"

namespace qv {

namespace {

constexpr int kTextCorrectAnswerIs = 1090;
constexpr int kTextTryAgain = 1091;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// A question's fields one after another: each field's leading blanks are
// skipped and it runs to its separator. With braces set, separators inside
// brace groups do not count, so that replies may hold voice groups.
class Fields {
 public:
  Fields(std::string_view text, bool braces) : rest_(text), braces_(braces) {}

  // The next field up to sep (consumed); none when no sep follows.
  std::optional<std::string> Take(char sep) {
    SkipBlanks();
    const std::size_t at = Find(sep);
    if (at == std::string_view::npos) return std::nullopt;
    std::string field(rest_.substr(0, at));
    rest_.remove_prefix(at + 1);
    return field;
  }
  // The next field up to sep, or the rest when none follows.
  std::string TakeOrRest(char sep) {
    if (std::optional<std::string> field = Take(sep)) return *field;
    return Rest();
  }
  std::string Rest() {
    SkipBlanks();
    std::string field(rest_);
    rest_ = {};
    return field;
  }
  bool Has(char sep) const { return Find(sep) != std::string_view::npos; }
  bool More() {
    SkipBlanks();
    return !rest_.empty();
  }
  // An empty field follows ("; ;").
  bool EmptyFieldNext(char sep) {
    SkipBlanks();
    if (rest_.empty() || rest_[0] != sep) return false;
    rest_.remove_prefix(1);
    return true;
  }

 private:
  void SkipBlanks() {
    while (!rest_.empty() && IsBlank(rest_[0]))
      rest_.remove_prefix(1);
  }
  std::size_t Find(char sep) const {
    return braces_ ? FindCharOutsideBraces(rest_, sep) : rest_.find(sep);
  }

  std::string_view rest_;
  bool braces_;
};

int Points(std::string_view field) {
  const std::string text = TrimLeadingBlanks(field);
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// A reply that starts with "$c" offers no second try.
bool TakeNoRetryMark(std::string& reply) {
  if (reply.size() < 2 || reply[0] != '$' || Lower(reply[1]) != 'c') return false;
  reply = TrimLeadingBlanks(std::string_view(reply).substr(2));
  return true;
}

std::string Narration(std::string_view text) {
  std::string out;
  CopyWithoutBraceCommands(text, out);
  return out;
}

bool HasGroups(std::string_view text) {
  return text.find('{') != std::string_view::npos;
}

std::string TryAgainText(std::string_view reply) {
  const std::string narration = TrimLeadingBlanks(Narration(reply));
  const std::string question = LoadText(kTextTryAgain);
  return narration.empty() ? question : narration + "\n\n" + question;
}

std::string CorrectAnswerText(std::string_view answer) {
  return LoadText(kTextCorrectAnswerIs) + " " + std::string(answer) + ".";
}

bool HasNonBlank(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return !IsBlank(c); });
}

void ClearQuestion(TutorialState& state) {
  state.points = 0;
  state.correctChoice = 0;
  state.answer.clear();
  state.correctReply.clear();
  state.wrongReply.clear();
  state.thirdText.clear();
  state.hint.clear();
  state.showAnswer = true;
  state.choices.clear();
  state.browseReplies.clear();
  state.alternatives.clear();
  state.answerSquaresOnly = false;
  state.setUpProgressReply.clear();
}

// Alternatives "key : [$c] reply [: points] ;" while the rest holds a ":",
// then the hint. An empty field where the alternatives would stand lets a
// hint with ":" follow.
void ReadAlternativesAndHint(Fields& fields, TutorialState& state, bool scored) {
  if (!fields.More()) return;
  if (!fields.EmptyFieldNext(';')) {
    while (static_cast<int>(state.alternatives.size()) < kMaxTutorialAlternatives &&
           fields.Has(':')) {
      TutorialAlternative alternative;
      alternative.key = *fields.Take(':');
      if (scored) {
        alternative.reply = fields.TakeOrRest(':');
        alternative.points = Points(fields.TakeOrRest(';'));
      } else {
        alternative.reply = fields.TakeOrRest(';');
      }
      alternative.retry = !TakeNoRetryMark(alternative.reply);
      state.alternatives.push_back(std::move(alternative));
    }
  }
  state.hint = fields.Rest();
}

TutorialQuestionStart Start(int pane, int mode, std::string question) {
  TutorialQuestionStart start;
  start.taken = true;
  start.pane = pane;
  start.mode = mode;
  start.question = std::move(question);
  return start;
}

TutorialQuestionStart ReadMoveQuestion(std::string_view text, bool scored, TutorialState& state) {
  Fields fields(text, true);
  std::optional<std::string> question = fields.Take(';');
  std::optional<std::string> answer = fields.Take(';');
  if (!question || !answer) return {};
  if (!answer->empty() && (*answer)[0] == '$') {
    const std::size_t end = answer->find('$', 1);
    if (end == std::string::npos) return {};
    state.thirdText = answer->substr(1, end - 1);
    *answer = TrimLeadingBlanks(std::string_view(*answer).substr(end + 1));
  }
  state.answer = *answer;
  std::optional<std::string> correct = fields.Take(scored ? ':' : ';');
  if (!correct) return {};
  state.correctReply = *correct;
  if (scored) {
    std::optional<std::string> points = fields.Take(';');
    if (!points) return {};
    state.points = Points(*points);
  }
  state.wrongReply = fields.TakeOrRest(';');
  if (TakeNoRetryMark(state.wrongReply)) state.showAnswer = false;
  ReadAlternativesAndHint(fields, state, scored);
  return Start(kPaneNarration, kTutorialMove, *question);
}

TutorialQuestionStart ReadSetUpQuestion(std::string_view text, TutorialState& state) {
  Fields fields(text, true);
  std::optional<std::string> question = fields.Take(';');
  std::optional<std::string> fen = fields.Take(';');
  std::optional<std::string> correct = fields.Take(';');
  std::optional<std::string> progress = fields.Take(';');
  if (!question || !fen || !correct || !progress) return {};
  const ScriptCommand position = ParseScriptCommand("B:" + *fen);
  if (position.op != ScriptOp::kPosition) return {};
  state.setUpAnswer = position.position.board;
  state.answer = *fen;
  state.correctReply = *correct;
  state.setUpProgressReply = *progress;
  state.wrongReply = fields.TakeOrRest(';');
  ReadAlternativesAndHint(fields, state, false);
  return Start(kPaneNarration, kTutorialSetUp, *question);
}

TutorialQuestionStart ReadTypedQuestion(std::string_view text, TutorialState& state) {
  Fields fields(text, false);
  std::optional<std::string> question = fields.Take(';');
  std::optional<std::string> answer = fields.Take(';');
  std::optional<std::string> correct = fields.Take(';');
  if (!question || !answer || !correct) return {};
  state.answer = *answer;
  state.correctReply = *correct;
  state.wrongReply = fields.TakeOrRest(';');
  return Start(kPaneTyped, kTutorialTyped, *question);
}

TutorialQuestionStart ReadSquareQuestion(std::string_view text, int form, TutorialState& state) {
  Fields fields(text, false);
  std::optional<std::string> question = fields.Take(';');
  if (!question) return {};
  state.answer = fields.TakeOrRest(';');
  if (AnswerSquares(state.answer).empty()) return {};
  state.correctReply = fields.TakeOrRest(';');
  state.wrongReply = fields.TakeOrRest(';');
  state.thirdText = fields.TakeOrRest(';');
  ReadAlternativesAndHint(fields, state, false);
  state.answerSquaresOnly = form == kQuestionFormI_J || form == kQuestionFormI2J;
  const bool single = form == kQuestionFormI2 || form == kQuestionFormI2J;
  return single ? Start(kPaneNarration, kTutorialSingleSquare, *question)
                : Start(kPaneSquares, kTutorialSquares, *question);
}

// "reply:points" of a quiz; the reply alone otherwise.
void SplitScoredReply(const std::string& field, bool quiz, TutorialReply& reply) {
  const std::size_t colon = quiz ? field.find(':') : std::string::npos;
  reply.reply = field.substr(0, colon);
  if (colon != std::string::npos) reply.points = Points(std::string_view(field).substr(colon + 1));
}

std::vector<std::string> SplitAll(Fields& fields) {
  std::vector<std::string> out;
  while (fields.More() || fields.Has(';')) {
    std::optional<std::string> field = fields.Take(';');
    if (!field) {
      out.push_back(fields.Rest());
      break;
    }
    out.push_back(*field);
  }
  return out;
}

TutorialQuestionStart ReadChoiceQuestion(std::string_view text, int form, TutorialState& state) {
  Fields fields(text, false);
  std::optional<std::string> question = fields.Take(';');
  if (!question) return {};
  std::vector<std::string> parts = SplitAll(fields);
  if (form == kQuestionFormQM) {
    for (const std::string& part : parts) {
      if (static_cast<int>(state.choices.size()) == kMaxTutorialListItems) break;
      if (part.empty()) continue;
      TutorialReply item;
      const std::size_t colon = part.find(':');
      item.text = part.substr(0, colon);
      if (colon != std::string::npos) SplitScoredReply(part.substr(colon + 1), true, item);
      state.choices.push_back(std::move(item));
    }
    if (state.choices.empty()) return {};
    return Start(kPaneList, kTutorialList, *question);
  }
  if (form == kQuestionFormPlain) {
    if (parts.empty() || parts.back().size() != 1) return {};
    state.correctChoice = parts.back()[0] - '0';
    parts.pop_back();
  }
  std::vector<TutorialReply>& replies =
      form == kQuestionFormQB ? state.browseReplies : state.choices;
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    if (static_cast<int>(replies.size()) == kMaxTutorialChoices) break;
    TutorialReply reply;
    reply.text = parts[i];
    if (i + 1 < parts.size()) SplitScoredReply(parts[i + 1], state.quiz, reply);
    replies.push_back(std::move(reply));
  }
  if (replies.empty()) return {};
  if (form == kQuestionFormQB) return Start(kPaneBrowse, kTutorialBrowse, *question);
  if (state.correctChoice < 1 || state.correctChoice > static_cast<int>(replies.size())) return {};
  return Start(kPaneChoice, kTutorialChoice, *question);
}

TutorialQuestionStart ReadKnightExercise(std::string_view text, TutorialState& state) {
  Fields fields(text, false);
  std::optional<std::string> question = fields.Take(';');
  if (!question) return {};
  const std::string square = fields.Rest();
  if (square.size() < 2) return {};
  const int file = Lower(square[0]) - 'a';
  const int rank = square[1] - '0';
  if (file < 0 || file > 7 || rank < 1 || rank > 8) return {};
  state.knight = BuildKnightTable(file + 8 * (8 - rank));
  return Start(kPaneNarration, kTutorialKnight, *question);
}

std::string SquareName(int square88) {
  return {static_cast<char>('a' + FileOf(square88)), static_cast<char>('8' - RowOf(square88))};
}

std::string SquareNameOfIndex(int index) {
  return {static_cast<char>('a' + index % 8), static_cast<char>('8' - index / 8)};
}

void Right(TutorialReaction& reaction, const std::string& reply) {
  reaction.right = true;
  reaction.shown = reply;
  reaction.voice = reply;
  reaction.mode = kTutorialIdle;
  reaction.markSeen = true;
}

// The box of a wrong answer: the mode is idle while it is up. True on Yes.
bool AskTryAgain(TutorialState& state, TutorialReaction& reaction, std::string_view reply,
                 const TryAgainBox& ask) {
  const int mode = state.mode;
  state.mode = kTutorialIdle;
  reaction.asked = true;
  const bool yes = ask && ask(TryAgainText(reply));
  state.mode = mode;
  return yes;
}

}  // namespace

TutorialQuestionStart ReadTutorialQuestion(const ScriptCommand& command, TutorialState& state) {
  ClearQuestion(state);
  switch (command.op) {
    case ScriptOp::kMoveQuestion:
      if (command.value == kQuestionFormVSetUp) return ReadSetUpQuestion(command.text, state);
      return ReadMoveQuestion(command.text, command.value == kQuestionFormVB, state);
    case ScriptOp::kTypedQuestion:
      return ReadTypedQuestion(command.text, state);
    case ScriptOp::kSquareQuestion:
      return ReadSquareQuestion(command.text, command.value, state);
    case ScriptOp::kChoiceQuestion:
      return ReadChoiceQuestion(command.text, command.value, state);
    case ScriptOp::kKnightExercise:
      return ReadKnightExercise(command.text, state);
    default:
      return {};
  }
}

std::string MoveAnswerForm(std::string_view script) {
  if (script.size() == 10 && Upper(script[5]) == 'S') return std::string(script);
  if (script.size() < 5) return std::string(script);
  if (Upper(script[0]) == 'K' && script.size() >= 7) {
    return std::string(script.substr(1, 2)) + std::string(script.substr(5, 2));
  }
  std::string form(script.substr(1, 4));
  if (script.size() >= 8 && Upper(script[5]) == 'D') {
    if (script.substr(6, 2) == "--")
      form += "ep";
    else
      form.push_back(Upper(script[7]));
  }
  return form;
}

std::string MoveAnswerScript(std::string_view answer, bool whiteToMove) {
  switch (answer.size()) {
    case 4:
      return "{S:" + std::string(answer) + "}";
    case 5: {
      // The colour of a promotion follows the rank it reaches.
      const char colour = answer[3] == '8' ? 'W' : answer[3] == '1' ? 'B' : whiteToMove ? 'W' : 'B';
      return "{S:" + std::string(answer.substr(0, 4)) + "}{P:" + colour + Upper(answer[4]) +
             std::string(answer.substr(2, 2)) + "}";
    }
    case 6:
      return "{S:" + std::string(answer.substr(0, 4)) + "}{X:" + answer[2] +
             (answer[3] == '3' ? '4' : '5') + "}";
    case 10:
      if (Upper(answer[0]) == 'S' && Upper(answer[5]) == 'S')
        return "{S:" + std::string(answer.substr(1, 4)) +
               "}{S:" + std::string(answer.substr(6, 4)) + "}";
      return {};
    default:
      return {};
  }
}

std::string AnswerReplayScript(const TutorialState& state, bool whiteToMove) {
  if (!state.thirdText.empty()) return state.thirdText;
  return MoveAnswerScript(state.answer, whiteToMove);
}

TutorialReaction JudgeMoveAnswer(TutorialState& state, std::string_view boardScript,
                                 bool whiteToMove, const TryAgainBox& ask) {
  TutorialReaction reaction;
  const std::string form = MoveAnswerForm(boardScript);
  if (SameNoCase(form, state.answer)) {
    Right(reaction, state.correctReply);
    if (state.quiz) state.score += state.points;
    return reaction;
  }
  std::string text = state.wrongReply;
  bool retry = true;
  bool matched = false;
  for (const TutorialAlternative& alternative : state.alternatives) {
    if (!SameNoCase(alternative.key, form)) continue;
    text = alternative.reply;
    retry = alternative.retry;
    matched = true;
    if (state.quiz) state.score += alternative.points;
    break;
  }
  if (!state.quiz && retry && (matched || state.showAnswer)) {
    reaction.takeBack = true;
    if (AskTryAgain(state, reaction, text, ask)) {
      reaction.mode = kTutorialMove;
      return reaction;
    }
    reaction.replay = AnswerReplayScript(state, whiteToMove);
    const std::string third = Narration(state.thirdText);
    reaction.shown = HasNonBlank(third) ? third : CorrectAnswerText(state.answer);
    reaction.mode = kTutorialIdle;
    return reaction;
  }
  reaction.shown = text;
  reaction.voice = text;
  reaction.mode = kTutorialIdle;
  return reaction;
}

TutorialReaction JudgeTypedAnswer(TutorialState& state, std::string_view typed,
                                  const TryAgainBox& ask) {
  TutorialReaction reaction;
  const int lesson = state.lessonNumber;
  const bool exact = lesson == 19 || lesson == 63 || lesson == 137;
  if (exact ? typed == state.answer : SameNoCase(typed, state.answer)) {
    Right(reaction, state.correctReply);
    if (state.quiz) state.score += state.points;
    return reaction;
  }
  if (AskTryAgain(state, reaction, state.wrongReply, ask)) {
    reaction.mode = kTutorialTyped;
    return reaction;
  }
  reaction.shown = CorrectAnswerText(state.answer);
  reaction.mode = kTutorialIdle;
  return reaction;
}

TutorialReaction JudgeChoice(TutorialState& state, int button, const TryAgainBox& ask) {
  TutorialReaction reaction;
  if (button < 0 || button >= static_cast<int>(state.choices.size())) return reaction;
  const TutorialReply& choice = state.choices[static_cast<std::size_t>(button)];
  if (button == state.correctChoice - 1) {
    Right(reaction, choice.reply);
    if (state.quiz) state.score += choice.points;
    return reaction;
  }
  if (state.quiz) {
    state.score += choice.points;
    reaction.shown = choice.reply;
    reaction.voice = choice.reply;
    reaction.mode = kTutorialIdle;
    return reaction;
  }
  if (AskTryAgain(state, reaction, choice.reply, ask)) {
    reaction.disableChoice = button;
    reaction.mode = kTutorialChoice;
    return reaction;
  }
  reaction.shown =
      CorrectAnswerText(state.choices[static_cast<std::size_t>(state.correctChoice - 1)].text);
  reaction.mode = kTutorialIdle;
  return reaction;
}

TutorialReaction JudgeBrowse(TutorialState& state, int button) {
  TutorialReaction reaction;
  if (button < 0 || button >= static_cast<int>(state.browseReplies.size())) return reaction;
  const TutorialReply& reply = state.browseReplies[static_cast<std::size_t>(button)];
  state.lastBrowseReply = reply.reply;
  if (state.quiz) state.score += reply.points;
  reaction.shown = reply.reply;
  if (HasGroups(reply.reply)) reaction.voice = reply.reply;
  return reaction;
}

TutorialReaction JudgeListItem(TutorialState& state, int item) {
  TutorialReaction reaction;
  if (item < 0 || item >= static_cast<int>(state.choices.size())) return reaction;
  const TutorialReply& chosen = state.choices[static_cast<std::size_t>(item)];
  state.score += chosen.points;
  Right(reaction, chosen.reply);
  reaction.right = false;  // a list has no wrong item; it only scores
  return reaction;
}

std::vector<int> AnswerSquares(std::string_view answer) {
  std::vector<int> squares;
  for (std::size_t i = 0; i + 1 < answer.size();) {
    const int square = SquareFromText(answer.substr(i, 2));
    if (square == kNoScriptSquare) {
      ++i;
      continue;
    }
    if (std::find(squares.begin(), squares.end(), square) == squares.end())
      squares.push_back(square);
    i += 2;
  }
  return squares;
}

TutorialReaction CheckSquareClick(TutorialState& state, int square) {
  TutorialReaction reaction;
  const std::vector<int> answer = AnswerSquares(state.answer);
  const bool inAnswer = std::find(answer.begin(), answer.end(), square) != answer.end();
  if (!inAnswer) {
    reaction.message = state.thirdText;
    for (const TutorialAlternative& alternative : state.alternatives) {
      const std::vector<int> squares = AnswerSquares(alternative.key);
      if (std::find(squares.begin(), squares.end(), square) != squares.end()) {
        reaction.message = alternative.reply;
        break;
      }
    }
    reaction.message = TrimLeadingBlanks(Narration(reaction.message));
  }
  reaction.toggleSquare = inAnswer || !state.answerSquaresOnly;
  return reaction;
}

TutorialReaction JudgeMarkedSquares(TutorialState& state, const std::vector<int>& marked,
                                    const TryAgainBox& ask) {
  TutorialReaction reaction;
  std::vector<int> answer = AnswerSquares(state.answer);
  std::vector<int> have = marked;
  std::sort(answer.begin(), answer.end());
  std::sort(have.begin(), have.end());
  have.erase(std::unique(have.begin(), have.end()), have.end());
  if (have == answer) {
    Right(reaction, state.correctReply);
    reaction.clearHighlights = true;
    if (state.quiz) state.score += state.points;
    return reaction;
  }
  if (state.mode == kTutorialSingleSquare) return reaction;
  if (AskTryAgain(state, reaction, state.wrongReply, ask)) {
    reaction.mode = kTutorialSquares;
    return reaction;
  }
  reaction.clearHighlights = true;
  reaction.answerHighlights = AnswerSquares(state.answer);
  std::string names;
  for (int square : reaction.answerHighlights) {
    if (!names.empty()) names += ", ";
    names += SquareName(square);
  }
  reaction.shown = CorrectAnswerText(names);
  reaction.mode = kTutorialIdle;
  return reaction;
}

TutorialReaction JudgeSetUpDrop(TutorialState& state, const Board88& position, int piece,
                                int target) {
  TutorialReaction reaction;
  if (!OnBoard(target)) return reaction;
  if (state.setUpAnswer.sq[target] == piece) {
    bool whole = true;
    for (int square = 0; square < 128; ++square)
      if (OnBoard(square) && position.sq[square] != state.setUpAnswer.sq[square]) whole = false;
    if (whole) {
      Right(reaction, state.correctReply);
      if (state.quiz) state.score += state.points;
    } else {
      reaction.voice = state.setUpProgressReply;
    }
    return reaction;
  }
  static constexpr char kKindLetters[] = "KQRBNP";
  const int kind = KindOf(piece);
  reaction.voice = state.wrongReply;
  if (kind >= 0 && kind < 6) {
    for (const TutorialAlternative& alternative : state.alternatives) {
      if (alternative.key.size() == 1 && Upper(alternative.key[0]) == kKindLetters[kind]) {
        reaction.voice = alternative.reply;
        break;
      }
    }
  }
  return reaction;
}

KnightTable BuildKnightTable(int start) {
  KnightTable table;
  table.distance.fill(-1);
  table.previous.fill(-1);
  if (start < 0 || start > 63) return table;
  table.start = start;
  table.distance[static_cast<std::size_t>(start)] = 0;
  static constexpr int kJumps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2},
                                       {2, -1},  {2, 1},  {1, -2},  {1, 2}};
  std::deque<int> queue{start};
  while (!queue.empty()) {
    const int from = queue.front();
    queue.pop_front();
    for (const auto& jump : kJumps) {
      const int row = from / 8 + jump[0];
      const int file = from % 8 + jump[1];
      if (row < 0 || row > 7 || file < 0 || file > 7) continue;
      const auto to = static_cast<std::size_t>(row * 8 + file);
      if (table.distance[to] != -1) continue;
      table.distance[to] = table.distance[static_cast<std::size_t>(from)] + 1;
      table.previous[to] = from;
      queue.push_back(static_cast<int>(to));
    }
  }
  return table;
}

std::string KnightPathScript(const KnightTable& table, int square) {
  if (table.start < 0 || square < 0 || square > 63) return {};
  std::vector<int> path;
  for (int at = square; at != -1 && path.size() <= 64;
       at = table.previous[static_cast<std::size_t>(at)])
    path.push_back(at);
  std::reverse(path.begin(), path.end());
  std::string script;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const std::string p = SquareNameOfIndex(path[i]);
    const std::string q = SquareNameOfIndex(path[i + 1]);
    script += "{T:" + p + std::to_string(table.distance[static_cast<std::size_t>(path[i])]) +
              "}{H:" + p + "}{S:" + p + q + "}{T:" + q + " }{A:N" + p + q + "}{D:1200}";
  }
  return script + "{D:2000}{R}{C}";
}

}  // namespace qv
