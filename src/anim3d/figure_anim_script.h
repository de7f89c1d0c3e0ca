// The figure animation script of an animated board set: for each of the
// twelve piece figures (six kinds, black before white) the animations it can
// play, by type (idle, move, attack, ...), and for each animation its steps. A
// step names a keyframe animation stored with the figure and says how the
// figure moves, turns, waits or fades while it plays (the step engine in
// figure_anim_steps.h gives the functions their meaning).
//
// The board-set loader reads "DAT/SCP/<script>" into a fresh FigureAnimScript;
// the figure controllers only read it, except for the choice bookkeeping the
// chooser keeps per type and situation. A script that fails to read makes the
// set's load fail; the loader shows the answer's message in a box titled
// kFigureScriptErrorTitle. Standard library only; GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr const char* kFigureScriptErrorTitle = "Animation Script Error";

inline constexpr int kFigureIndexCount =
    12;                                     // pawn, rook, knight, bishop, queen, king; black first
inline constexpr int kFigureAnimTypes = 9;  // FigureAnimType
inline constexpr int kAnimSituations = 28;  // 0..26 and 27 "none"
inline constexpr int kFigureAnimsPerType = 20;  // per type in one section
inline constexpr int kFigureAnimSteps = 20;     // per animation
inline constexpr int kAnimNameMax = 31;         // characters of any name in a script
inline constexpr int kSoundVariantsMax = 10;    // sndvar0..sndvar9

enum FigureAnimType {
  kAnimIdle = 0,
  kAnimMove = 1,
  kAnimAttack = 2,
  kAnimDeath = 3,
  kAnimSelect = 4,
  kAnimEnd = 5,
  kAnimSpeech = 6,
  kAnimHappy = 7,
  kAnimSad = 8,
};

enum AnimSituation {
  kSitRight = 0,
  kSitLeft = 1,
  kSitStart = 2,
  kSitOneSquare = 3,
  kSitOdd = 4,
  kSitEven = 5,
  kSitKingCastle = 6,
  kSitQueenCastle = 7,
  kSitCastle = 8,
  kSitAttackRight = 9,
  kSitAttackLeft = 10,
  kSitAttackOneSquare = 11,
  kSitAttackTwoSquares = 12,
  kSitAttackOdd = 13,
  kSitAttackEven = 14,
  kSitEnPassant = 15,
  kSitTaunt = 16,
  kSitWin = 17,
  kSitLose = 18,
  kSitDraw = 19,
  kSitPromotion = 20,  // 21..24: queen, rook, bishop, knight
  kSitSpeechLose = 25,
  kSitSpeechDraw = 26,
  kSitNone = 27,
};

enum StepFunction {
  kStepNone = 0,
  kStepRot1F = 1,
  kStepRotH1F = 2,
  kStepRotV1F = 3,
  kStepRotK = 4,
  kStepLoop = 5,
  kStepTrnTC = 6,
  kStepRotTC = 7,
  kStepDth = 8,
  kStepLoopTC = 9,
  kStepPlay = 10,
  kStepWait = 11,
  kStepFade = 12,
  kStepSetEnd = 13,
  kStepResetEnd = 14,
  kStepFadeLights = 15,
  kStepFaceZ1F = 16,
};
inline constexpr int kStepFunctions = 17;

struct FigureAnimStep {
  std::string name;  // the keyframe animation; empty for "NONE"
  float speed = 1;
  int function = kStepNone;
  std::uint8_t snapToEnd = 0;
  int extraCount = 0;
  float loopStartOffset = 0;
  float loopEndOffset = 0;
  float squaresPerLoop = 1;
  float fixedSquares = 0;
  float waitTime = 0;
  float fadeFrom = 1;
  float fadeTo = 0;
  float endSideways = 0;
  float endForward = 0;
  std::array<float, 6> lightParams{};
  std::string response;  // the partner's answer; empty for "NONE"
  // Sound variants of the step's animation, looked up on its first play.
  int variantCount = -1;
  std::array<int, kSoundVariantsMax> variants{};
  int lastVariant = -1;
  int remainingVariants = 0;
  std::array<int, kSoundVariantsMax> variantPool{};
};

struct FigureAnimation {
  std::string name;
  int situation = kSitNone;
  float probability = 1;
  float volume = 1;                   // of every sound its steps play
  std::vector<FigureAnimStep> steps;  // at most kFigureAnimSteps
};

struct PieceAnimSection {
  bool defined = false;
  // Per type, in declaration order; at most kFigureAnimsPerType each.
  std::array<std::vector<FigureAnimation>, kFigureAnimTypes> animations{};
  // The chooser's cycle per type and situation: candidates left (0 refills),
  // the one taken last (-1 none) and the ones not yet taken.
  std::array<std::array<int, kAnimSituations>, kFigureAnimTypes> candidateCount{};
  std::array<std::array<int, kAnimSituations>, kFigureAnimTypes> lastChosen{};
  std::array<std::array<std::array<int, kFigureAnimsPerType>, kAnimSituations>, kFigureAnimTypes>
      candidateList{};
  PieceAnimSection() { Clear(); }
  void Clear();
};

struct FigureAnimScript {
  std::array<PieceAnimSection, kFigureIndexCount> sections{};
};

// The situation an animation name gives: the last prefix of the table that
// starts the name, kSitNone for none.
int SituationOfName(std::string_view name);
// The keyword of a type ("IDLE:") and of a step function ("TRN_TC").
const char* FigureAnimTypeKeyword(int type);
const char* StepFunctionKeyword(int function);

// How a script read ended: ok, or the message (at most 255 characters, with
// the line it names) for the error box.
struct AnimScriptResult {
  bool ok = false;
  std::string message;
  int line = 0;  // 0 for messages about the whole file
};

// Parses a script's text into an empty store. After an error the store holds
// what came before the bad line; the caller drops it.
AnimScriptResult ParseFigureAnimScript(FigureAnimScript& script, std::string_view text);
// The same from a file; a file that cannot be opened gives "File could not be
// opened!".
AnimScriptResult ReadFigureAnimScript(FigureAnimScript& script, const std::string& path);

// One script line as both script readers scan it: blanks and tabs skip,
// tokens run to a blank, tab, "(", ")", "," or the line's end.
class AnimScriptLine {
 public:
  explicit AnimScriptLine(std::string_view line) : text_(line) {}
  void SkipBlanks();
  std::string_view Token();
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  void Advance() { ++pos_; }
  // Only blanks and tabs are left.
  bool OnlyBlanksLeft() const;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Splits script text into lines of at most 255 characters (the rest of a
// longer line is dropped) without their line ends; false at the end.
class AnimScriptLines {
 public:
  explicit AnimScriptLines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line);
  int Number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

// Feeds every line of the text to a script parser (`Line(text, number)`
// answering an error message or "", `Statements()` the statements read):
// the first error with its line, "Empty file!" when nothing was read.
template <typename Parser>
AnimScriptResult RunAnimScriptParser(Parser& parser, std::string_view text) {
  AnimScriptResult result;
  AnimScriptLines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    std::string message = parser.Line(line, lines.Number());
    if (!message.empty()) {
      result.message = std::move(message);
      result.line = lines.Number();
      return result;
    }
  }
  if (parser.Statements() == 0) {
    result.message = "Empty file!";
    return result;
  }
  result.ok = true;
  return result;
}

// printf-style formatting cut to the 255 characters a script message holds.
std::string AnimScriptMessage(const char* format, std::string_view text, int line);
std::string AnimScriptMessage(const char* format, int line);
// A number as the scripts read one: the decimal prefix of the text; false
// (value untouched) when there is none or it is not finite.
bool ReadScriptFloat(std::string_view text, float& value);
bool ReadScriptInt(std::string_view text, int& value);
// The whole file, or false when it cannot be read.
bool ReadScriptFile(const std::string& path, std::string& text, bool& readError);

}  // namespace qv
