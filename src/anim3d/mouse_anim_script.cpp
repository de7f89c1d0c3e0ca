/*
 * Turns the text of a hand script into the tables of a MouseAnimScript. MouseScriptParser::Line
 * takes one line and keeps its place between calls in type_ and inside_: a type keyword, then {,
 * then one animation per line, then }. An empty string means the line was accepted; anything else
 * is the finished error message. Entries go into the store as they are read, so a script that
 * fails part way leaves the earlier ones behind.
 */
#include "anim3d/mouse_anim_script.h"

#include <algorithm>

namespace qv {

namespace {

// Indexed by MouseAnimType, so the order must match that enum: PICK is entry 7, kHandPick.
constexpr std::array<const char*, kMouseAnimTypes> kHandTypeKeywords = {
    "IDLE",   "TAUNT", "CLICK",     "SELECT",      "MOVE_OK",   "MOVE_FAIL",
    "ATTACK", "PICK",  "WORK_MOVE", "WORK_ROTATE", "WORK_ZOOM", "WAIT"};

int HandType(std::string_view token) {
  for (std::size_t i = 0; i < kHandTypeKeywords.size(); ++i)
    if (token == kHandTypeKeywords[i]) return static_cast<int>(i);
  return -1;
}

class MouseScriptParser {
 public:
  explicit MouseScriptParser(MouseAnimScript& script) : script_(script) {}
  std::string Line(std::string_view text, int line);
  int Statements() const { return statements_; }

 private:
  std::string Animation(AnimScriptLine& s, std::string_view name, int line);

  MouseAnimScript& script_;
  // -1 until a type keyword has been read, and again after the closing brace.
  int type_ = -1;
  bool inside_ = false;
  int statements_ = 0;
};

std::string MouseScriptParser::Line(std::string_view text, int line) {
  AnimScriptLine s(text);
  s.SkipBlanks();
  if (s.AtEnd() || s.Peek() == '#') return {};
  const std::string_view token = s.Token();
  if (token.empty()) return AnimScriptMessage("Syntax error (line %d)!", line);
  if (type_ < 0) {
    const int type = HandType(token);
    if (type < 0)
      return AnimScriptMessage("Missing animation type declaration before %s (line %d) !", token,
                               line);
    if (!s.OnlyBlanksLeft())
      return AnimScriptMessage("Extra characters after %s (line %d)!", token, line);
    // The block has to open on a later line, since anything but blanks after the keyword was
    // refused above.
    type_ = type;
    ++statements_;
    return {};
  }
  if (token == "{") {
    if (!s.AtEnd()) return AnimScriptMessage("Extra characters after %s (line %d)!", token, line);
    if (inside_)
      return AnimScriptMessage("Missing animation type declaration before %s (line %d) !", token,
                               line);
    inside_ = true;
    ++statements_;
    return {};
  }
  if (!inside_) return AnimScriptMessage("Missing { before %s (line %d)!", token, line);
  if (token == "}") {
    if (!s.AtEnd()) return AnimScriptMessage("Extra characters after %s (line %d)!", token, line);
    inside_ = false;
    // The next statement must name a type again. Naming an earlier type appends to its list,
    // because count is not reset.
    type_ = -1;
    ++statements_;
    return {};
  }
  return Animation(s, token, line);
}

std::string MouseScriptParser::Animation(AnimScriptLine& s, std::string_view name, int line) {
  const auto t = static_cast<std::size_t>(type_);
  int& count = script_.count[t];
  // The search covers the current type alone, so the same name may also stand under another type.
  for (int i = 0; i < count; ++i)
    if (script_.animations[t][static_cast<std::size_t>(i)].name == name)
      return AnimScriptMessage("Animation %s already defined (line %d)!", name, line);
  // This also catches a forgotten }: CLICK inside an open IDLE block is reported instead of being
  // stored as an animation.
  if (HandType(name) >= 0) return AnimScriptMessage("%s can not be a name (line %d)!", name, line);
  if (name.size() > static_cast<std::size_t>(kAnimNameMax))
    return AnimScriptMessage("Name %s is longer than 31 characters (line %d)!", name, line);
  if (count >= kMouseAnimsPerType)
    return AnimScriptMessage("Too many animations of type %s (line %d)!", kHandTypeKeywords[t],
                             line);
  MouseAnimation& animation = script_.animations[t][static_cast<std::size_t>(count)];
  animation = MouseAnimation{};
  animation.name = std::string(name);
  // Counted before the parameters are read, so an entry with a bad parameter stays in the store.
  ++count;

  s.SkipBlanks();
  if (s.Peek() == '(') {
    s.Advance();
    // Weight comes first, then speed. (0.5, 2) sets both, (0.5) leaves speed at 1, and a name
    // without parentheses keeps 1 for both.
    for (int i = 0; i < 2; ++i) {
      s.SkipBlanks();
      if (s.AtEnd())
        return AnimScriptMessage("Missing parameters for animation %s (line %d)!", name, line);
      const std::string_view value = s.Token();
      if (value.empty() || value == "{" || value == "}" || HandType(value) >= 0)
        return AnimScriptMessage("%s can not be a parameter (line %d)!", value, line);
      ReadScriptFloat(value, i == 0 ? animation.weight : animation.speed);
      s.SkipBlanks();
      if (i == 0 && s.Peek() == ',') {
        s.Advance();
        continue;
      }
      break;
    }
    if (s.Peek() != ')') return AnimScriptMessage("Missing ) (line %d)!", line);
  }
  ++statements_;
  return {};
}

}  // namespace

const char* MouseAnimTypeKeyword(int type) {
  return type >= 0 && type < kMouseAnimTypes ? kHandTypeKeywords[static_cast<std::size_t>(type)]
                                             : "";
}

AnimScriptResult ParseMouseAnimScript(MouseAnimScript& script, std::string_view text) {
  MouseScriptParser parser(script);
  return RunAnimScriptParser(parser, text);
}

AnimScriptResult ReadMouseAnimScript(MouseAnimScript& script, const std::string& path) {
  std::string text;
  bool readError = false;
  if (!ReadScriptFile(path, text, readError)) return {};
  AnimScriptResult result = ParseMouseAnimScript(script, text);
  if (readError && (result.ok || result.message == "Empty file!")) {
    const int line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    result.ok = false;
    result.message = AnimScriptMessage("Error reading file (line %d)!", line);
    result.line = line;
  }
  return result;
}

}  // namespace qv
