// Move texts in the six notation styles and six languages, move sequences,
// diagram-font board text and the small text helpers the game readers, the
// annotator and the opening book share.
//
// Every text operation reads the notation language in force on the calling
// thread (chess/language.h); scratch state is per thread, so worker threads
// may write move texts while the main thread does.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "chess/board.h"

namespace qv {

enum NotationStyle : int {
  kStyleAlgebraic = 0,
  kStyleDescriptive = 1,
  kStyleFigurine = 2,
  kStyleCoordinate = 3,
  kStyleLongAlgebraic = 4,
  kStyleNumeric = 5,
  kStyleCount = 6
};

// The eight option bytes that shape a move text.
struct StyleOptions {
  std::uint8_t hyphen = 0;          // 1: "-" between the squares of a non-capture
  std::uint8_t captureMark = 0;     // 1: "x" for a capture
  std::uint8_t enPassantMark = 0;   // 1 "ep", 2 "e.p.", 3 "EP", 4 "E.P.", 0 none
  std::uint8_t promotionMark = 0;   // 0 no letter, 1 the letter, 2 "=" and the letter
  std::uint8_t castlingMark = 0;    // 0 written as the king's move, 1 "O-O", 2 "0-0"
  std::uint8_t checkMark = 0;       // 1 "+", 2 "ch", 0 none
  std::uint8_t mateMark = 0;        // 1 "++", 2 "#", 3 " mate", 4 the check mark, 0 none
  std::uint8_t upperPromotion = 0;  // 1: promotion letter upper case

  bool operator==(const StyleOptions&) const = default;
};

// mateMark 4: a mating move carries the check mark. Only the move-text reader
// asks for it, so that a typed "Qh5+" also finds the mating Qh5.
constexpr std::uint8_t kMateAsCheck = 4;

// The fixed options of a style; all zero outside 0..5.
StyleOptions StyleOptionsOf(int style);

// Figurine-font codes in kind order K Q R B N P.
inline constexpr unsigned char kFigurineCodes[6] = {0x8B, 0x89, 0x88, 0x86, 0x87, 0x85};

// A text that may hold figurine codes, made well-formed UTF-8 for showing,
// printing or copying: each figurine code becomes the Unicode chess figure
// of its kind (White's, U+2654 to U+2659), which any font with the figures
// draws and any other program reads; the rest as ShowableUtf8 makes it.
std::string FigurineTextUtf8(std::string_view text);

// The moves of a generated list as a span.
inline std::span<const MoveRecord> MovesOf(const MoveList& list) {
  return {list.moves, list.count};
}

// --- move texts (board = the position before the move; side = mover 16/32) ---

// The text of one move in a style with the style's own options. Styles 0-2
// disambiguate against the side's legal moves and take check and mate from
// them; "XX" when the move is not legal. Styles 3-5 use the move's own flags.
std::string MoveToText(const Board88& board, const MoveRecord& move, int side, int style);
// The same, also giving the detail level used (0 for "XX", 1 for styles 3-5).
std::string MoveToTextEx(const Board88& board, const MoveRecord& move, int side, int style,
                         int& level);
// The text of moves[index] of a list the caller generated.
std::string MoveTextInList(const Board88& board, std::span<const MoveRecord> moves, int index,
                           int style, const StyleOptions& options);
// Worker of the two above: styles 0-2 raise the detail level until the text
// is unique among the list's moves not flagged illegal.
std::string MoveTextDisambiguated(const Board88& board, std::span<const MoveRecord> moves,
                                  int index, int style, const StyleOptions& options, int& level);
// The text at one given level without looking at other moves: empty when the
// level has nothing to add, when style > 5, or when style > 2 and level > 1.
std::string MoveTextNoCheck(const Board88& board, std::span<const MoveRecord> moves, int index,
                            int style, const StyleOptions& options, int level);

// A sequence of moves played from board by side: blank-separated, from
// firstIndex on, numbered "12." before White moves and "12..." before a first
// printed Black move, the number being (plyOffset + (startSide is Black) + i) / 2 + 1.
// With validate the moves' flags are completed first. A move that is not
// legal where it stands is written "XX" and ends the sequence.
std::string MoveSequenceText(const Board88& board, std::span<const MoveRecord> moves,
                             int firstIndex, int plyOffset, int side, int startSide, int style,
                             bool numbered, bool validate);

// Stores a text in a move's 19-character cache, cut to fit.
void SetMoveText(MoveRecord& move, std::string_view text);

// --- languages ---

// Language index by name, case-insensitive; 0 (English) when unknown.
int LanguageIndexByName(std::string_view name);
// Translates the piece letter at the start of a move text and the one after
// its first "=", searching the from-language's letters in kind order.
void TranslateMoveLetters(std::string& text, int fromLanguage, int toLanguage);
void TranslateFromEnglish(std::string& text, int language);

// --- squares ---

// "a1".."h8".
std::string SquareName(int square);
// Descriptive square name seen from the mover: mode 1 "B3", mode 2 "KB3";
// squares on the d- and e-files are always "Q4"/"K4".
std::string DescriptiveSquare(int square, int moverColour, int mode);
// Descriptive name of a piece on a square, types 1..8 from "N" to "QNN/1"
// (wing, home-piece file, piece letter, rank from the mover's side).
std::string PieceDescriptor(int kind, int moverColour, int square, int type);

// --- diagram text ---

// Eight lines of diagram-font codes (rank 8 first), each ended by CR LF.
std::string BoardDiagramText(const Board88& board);
// Converts a diagram written with the old font's pawn codes; texts that do
// not hold exactly 64 old-font codes stay as they are.
void ConvertOldDiagramText(std::string& text);
// The text with every line of eight diagram-font codes turned into UTF-8
// chess figurines (empty squares as white and black squares), for windows
// that show a comment in an ordinary font. Other lines stay as they are.
std::string DiagramRowsAsFigurines(std::string_view text);

// --- brace commands and small helpers ---

// Upper-cases the first character outside brace commands.
void CapitalizeOutsideBraces(std::string& text);
// Removes every "{...}" command.
void StripBraceCommands(std::string& text);
void AppendChar(std::string& text, char c);
// The characters begin..end inclusive, at most max of them, clipped to the text.
std::string CopyTextRange(std::string_view text, std::size_t begin, std::size_t end,
                          std::size_t max);

// The start-up texts of the importers and the book lookup.
void SetImportDefaults();
const std::string& TranspositionComment();
const std::string& ImportVersusWord();
const std::string& ImportRoundWord();
const std::string& ImportDefaultEvent();

// --- idle hook of long text jobs ---

// Set by the annotator and the opening-book reader while they work on this
// thread; a non-zero answer asks the job to stop.
using IdleCallback = std::uint16_t (*)(void* userData);
void SetIdleCallback(IdleCallback callback, void* userData = nullptr);
// Calls this thread's idle callback; 0 when none is set.
std::uint16_t AnnotatorYield();

class ScopedIdleCallback {
 public:
  ScopedIdleCallback(IdleCallback callback, void* userData = nullptr);
  ~ScopedIdleCallback();
  ScopedIdleCallback(const ScopedIdleCallback&) = delete;
  ScopedIdleCallback& operator=(const ScopedIdleCallback&) = delete;

 private:
  IdleCallback previous_;
  void* previousData_;
};

}  // namespace qv
