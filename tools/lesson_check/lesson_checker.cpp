/*
 * Checks tutorial files and annotated lesson games for mistakes that would spoil a lesson, and
 * adds each one to a list of findings instead of stopping. A tutorial is read page by page: the
 * script is parsed, its groups are checked by kind, and the board is carried along so that the
 * answers to move questions can be tried against the legal moves. Points gathered on the way are
 * compared with the total a table demands. Folder checks run the file checks over whole trees and
 * also report what is missing. Clip names and the table are read by separate functions, whose
 * results the caller passes in.
 */
#include "lesson_checker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "chess/board.h"
#include "chess/fen.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "gui/data/data_archive.h"
#include "lessons/script/lesson_script_parser.h"
#include "lessons/tutorials/tutorial_file.h"
#include "lessons/tutorials/tutorial_history.h"
#include "lessons/tutorials/tutorial_state.h"
#include "platform/native_path.h"

namespace qv::tools {

namespace {

namespace fs = std::filesystem;

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes above 127 can be.
std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Fields split at ";" outside braces.
std::vector<std::string> FieldsOutsideBraces(std::string_view text) {
  // Starts with one empty field, so the result is never empty and back() is valid. "a;{b;c};d"
  // gives "a", "{b;c}" and "d"; a ";" at the end adds an empty last field.
  std::vector<std::string> fields(1);
  int depth = 0;
  for (const char c : text) {
    if (c == '{') ++depth;
    // A closing brace without a partner leaves the depth at 0, so later separators still split.
    if (c == '}' && depth > 0) --depth;
    if (c == ';' && depth == 0) {
      fields.emplace_back();
      continue;
    }
    fields.back() += c;
  }
  return fields;
}

// The points after the last ":" of a reply field, 0 when none.
int PointsOf(const std::string& field) {
  const std::size_t colon = field.rfind(':');
  // A "}" after the last colon means that the colon belongs to a nested group and not to the
  // points. "Good:5" gives 5, "Good{x:y}" gives 0 and "Good{x:y}:5" gives 5.
  if (colon == std::string::npos || field.find('}', colon) != std::string::npos) return 0;
  return std::atoi(field.c_str() + colon + 1);
}

// Gives -1 for anything but a file letter, in either case, and a rank digit; callers test for a
// negative result. It hides the library's function of the same name inside this namespace, hence
// the qualified call at its end.
int SquareOf(std::string_view text) {
  if (text.size() != 2) return -1;
  const char file = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (file < 'a' || file > 'h' || text[1] < '1' || text[1] > '8') return -1;
  // Rows count down from rank 8, so "e2" becomes row 6, column 4.
  return qv::SquareOf('8' - text[1], file - 'a');
}

// Whether an answer as a move question writes it (e2e4, e7e8Q, e5d6ep,
// Se1g1Sh1f1) is a legal move of the side in the position.
bool AnswerIsLegal(const std::string& answer, Board88 board, int side, std::string& why) {
  std::string from, to;
  // The flags a matching move must carry, read from the way the answer is written; 0 stands for a
  // plain move.
  std::uint16_t need = 0, promotion = 0;
  if (answer.size() == 10 && (answer[0] == 'S' || answer[0] == 's') &&
      (answer[5] == 'S' || answer[5] == 's')) {
    // Castling is matched by the king's squares: Se1g1Sh1f1 gives e1 and g1.
    from = answer.substr(1, 2);
    to = answer.substr(3, 2);
    // Either flag will do, since the squares already tell the two sides apart.
    need = kMoveKingCastle | kMoveQueenCastle;
  } else if (answer.size() == 6 && Lower(answer.substr(4)) == "ep") {
    from = answer.substr(0, 2);
    to = answer.substr(2, 2);
    need = kMoveEnPassant;
  } else if (answer.size() == 5) {
    from = answer.substr(0, 2);
    to = answer.substr(2, 2);
    const std::size_t kind = std::string("QRBN").find(
        static_cast<char>(std::toupper(static_cast<unsigned char>(answer[4]))));
    if (kind == std::string::npos) {
      why = "\"" + answer + "\" names no promotion piece";
      return false;
    }
    need = kMovePromotion;
    // The kinds count from 1 in the order Q, R, B, N, so e7e8Q gives 1 and e7e8N gives 4. This
    // must agree with the values under kPromotionKindMask.
    promotion = static_cast<std::uint16_t>(kind + 1);
  } else if (answer.size() == 4) {
    from = answer.substr(0, 2);
    to = answer.substr(2, 2);
  } else {
    why = "\"" + answer + "\" is not a move answer";
    return false;
  }
  const int fromSquare = SquareOf(from), toSquare = SquareOf(to);
  if (fromSquare < 0 || toSquare < 0) {
    why = "\"" + answer + "\" is not a move answer";
    return false;
  }
  MoveList list;
  // The board came in by value, so the caller's position stays as it is whatever the generator
  // does with this one.
  GenerateLegalMoves(board, list, side);
  for (const MoveRecord& move : list) {
    if (move.from != fromSquare || move.to != toSquare) continue;
    const std::uint16_t special =
        move.flags & (kMoveKingCastle | kMoveQueenCastle | kMoveEnPassant | kMovePromotion);
    // Lets a move through when it shares a flag with the answer, or when neither has one. So
    // castling written as plain e1g1 is refused, and so is an en passant capture without "ep".
    if (special != (need & special ? special : need)) continue;
    // One pawn step to the last rank yields several moves with the same squares, told apart only
    // by the kind of piece.
    if ((need & kMovePromotion) && (move.flags & kPromotionKindMask) != promotion) continue;
    if (!(need & kMovePromotion) && (move.flags & kMovePromotion)) continue;
    return true;
  }
  why = "the answer " + answer + " is not a legal move for " +
        std::string(side == kWhite ? "White" : "Black") + " in " + WriteFen(board, side, 1, true);
  return false;
}

// Checks one tutorial file. An object is good for one Run(), because quizPoints_ only grows. The
// clip names and the findings belong to the caller and must outlive it; a null clips pointer turns
// off the check for missing clips.
class FileChecker {
 public:
  FileChecker(const std::string& path, const ClipNames* clips, std::vector<LessonFinding>& findings)
      : path_(path), clips_(clips), findings_(findings) {}

  void Run(const LessonRequirement& requirement) {
    TutorialState tutorial;
    TutorialFileError error = TutorialFileError::kNone;
    if (!ReadTutorialFile(path_, tutorial, &error)) {
      Report(0, error == TutorialFileError::kUnclosedPage ? "a page is never closed"
                                                          : "the file cannot be read");
      return;
    }
    // Points into the local tutorial, so the check methods may use it only while Run() is active.
    pages_ = &tutorial.pages;
    if (tutorial.PageCount() < requirement.minPages) {
      Report(0, "has " + std::to_string(tutorial.PageCount()) + " pages, needs " +
                    std::to_string(requirement.minPages));
    }
    // Every page must be done before the points are compared, since the page checks add them up. A
    // required total of 0 means that no score is checked.
    for (std::size_t i = 0; i < tutorial.pages.size(); ++i)
      CheckPage(static_cast<int>(i));
    if (requirement.quizPoints > 0 && quizPoints_ != requirement.quizPoints) {
      Report(0, "a perfect run scores " + std::to_string(quizPoints_) + " points, not " +
                    std::to_string(requirement.quizPoints));
    }
  }

 private:
  // Page 0 stands for the file as a whole. Pages are reported from 1 while the methods below take
  // an index from 0, hence their index + 1.
  void Report(int page, const std::string& what) { findings_.push_back({path_, page, what}); }

  void CheckPage(int index) {
    const TutorialPage& page = (*pages_)[static_cast<std::size_t>(index)];
    // The window shows the narration as it is: a brace left in it is a
    // group that lost its other half.
    if (page.narration.find_first_of("{}") != std::string::npos)
      Report(index + 1, "a stray brace in the narration");
    const ParsedLessonScript script = ParseLessonScript(page.commands);
    // Unbalanced braces do not end the check; the groups the parser did find are still looked at.
    if (!script.balanced) {
      Report(index + 1, "unbalanced braces at line " + std::to_string(script.errorLine) +
                            ", column " + std::to_string(script.errorColumn));
    }
    // The board as the page history leaves it, then as the page's own
    // groups change it before each question.
    Board88 board;
    // Each page builds its board afresh from the initial position and the history, so nothing
    // carries over from the check of the page before.
    SetInitialPosition(board);
    std::uint8_t side = kWhite;
    ApplyPageHistory(CollectPageHistory(*pages_, index, true), nullptr, board, side, {});
    for (const ScriptGroup& group : script.groups) {
      CheckGroup(index, group.text, group.command);
      // Groups are taken in script order, because a question must be tried on the position that
      // stands when it is asked. A question's answer is not played here, so the next question sees
      // the same board unless a group between them changes it.
      switch (group.command.op) {
        case ScriptOp::kPosition:
        case ScriptOp::kSideToMove:
        case ScriptOp::kPutPiece:
        case ScriptOp::kMove:
        case ScriptOp::kRemovePiece:
          // The group's text comes without its braces, which are put back so that it can be read
          // as script again.
          ApplyPageHistory("{" + group.text + "}", nullptr, board, side, {});
          break;
        case ScriptOp::kMoveQuestion:
          CheckMoveQuestion(index, group.text, board, side);
          break;
        default:
          break;
      }
    }
  }

  // One group and the groups nested in its text (a question's voice).
  void CheckGroup(int index, const std::string& text, const ScriptCommand& command) {
    // A rejected group gets its reason as the only finding; none of the checks by kind below is
    // applied to it.
    if (command.op == ScriptOp::kRejected) {
      Report(index + 1, "{" + text + "}: " + command.reason);
      return;
    }
    // The archive's names are stored in small letters, so the script's must be lowered before the
    // lookup.
    if (command.op == ScriptOp::kClip && clips_ != nullptr &&
        !clips_->names.count(Lower(command.text))) {
      Report(index + 1, "the clip " + command.text + " is not in the archive");
    }
    if (command.op == ScriptOp::kPosition) CheckPosition(index, text);
    if (command.op == ScriptOp::kJump) CheckJump(index, command.text);
    if (command.op == ScriptOp::kChoiceQuestion) {
      CountChoicePoints(text);
      CheckChoiceQuestion(index, text);
    }
    if (command.op == ScriptOp::kSquareQuestion) CheckSquareQuestion(index, command.text);
    if (command.op == ScriptOp::kKnightExercise) CheckKnightExercise(index, command.text);
    // Nested groups get the same checks by kind, but they neither change the board nor have move
    // answers tried, because only CheckPage() does that, for the outer groups.
    if (!command.text.empty() && command.text.find('{') != std::string::npos) {
      const ParsedLessonScript nested = ParseLessonScript(command.text);
      for (const ScriptGroup& group : nested.groups)
        CheckGroup(index, group.text, group.command);
    }
  }

  void CheckPosition(int index, const std::string& text) {
    Board88 board;
    int side = kWhite, moveNumber = 1;
    const std::string fen = text.substr(text.find(':') + 1);
    const int code = ParseFen(fen, board, side, moveNumber);
    // The check test needs a board that was read successfully, so it comes second. A king that
    // could be taken at once cannot arise in a legal game.
    if (code != kFenOk) {
      Report(index + 1, "not a chess position: " + fen);
    } else if (IsInCheck(board, OtherSide(side))) {
      Report(index + 1, "the side not to move is in check: " + fen);
    }
  }

  void CheckJump(int index, const std::string& text) {
    // With no colon, find() gives npos and adding 1 wraps to 0, so the whole text is the target:
    // "J:5" and "5" both give "5".
    std::string target = text.substr(text.find(':') + 1);
    if (target.empty() || text.size() == 1) return;  // "J": the next page
    if (target[0] == '@') {
      const std::string label = Lower(target.substr(1));
      for (const TutorialPage& page : *pages_) {
        if (Lower(page.label) == label) return;
      }
      Report(index + 1, "no page is labelled " + target.substr(1));
      return;
    }
    // A target that is no number becomes 0 here and is reported like a page out of range.
    const int number = std::atoi(target.c_str());
    if (number < 1 || number > static_cast<int>(pages_->size()))
      Report(index + 1, "no page " + target + " to jump to");
  }

  void CheckMoveQuestion(int index, const std::string& text, const Board88& board, int side) {
    if (text.size() >= 4 && Lower(text.substr(0, 4)) == "vset") return;
    const std::string answer = MoveQuestionAnswer(text);
    std::string why;
    if (!AnswerIsLegal(answer, board, side, why)) Report(index + 1, why);
    // A B as the second letter marks the form that carries points, at the end of its third field.
    // They count even when the answer was reported.
    if (text.size() >= 3 && (text[1] == 'B' || text[1] == 'b')) {
      const std::vector<std::string> fields = FieldsOutsideBraces(text);
      if (fields.size() > 2) quizPoints_ += PointsOf(fields[2]);
    }
  }

  // "Q:" question, up to four choices with replies, and the number of the
  // right one, which must name one of them.
  void CheckChoiceQuestion(int index, const std::string& text) {
    if (text.size() < 2 || text[1] != ':') return;  // QB and QM have no right number
    const std::vector<std::string> fields = FieldsOutsideBraces(text);
    // One question, two fields for each choice and the number at the end: three choices make 8
    // fields, and 8 / 2 - 1 = 3. An odd count is therefore an error.
    const int choices = static_cast<int>(fields.size()) / 2 - 1;
    const int right = fields.size() < 4 ? 0 : std::atoi(fields.back().c_str());
    if (fields.size() % 2 != 0 || choices < 1 || choices > 4 || right < 1 || right > choices)
      Report(index + 1, "{" + text + "}: the right choice is not one of its choices");
  }

  // "I:" question, then the answer squares.
  void CheckSquareQuestion(int index, const std::string& fieldsText) {
    const std::vector<std::string> fields = FieldsOutsideBraces(fieldsText);
    const std::string squares = fields.size() > 1 ? TrimLeadingBlanks(fields[1]) : "";
    // The squares stand without separators, two characters each: "e4d5" is e4 and d5. An empty
    // list or an odd length is an error.
    bool good = !squares.empty() && squares.size() % 2 == 0;
    for (std::size_t i = 0; good && i < squares.size(); i += 2)
      good = SquareOf(squares.substr(i, 2)) >= 0;
    if (!good) Report(index + 1, "the square question's answer is no square list: " + squares);
  }

  // "KNIGHT:" text, then the start square.
  void CheckKnightExercise(int index, const std::string& fieldsText) {
    const std::vector<std::string> fields = FieldsOutsideBraces(fieldsText);
    if (fields.size() != 2 || SquareOf(TrimLeadingBlanks(fields[1])) < 0)
      Report(index + 1, "the knight exercise has no start square");
  }

  // The best reply of a choice question in a quiz: "Q:" replies stand at
  // the even fields, "QB:" likewise, "QM:" items carry theirs.
  void CountChoicePoints(const std::string& text) {
    const std::vector<std::string> fields = FieldsOutsideBraces(text);
    int best = 0;
    // An "M" form is read from field 1 on, field by field; the others at fields 2, 4, 6 and so on,
    // which passes over the choices and the closing number.
    const bool list = text.size() > 2 && (text[1] == 'M' || text[1] == 'm');
    for (std::size_t i = list ? 1 : 2; i < fields.size(); i += list ? 1 : 2)
      best = std::max(best, PointsOf(fields[i]));
    // A perfect run takes the best reply to each question, so only the highest counts; a question
    // without points adds 0.
    quizPoints_ += best;
  }

  std::string path_;
  const ClipNames* clips_;
  std::vector<LessonFinding>& findings_;
  const std::vector<TutorialPage>* pages_ = nullptr;
  int quizPoints_ = 0;
};

}  // namespace

// Takes the archive's path without extension and adds to the names already in out.
bool ReadClipNames(const std::string& base, ClipNames& out, std::string& error) {
  const DataIndexHandle index =
      datLoadFileIndex(ResolvePathCase(base + ".idx"), ResolvePathCase(base + ".dat"), &error);
  if (!index) return false;
  for (const DataArchiveEntry& entry : index->entries) {
    std::string name = Lower(entry.name);
    // Scripts name a clip without its extension: "Intro.RAW" is stored as "intro". An entry called
    // just ".raw" keeps its name.
    if (name.size() > 4 && name.ends_with(".raw")) name.resize(name.size() - 4);
    out.names.insert(name);
  }
  return true;
}

// Reads lines of path, least number of pages and, if wanted, quiz points, parted by tabs. The
// first malformed line ends the reading with false, but the entries before it stay in out.
bool ReadLessonTable(const std::string& path, std::vector<LessonRequirement>& out,
                     std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot read";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Comments and blank lines count too, so that the number in an error matches the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) {
      error = path + ":" + std::to_string(number) + ": expected \"path<TAB>pages\"";
      return false;
    }
    LessonRequirement requirement;
    requirement.path = line.substr(0, tab);
    // atoi stops at the next tab, so "a.tut<TAB>12<TAB>30" gives 12 pages here and 30 points
    // below.
    requirement.minPages = std::atoi(line.c_str() + tab + 1);
    const std::size_t second = line.find('\t', tab + 1);
    if (second != std::string::npos) requirement.quizPoints = std::atoi(line.c_str() + second + 1);
    out.push_back(requirement);
  }
  return true;
}

// Each file gets a checker of its own, so its quiz points start from 0.
void CheckTutorialFile(const std::string& path, const LessonRequirement& requirement,
                       const ClipNames* clips, std::vector<LessonFinding>& findings) {
  FileChecker(path, clips, findings).Run(requirement);
}

void CheckTutorialFolder(const std::string& folder, const std::vector<LessonRequirement>& table,
                         const ClipNames* clips, std::vector<LessonFinding>& findings) {
  std::set<std::string> seen;
  std::error_code error;
  std::vector<fs::path> files;
  // The error_code forms keep the walk from throwing when it opens or advances. An error ends the
  // walk and is reported, and the files found up to then are still checked.
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && Lower(it->path().extension().string()) == ".tut")
      files.push_back(it->path());
  }
  if (error) findings.push_back({folder, 0, "cannot list the folder: " + error.message()});
  // Directory order is unspecified; sorting makes the report come out the same each time.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    // Both sides are compared in small letters, and generic_string() writes "/" between folders,
    // so the table has to use "/" as well.
    const std::string relative = Lower(file.lexically_relative(folder).generic_string());
    seen.insert(relative);
    LessonRequirement requirement;
    for (const LessonRequirement& line : table) {
      // If a path is listed twice, the last line counts. A file the table does not name keeps the
      // default requirement and is checked all the same.
      if (Lower(line.path) == relative) requirement = line;
    }
    CheckTutorialFile(file.string(), requirement, clips, findings);
  }
  for (const LessonRequirement& line : table) {
    if (!seen.count(Lower(line.path)))
      findings.push_back({(fs::path(folder) / line.path).string(), 0, "is missing"});
  }
}

void CheckLessonGame(const std::string& path, const ClipNames* clips,
                     std::vector<LessonFinding>& findings) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  GameRecord* game =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  // Reading through the buffer iterators does not touch the stream's state, so !in here means that
  // the file could not be opened.
  if (game == nullptr || !in || ReadPgnText(text, game) != 0 || MoveCount(game) == 0) {
    findings.push_back({path, 0, "does not read as a game"});
    // The game belongs to this function and must be destroyed on both ways out.
    if (game != nullptr) DestroyGame(game);
    return;
  }
  int stops = 0;
  const int count = MoveCount(game);
  for (int ply = 1; ply <= count; ++ply) {
    const MoveRecord* move = MoveAt(game, ply);
    const char* comment = move != nullptr ? GameMoveComment(game, move, kCommentPlayer) : nullptr;
    if (comment == nullptr) continue;
    const ParsedLessonScript script = ParseLessonScript(comment);
    const std::string where = "ply " + std::to_string(ply) + ": ";
    if (!script.balanced) findings.push_back({path, 0, where + "unbalanced braces"});
    for (const ScriptRejection& rejection : script.rejections)
      findings.push_back({path, 0, where + "{" + rejection.text + "}: " + rejection.reason});
    bool spoken = false;
    for (const ScriptGroup& group : script.groups) {
      if (group.command.op != ScriptOp::kClip) continue;
      spoken = true;
      if (clips != nullptr && !clips->names.count(Lower(group.command.text)))
        findings.push_back(
            {path, 0, where + "the clip " + group.command.text + " is not in the archive"});
    }
    // A ply counts as one stop however many clips its comment plays.
    stops += spoken ? 1 : 0;
  }
  if (stops == 0) findings.push_back({path, 0, "has no commentary stop"});
  DestroyGame(game);
}

// Pairs each games folder with the archive that holds its speech. If an archive cannot be read,
// that is the one finding and its games are passed over, since each clip in them would otherwise
// be reported as missing.
void CheckLessonGames(const std::string& dataFolder, std::vector<LessonFinding>& findings) {
  for (const auto& [folder, archive] :
       {std::pair<const char*, const char*>{"Varek Games", "vsaudio"},
        {"Tobran Games", "tbaudio"}}) {
    ClipNames clips;
    std::string error;
    // The program's names, found in any letter case as the program finds them.
    const std::string base = ResolveDataPath(dataFolder, std::string("tdata\\") + archive);
    if (!ReadClipNames(base, clips, error)) {
      findings.push_back({base, 0, error});
      continue;
    }
    std::error_code listError;
    int games = 0;
    const std::string gamesFolder = ResolveDataPath(dataFolder, folder);
    for (auto it = fs::recursive_directory_iterator(gamesFolder, listError);
         !listError && it != fs::recursive_directory_iterator(); it.increment(listError)) {
      if (!it->is_regular_file() || Lower(it->path().extension().string()) != ".pgn") continue;
      ++games;
      CheckLessonGame(it->path().string(), &clips, findings);
    }
    // A folder that cannot be opened also leaves the count at 0 and is reported here.
    if (games == 0) findings.push_back({gamesFolder, 0, "holds no lesson game"});
  }
}

}  // namespace qv::tools
