/*
 * Turns the text of a figure animation script into sections, animations and steps, one line at a
 * time. The parser keeps its place in the open section, the open animation and the brace level;
 * Line uses the first two to pick the handler, so lines must arrive in file order. Handlers write
 * straight into the caller's script and return an empty string or an error text, without undoing
 * what is already stored. The number readers change a field only when the text gives a usable
 * number, so defaults survive.
 */
#include "anim3d/figure_anim_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace qv {

namespace {

// The position of a header is the index of its section in the script. Each kind takes two places,
// black at the even one and white after it, so [ROOK_W] is 3.
constexpr std::array<const char*, kFigureIndexCount> kSectionHeaders = {
    "[PAWN_B]",   "[PAWN_W]",   "[ROOK_B]",  "[ROOK_W]",  "[KNIGHT_B]", "[KNIGHT_W]",
    "[BISHOP_B]", "[BISHOP_W]", "[QUEEN_B]", "[QUEEN_W]", "[KING_B]",   "[KING_W]"};

constexpr std::array<const char*, kFigureAnimTypes> kTypeKeywords = {
    "IDLE:", "MOVE:", "ATTACK:", "DEATH:", "SELECT:", "END:", "SPEECH:", "HAPPY:", "SAD:"};

// Positions are the step function codes and must match kFunctionShapes row for row. A list that is
// too short still compiles: the array's tail becomes null pointers, which IndexIn would then
// compare with a token.
constexpr std::array<const char*, kStepFunctions> kFunctionKeywords = {
    "NONE",   "ROT_1F",  "ROT_H1F",   "ROT_V1F",     "ROT_K",   "LOOP",
    "TRN_TC", "ROT_TC",  "DTH",       "LOOP_TC",     "PLAY",    "WAIT",
    "FADE",   "SET_END", "RESET_END", "FADE_LIGHTS", "FACE_Z1F"};

// Positions are the situation codes. No entry is the beginning of another, so at most one can
// match a name and their order does not affect the search.
constexpr std::array<const char*, kSitNone> kSituationPrefixes = {
    "mRight",     "mLeft",      "mStart",     "m1Square",   "mOdd",     "mEven",    "kcastle",
    "qcastle",    "castle",     "aRight",     "aLeft",      "a1Square", "a2Square", "aOdd",
    "aEven",      "enPassant",  "Taunt",      "eWin",       "eLose",    "eDraw",    "promotion",
    "Qpromotion", "Rpromotion", "Bpromotion", "Kpromotion", "sLose",    "sDraw"};

// What name and response a step function wants.
enum NameRule { kNameRequired, kNameAndNoResponse, kResponseOnly, kNeither };

struct FunctionShape {
  // The most values the parentheses may hold, not a required number. With 0 the parentheses
  // themselves are refused.
  int parameters;
  NameRule names;
};

constexpr std::array<FunctionShape, kStepFunctions> kFunctionShapes = {{
    {1, kNameRequired},       // NONE
    {0, kNeither},            // ROT_1F
    {0, kNeither},            // ROT_H1F
    {0, kNeither},            // ROT_V1F
    {0, kNameAndNoResponse},  // ROT_K
    {2, kNameAndNoResponse},  // LOOP
    {2, kNameRequired},       // TRN_TC
    {0, kNameAndNoResponse},  // ROT_TC
    {0, kNeither},            // DTH
    {3, kNameAndNoResponse},  // LOOP_TC
    {0, kResponseOnly},       // PLAY
    {1, kNeither},            // WAIT
    {2, kNameAndNoResponse},  // FADE
    {2, kNeither},            // SET_END
    {0, kNeither},            // RESET_END
    {6, kNeither},            // FADE_LIGHTS
    {0, kNeither},            // FACE_Z1F
}};

// The comparison is exact and case-sensitive: "idle:" gives -1, and so does "IDLE" without its
// colon.
template <std::size_t N>
int IndexIn(const std::array<const char*, N>& table, std::string_view token) {
  for (std::size_t i = 0; i < N; ++i)
    if (token == table[i]) return static_cast<int>(i);
  return -1;
}

// Words that name parts of the grammar and so cannot name anything else.
bool IsReserved(std::string_view token) {
  // NONE is in the function table and so counts as reserved. The places where it may stand for "no
  // name" test for it before they call this.
  return token == "{" || token == "}" || IndexIn(kSectionHeaders, token) >= 0 ||
         IndexIn(kTypeKeywords, token) >= 0 || IndexIn(kFunctionKeywords, token) >= 0;
}

// Stores one parsed parameter into its field for the function.
void StoreParameter(FigureAnimStep& step, int function, int index, std::string_view value) {
  // The index starts at 0 and stays below the function's count in kFunctionShapes. A value that is
  // no number leaves its field as it was and raises no error.
  switch (function) {
    case kStepNone: {
      int v = step.snapToEnd;
      // Any number but 0 is stored as 1, so "2" gives 1.
      if (ReadScriptInt(value, v)) step.snapToEnd = v != 0 ? 1 : 0;
      break;
    }
    case kStepLoop:
      if (index == 0) {
        int v = step.snapToEnd;
        if (ReadScriptInt(value, v)) step.snapToEnd = v != 0 ? 1 : 0;
      } else {
        ReadScriptInt(value, step.extraCount);
      }
      break;
    case kStepTrnTC:
      if (index == 0)
        ReadScriptInt(value, step.extraCount);
      else
        ReadScriptFloat(value, step.fixedSquares);
      break;
    case kStepLoopTC:
      // The script gives the end before the start: LOOP_TC (0.5, 0.25, 2) sets loopEndOffset to
      // 0.5, loopStartOffset to 0.25 and squaresPerLoop to 2.
      ReadScriptFloat(value, index == 0   ? step.loopEndOffset
                             : index == 1 ? step.loopStartOffset
                                          : step.squaresPerLoop);
      break;
    case kStepWait:
      ReadScriptFloat(value, step.waitTime);
      break;
    case kStepFade:
      ReadScriptFloat(value, index == 0 ? step.fadeFrom : step.fadeTo);
      break;
    case kStepSetEnd:
      ReadScriptFloat(value, index == 0 ? step.endForward : step.endSideways);
      break;
    case kStepFadeLights:
      // The function's shape allows six values, so the index stays within 0 to 5.
      ReadScriptFloat(value, step.lightParams[static_cast<std::size_t>(index)]);
      break;
    default:
      break;
  }
}

class FigureScriptParser {
 public:
  explicit FigureScriptParser(FigureAnimScript& script) : script_(script) {}

  // An empty message: the line was accepted (or was a comment).
  std::string Line(std::string_view text, int line);
  int Statements() const { return statements_; }

 private:
  std::string Section(AnimScriptLine& s, std::string_view token, int line);
  std::string Declaration(AnimScriptLine& s, std::string_view token, int line);
  std::string AnimationBody(AnimScriptLine& s, std::string_view token, int line);
  std::string Step(AnimScriptLine& s, std::string_view token, int line);

  FigureAnimScript& script_;
  // Points into the script. Null before the first header and again after a section's closing
  // brace, when the next line must be a header.
  PieceAnimSection* section_ = nullptr;
  // Points into the vector of its type. It stays valid because Declaration, which grows that
  // vector, runs only while this is null.
  FigureAnimation* animation_ = nullptr;
  // 0 outside braces, 1 inside a section, 2 inside an animation. It lags behind the pointers:
  // after a header section_ is set, but the level stays 0 until the opening brace arrives.
  int level_ = 0;
  // Counts accepted lines; blank and comment lines add nothing.
  int statements_ = 0;
};

std::string FigureScriptParser::Line(std::string_view text, int line) {
  AnimScriptLine s(text);
  s.SkipBlanks();
  // A # begins a comment only as the first character after the blanks; further along it is
  // ordinary text.
  if (s.AtEnd() || s.Peek() == '#') return {};
  const std::string_view token = s.Token();
  // The token is empty when the line starts with a parenthesis or a comma, as in "(1)".
  if (token.empty()) return AnimScriptMessage("Syntax error (line %d)!", line);
  if (section_ == nullptr) return Section(s, token, line);
  if (animation_ == nullptr) return Declaration(s, token, line);
  return AnimationBody(s, token, line);
}

std::string FigureScriptParser::Section(AnimScriptLine& s, std::string_view token, int line) {
  const int index = IndexIn(kSectionHeaders, token);
  if (index < 0) return AnimScriptMessage("Missing piece type for current script (line %d)!", line);
  if (!s.AtEnd()) return AnimScriptMessage("Extra characters after %s (line %d)!", token, line);
  PieceAnimSection& section = script_.sections[static_cast<std::size_t>(index)];
  // Tested before anything changes, so a second [PAWN_B] leaves the first as it was. The flag
  // belongs to the script, not to the parser: parsing again into the same script fails here unless
  // the section was cleared.
  if (section.defined)
    return AnimScriptMessage("Piece type %s already defined (line %d)!", token, line);
  section.defined = true;
  section_ = &section;
  ++statements_;
  return {};
}

std::string FigureScriptParser::Declaration(AnimScriptLine& s, std::string_view token, int line) {
  if (token == "{") {
    if (!s.AtEnd()) return AnimScriptMessage("Extra characters after %s (line %d)!", token, line);
    // Level 1 means the section is open already, so this brace stands where an animation type or
    // the closing brace is due.
    if (level_ != 0) return AnimScriptMessage("Missing } before %s (line %d)!", token, line);
    level_ = 1;
    ++statements_;
    return {};
  }
  if (level_ == 0) return AnimScriptMessage("Missing { before %s (line %d)!", token, line);
  if (token == "}") {
    if (!s.AtEnd()) return AnimScriptMessage("Extra characters after %s (line %d)!", token, line);
    // One animation of one type is enough to let the section close.
    bool any = false;
    for (const auto& list : section_->animations)
      any = any || !list.empty();
    if (!any)
      return AnimScriptMessage("Missing animation declaration before %s (line %d) !", token, line);
    level_ = 0;
    section_ = nullptr;
    ++statements_;
    return {};
  }
  const int type = IndexIn(kTypeKeywords, token);
  if (type < 0)
    return AnimScriptMessage("Missing animation declaration before %s (line %d) !", token, line);
  s.SkipBlanks();
  const std::string_view name = s.Token();
  if (name.empty())
    return AnimScriptMessage("Missing name for animation type %s (line %d)!", token, line);
  if (IsReserved(name)) return AnimScriptMessage("%s can not be a name (line %d)!", name, line);
  if (name.size() > static_cast<std::size_t>(kAnimNameMax))
    return AnimScriptMessage("Name %s is longer than 31 characters (line %d)!", name, line);
  std::vector<FigureAnimation>& list = section_->animations[static_cast<std::size_t>(type)];
  // Names must differ within a type only; the same name may stand under MOVE: and under ATTACK:.
  for (const FigureAnimation& a : list)
    if (a.name == name)
      return AnimScriptMessage("Animation type %s already defined (line %d)!", name, line);
  if (list.size() >= static_cast<std::size_t>(kFigureAnimsPerType))
    return AnimScriptMessage("Too many animations of type %s (line %d)!", token, line);
  FigureAnimation& animation = list.emplace_back();
  animation.name = std::string(name);
  animation.situation = SituationOfName(name);
  // From here on lines go to AnimationBody, which first waits for the opening brace.
  animation_ = &animation;

  s.SkipBlanks();
  if (!s.AtEnd()) {
    if (s.Peek() != '(')
      return AnimScriptMessage("Extra characters after %s (line %d)!", name, line);
    s.Advance();
    // The second value is optional: (0.5) sets the probability alone, (0.5, 0.8) the volume too.
    // The loop ends after the second value, so a further comma fails the test for the closing
    // parenthesis.
    for (int i = 0; i < 2; ++i) {
      s.SkipBlanks();
      if (s.AtEnd())
        return AnimScriptMessage("Missing parameters for animation %s (line %d)!", name, line);
      const std::string_view value = s.Token();
      if (value.empty() || IsReserved(value))
        return AnimScriptMessage("%s can not be a parameter (line %d)!", value, line);
      ReadScriptFloat(value, i == 0 ? animation.probability : animation.volume);
      s.SkipBlanks();
      if (i == 0 && s.Peek() == ',') {
        s.Advance();
        continue;
      }
      break;
    }
    if (s.Peek() != ')') return AnimScriptMessage("Missing ) (line %d)!", line);
    s.Advance();
    if (!s.AtEnd()) return AnimScriptMessage("Extra characters after %s (line %d)!", ")", line);
  }
  ++statements_;
  return {};
}

std::string FigureScriptParser::AnimationBody(AnimScriptLine& s, std::string_view token, int line) {
  if (token == "{") {
    if (!s.AtEnd()) return AnimScriptMessage("Extra characters after %s (line %d)!", token, line);
    // Level 2 means the body is open already; bodies do not nest.
    if (level_ != 1)
      return AnimScriptMessage("Missing animation declaration before %s (line %d) !", token, line);
    level_ = 2;
    ++statements_;
    return {};
  }
  if (level_ == 1) return AnimScriptMessage("Missing { before %s (line %d)!", token, line);
  if (token == "}") {
    if (!s.AtEnd()) return AnimScriptMessage("Extra characters after %s (line %d)!", token, line);
    if (animation_->steps.empty())
      return AnimScriptMessage("Missing step members in animation %s (line %d)!", animation_->name,
                               line);
    // The section stays open, so the next line may declare another animation or close the section.
    level_ = 1;
    animation_ = nullptr;
    ++statements_;
    return {};
  }
  return Step(s, token, line);
}

// Reads "name (speed), FUNCTION (values), response". From "walk (1.5), LOOP (0, 3)" the step gets
// speed 1.5, snapToEnd 0 and extraCount 3. Whether the names fit the function is checked last,
// because the function and the response come after the name.
std::string FigureScriptParser::Step(AnimScriptLine& s, std::string_view name, int line) {
  FigureAnimation& animation = *animation_;
  if (name != "NONE" && IsReserved(name))
    return AnimScriptMessage("%s can not be a name (line %d)!", name, line);
  if (name.size() > static_cast<std::size_t>(kAnimNameMax))
    return AnimScriptMessage("Name %s is longer than 31 characters (line %d)!", name, line);
  if (animation.steps.size() >= static_cast<std::size_t>(kFigureAnimSteps))
    return AnimScriptMessage("Too many steps in animation %s (line %d)!", animation.name, line);
  FigureAnimStep& step = animation.steps.emplace_back();
  // NONE is stored as an empty name, which is what the checks at the end look for.
  if (name != "NONE") step.name = std::string(name);

  // The speed, then a comma that leads to the function.
  s.SkipBlanks();
  bool comma = false;
  if (s.Peek() == '(') {
    s.Advance();
    s.SkipBlanks();
    if (s.AtEnd())
      return AnimScriptMessage("Missing parameters for animation %s (line %d)!", name, line);
    const std::string_view value = s.Token();
    if (value.empty() || IsReserved(value))
      return AnimScriptMessage("%s can not be a parameter (line %d)!", value, line);
    ReadScriptFloat(value, step.speed);
    s.SkipBlanks();
    if (s.Peek() != ')') return AnimScriptMessage("Missing ) (line %d)!", line);
    s.Advance();
    comma = s.Peek() == ',';
  } else {
    comma = s.Peek() == ',';
  }

  if (comma) {
    s.Advance();
    s.SkipBlanks();
    if (s.AtEnd())
      return AnimScriptMessage("Missing step members in animation %s (line %d)!", animation.name,
                               line);
    const std::string_view keyword = s.Token();
    const int function = IndexIn(kFunctionKeywords, keyword);
    if (function < 0)
      return AnimScriptMessage("Unknown function code %s (line %d)!", keyword, line);
    // Set only when a comma led here. Otherwise the step keeps the function it was created with
    // and is checked against that one's row.
    step.function = function;
    const FunctionShape shape = kFunctionShapes[static_cast<std::size_t>(function)];
    s.SkipBlanks();
    bool responseComma = false;
    if (s.Peek() == '(') {
      if (shape.parameters == 0)
        return AnimScriptMessage(
            "Function code %s doesn't need a biped and/or variation specifier (line %d)!", keyword,
            line);
      s.Advance();
      // The list may end after any value: LOOP (1) sets snapToEnd alone. A comma is followed only
      // while the shape has room, so LOOP (1, 2, 3) stops at the second comma with the error for a
      // missing parenthesis.
      for (int i = 0;; ++i) {
        s.SkipBlanks();
        if (s.AtEnd())
          return AnimScriptMessage("Missing parameters for function code %s (line %d)!", keyword,
                                   line);
        const std::string_view value = s.Token();
        if (value.empty() || IsReserved(value))
          return AnimScriptMessage("%s can not be a parameter (line %d)!", value, line);
        StoreParameter(step, function, i, value);
        s.SkipBlanks();
        if (s.Peek() == ')') break;
        if (s.Peek() == ',' && i + 1 < shape.parameters) {
          s.Advance();
          continue;
        }
        if (s.AtEnd() && i > 0)
          return AnimScriptMessage("Missing parameters for animation %s (line %d)!", animation.name,
                                   line);
        return AnimScriptMessage("Missing ) (line %d)!", line);
      }
      s.Advance();
      responseComma = s.Peek() == ',';
    } else {
      responseComma = s.Peek() == ',';
    }

    if (responseComma) {
      s.Advance();
      s.SkipBlanks();
      const std::string_view response = s.Token();
      // The comma promises a response: with nothing after it the token is empty and the line is
      // refused.
      if (response.empty() || (response != "NONE" && IsReserved(response)))
        return AnimScriptMessage("%s can not be a name (line %d)!", response, line);
      if (response.size() > static_cast<std::size_t>(kAnimNameMax))
        return AnimScriptMessage("Name %s is longer than 31 characters (line %d)!", response, line);
      if (!s.AtEnd())
        return AnimScriptMessage("Extra characters after %s (line %d)!", response, line);
      if (response != "NONE") step.response = std::string(response);
    }
  }

  const char* keyword = kFunctionKeywords[static_cast<std::size_t>(step.function)];
  const bool hasName = !step.name.empty();
  const bool hasResponse = !step.response.empty();
  // For example, "NONE, PLAY, wave" passes, since PLAY takes a response and no animation of its
  // own, while "walk, PLAY, wave" is refused.
  switch (kFunctionShapes[static_cast<std::size_t>(step.function)].names) {
    case kNameRequired:
      if (!hasName)
        return AnimScriptMessage("Function code %s needs an animation name (line %d)!", keyword,
                                 line);
      break;
    case kNameAndNoResponse:
      if (!hasName || hasResponse)
        return AnimScriptMessage(
            "Function code %s needs an animation name and NONE as response name (line %d)!",
            keyword, line);
      break;
    case kResponseOnly:
      if (hasName || !hasResponse)
        return AnimScriptMessage(
            "Function code %s needs NONE as animation name and a response name (line %d)!", keyword,
            line);
      break;
    case kNeither:
      if (hasName || hasResponse)
        return AnimScriptMessage(
            "Function code %s matches only with NONE as animation and response name (line %d)!",
            keyword, line);
      break;
  }
  ++statements_;
  return {};
}

}  // namespace

void PieceAnimSection::Clear() {
  defined = false;
  for (auto& list : animations)
    list.clear();
  for (auto& row : candidateCount)
    row.fill(0);
  // -1 stands for no choice yet; 0 would already name the first animation of a list.
  for (auto& row : lastChosen)
    row.fill(-1);
}

// Only the start of the name counts, so variants share a situation: mLeft and mLeft2 both give 1.
// A name that fits no prefix gives kSitNone.
int SituationOfName(std::string_view name) {
  int situation = kSitNone;
  for (std::size_t i = 0; i < kSituationPrefixes.size(); ++i)
    if (name.substr(0, std::string_view(kSituationPrefixes[i]).size()) == kSituationPrefixes[i])
      situation = static_cast<int>(i);
  return situation;
}

// The keyword comes with its colon, "IDLE:" for type 0. A number outside the table gives an empty
// string, so callers need no range check.
const char* FigureAnimTypeKeyword(int type) {
  return type >= 0 && type < kFigureAnimTypes ? kTypeKeywords[static_cast<std::size_t>(type)] : "";
}

const char* StepFunctionKeyword(int function) {
  return function >= 0 && function < kStepFunctions
             ? kFunctionKeywords[static_cast<std::size_t>(function)]
             : "";
}

void AnimScriptLine::SkipBlanks() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
    ++pos_;
}

// A blank, parenthesis or comma ends the token and is left for the caller to examine; standing on
// one, the result is empty and the position does not move. Braces do not end a token, so "}x" is
// one word. The result is a view into the line, valid only as long as its text.
std::string_view AnimScriptLine::Token() {
  const std::size_t start = pos_;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == ' ' || c == '\t' || c == '(' || c == ')' || c == ',') break;
    ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

bool AnimScriptLine::OnlyBlanksLeft() const {
  for (std::size_t i = pos_; i < text_.size(); ++i)
    if (text_[i] != ' ' && text_[i] != '\t') return false;
  return true;
}

// A last line without a newline is still returned, and a newline at the very end adds no empty
// line: "a\r\nb\n" gives "a", then "b", then false.
bool AnimScriptLines::Next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', pos_);
  const std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
  if (end == std::string_view::npos) end = text_.size();
  std::string_view whole = text_.substr(pos_, end - pos_);
  // Removed before the cut to 255 characters, so both kinds of line ending give the same lines.
  if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
  line = whole.substr(0, 255);
  // Moves past the whole line, so characters beyond the cut are dropped and do not return as a
  // line of their own. Blank lines count too, which keeps the number true to the file.
  pos_ = next;
  ++number_;
  return true;
}

// The format must hold one %s and then one %d, in that order, to match the arguments.
std::string AnimScriptMessage(const char* format, std::string_view text, int line) {
  char buffer[256];
  // A view need not end in a zero character, which %s relies on, hence the copy.
  const std::string copy(text.substr(0, 255));
  std::snprintf(buffer, sizeof buffer, format, copy.c_str(), line);
  return buffer;
}

std::string AnimScriptMessage(const char* format, int line) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, line);
  return buffer;
}

bool ReadScriptFloat(std::string_view text, float& value) {
  // from_chars accepts a minus sign but no plus, so one plus is taken off first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  float v = 0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // The words inf and nan parse as floats and are turned away here. Text after the number is not
  // looked at: "1.5x" gives 1.5.
  if (result.ec != std::errc() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool ReadScriptInt(std::string_view text, int& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int v = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
  // Reading stops at the first character that is no digit, so "3.7" gives 3. A number too large
  // for an int fails and leaves value alone.
  if (result.ec != std::errc()) return false;
  value = v;
  return true;
}

// True means the file was opened, not that it was read whole: readError reports a failure on the
// way, and text then holds what came before it.
bool ReadScriptFile(const std::string& path, std::string& text, bool& readError) {
  readError = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  readError = in.bad();
  return true;
}

AnimScriptResult ParseFigureAnimScript(FigureAnimScript& script, std::string_view text) {
  FigureScriptParser parser(script);
  return RunAnimScriptParser(parser, text);
}

AnimScriptResult ReadFigureAnimScript(FigureAnimScript& script, const std::string& path) {
  std::string text;
  bool readError = false;
  if (!ReadScriptFile(path, text, readError)) {
    AnimScriptResult result;
    result.message = "File could not be opened!";
    return result;
  }
  AnimScriptResult result = ParseFigureAnimScript(script, text);
  // A syntax error in the part that was read stands. The read error replaces only a success or the
  // empty-file result, since a text cut short can look like either.
  if (readError && (result.ok || result.message == "Empty file!")) {
    const int line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    result.ok = false;
    result.message = AnimScriptMessage("Error reading file (line %d)!", line);
    result.line = line;
  }
  return result;
}

}  // namespace qv
