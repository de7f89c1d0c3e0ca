#include "lessons/tutorials/tutorial_questions.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/common_utils.h"

namespace qv {
namespace {

// Reads a question group (its text without braces) into a fresh state.
TutorialState Asked(const std::string& group, bool quiz = false, int lesson = -1) {
  TutorialState state;
  state.quiz = quiz;
  state.lessonNumber = lesson;
  const TutorialQuestionStart start = ReadTutorialQuestion(ParseScriptCommand(group), state);
  EXPECT_TRUE(start.taken) << group;
  state.mode = start.mode;
  return state;
}

// Box answers handed out in order; the texts the box showed are kept.
struct Box {
  std::deque<bool> answers;
  std::vector<std::string> texts;
  TryAgainBox Ask() {
    return [this](const std::string& text) {
      texts.push_back(text);
      EXPECT_FALSE(answers.empty()) << "the box was not expected: " << text;
      if (answers.empty()) return false;
      const bool yes = answers.front();
      answers.pop_front();
      return yes;
    };
  }
};

TEST(TutorialQuestionRead, FormsPanesAndFields) {
  struct Case {
    const char* group;
    int pane;
    int mode;
    const char* question;
  };
  const Case cases[] = {
      {"E:Name it;Nf3;Yes;No", kPaneTyped, kTutorialTyped, "Name it"},
      {"I:Mark;e4d5;Good", kPaneSquares, kTutorialSquares, "Mark"},
      {"IJ:Mark;e4", kPaneSquares, kTutorialSquares, "Mark"},
      {"I2:Click;e4", kPaneNarration, kTutorialSingleSquare, "Click"},
      {"I2J:Click;e4", kPaneNarration, kTutorialSingleSquare, "Click"},
      {"Q:Which?;a;no;b;yes;2", kPaneChoice, kTutorialChoice, "Which?"},
      {"QB:Look{W:q1};one;r1;two;r2", kPaneBrowse, kTutorialBrowse, "Look{W:q1}"},
      {"QM:Pick;x:rx;y:ry", kPaneList, kTutorialList, "Pick"},
      {"V:Find{W:v1};e2e4;Right;Wrong", kPaneNarration, kTutorialMove, "Find{W:v1}"},
      {"VB:Find;e2e4;Right:10;Wrong", kPaneNarration, kTutorialMove, "Find"},
      {"VSETUP:Set it;4k3/8/8/8/8/8/8/4K3 w;Done;More;No", kPaneNarration, kTutorialSetUp,
       "Set it"},
      {"KNIGHT:Reach h8;a1", kPaneNarration, kTutorialKnight, "Reach h8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    TutorialState state;
    const TutorialQuestionStart start = ReadTutorialQuestion(ParseScriptCommand(c.group), state);
    ASSERT_TRUE(start.taken);
    EXPECT_EQ(start.pane, c.pane);
    EXPECT_EQ(start.mode, c.mode);
    EXPECT_EQ(start.question, c.question);
  }
}

TEST(TutorialQuestionRead, AQuestionLackingAFieldIsIgnored) {
  for (const char* group :
       {"V:Find the move", "V:Find;e2e4", "VB:Find;e2e4;Right;Wrong", "E:Name it;Nf3",
        "Q:Which?;a;no;b;yes", "Q:Which?;a;no;b;yes;3", "I:Mark", "I:Mark;z9",
        "VSETUP:Set;4k3/8/8/8/8/8/8/4K3 w;Done", "VSETUP:Set;not a fen;a;b;c", "KNIGHT:Go;i9",
        "KNIGHT:Go", "V:Find;$replay;Right;Wrong"}) {
    TutorialState state;
    EXPECT_FALSE(ReadTutorialQuestion(ParseScriptCommand(group), state).taken) << group;
  }
}

TEST(TutorialQuestionRead, MoveQuestionAlternativesHintAndBraces) {
  TutorialState state = Asked(
      "V:Find;$ {S:g1f3} $g1f3;Right {W:r;1};$c Wrong;d2d4: Not that {W:x:1};"
      "e2e4:$c Too fast;Think of the knight");
  EXPECT_EQ(state.answer, "g1f3");
  EXPECT_EQ(state.thirdText, " {S:g1f3} ");
  EXPECT_EQ(state.correctReply, "Right {W:r;1}");
  EXPECT_EQ(state.wrongReply, "Wrong");
  EXPECT_FALSE(state.showAnswer);
  ASSERT_EQ(state.alternatives.size(), 2u);
  EXPECT_EQ(state.alternatives[0].key, "d2d4");
  EXPECT_EQ(state.alternatives[0].reply, "Not that {W:x:1}");
  EXPECT_TRUE(state.alternatives[0].retry);
  EXPECT_EQ(state.alternatives[1].reply, "Too fast");
  EXPECT_FALSE(state.alternatives[1].retry);
  EXPECT_EQ(state.hint, "Think of the knight");

  // An empty alternatives section lets a hint with ":" follow.
  state = Asked("V:Find;e2e4;Right;Wrong;;Hint: the centre");
  EXPECT_TRUE(state.alternatives.empty());
  EXPECT_EQ(state.hint, "Hint: the centre");

  // Sixteen alternatives at most; the rest is the hint.
  std::string group = "V:Find;e2e4;Right;Wrong";
  for (int i = 0; i < 18; ++i)
    group += ";a" + std::to_string(i) + ":r";
  state = Asked(group);
  EXPECT_EQ(state.alternatives.size(), 16u);
  EXPECT_EQ(state.hint, "a16:r;a17:r");
}

TEST(TutorialQuestionRead, ListsKeepTheirCapsAndPointsStartAtZero) {
  std::string group = "QM:Pick";
  for (int i = 1; i <= 25; ++i)
    group += ";item" + std::to_string(i) + ":reply:" + std::to_string(i);
  TutorialState state = Asked(group, true);
  ASSERT_EQ(state.choices.size(), 24u);
  EXPECT_EQ(state.choices[23].text, "item24");
  EXPECT_EQ(state.choices[23].reply, "reply");
  EXPECT_EQ(state.choices[23].points, 24);

  state = Asked("Q:Which?;a;ra:1;b;rb:2;c;rc:3;d;rd:4;e;re:5;4", true);
  ASSERT_EQ(state.choices.size(), 4u);
  EXPECT_EQ(state.choices[3].points, 4);

  // A "VB" leaves its points with the state; the next question starts over.
  state.quiz = true;
  ReadTutorialQuestion(ParseScriptCommand("VB:Find;e2e4;Right:10;Wrong"), state);
  EXPECT_EQ(state.points, 10);
  ReadTutorialQuestion(ParseScriptCommand("V:Find;d2d4;Right;Wrong"), state);
  EXPECT_EQ(state.points, 0);
}

TEST(TutorialAnswerForm, BoardScriptsAndReplays) {
  const struct {
    const char* script;
    const char* form;
  } forms[] = {
      {"Se2e4", "e2e4"},       {"Kg1g2f3", "g1f3"},      {"Se7e8DWQe8", "e7e8Q"},
      {"Sb2b1DBNb1", "b2b1N"}, {"Se5d6D--d5", "e5d6ep"}, {"Se1g1Sh1f1", "Se1g1Sh1f1"},
  };
  for (const auto& f : forms)
    EXPECT_EQ(MoveAnswerForm(f.script), f.form) << f.script;

  const struct {
    const char* answer;
    bool whiteToMove;
    const char* script;
  } replays[] = {
      {"e2e4", true, "{S:e2e4}"},
      {"e7e8q", false, "{S:e7e8}{P:WQe8}"},
      {"b2b1n", true, "{S:b2b1}{P:BNb1}"},
      {"e5d6ep", true, "{S:e5d6}{X:d5}"},
      {"d4e3ep", false, "{S:d4e3}{X:e4}"},
      {"Se1g1Sh1f1", true, "{S:e1g1}{S:h1f1}"},
      {"e2", true, ""},
  };
  for (const auto& r : replays)
    EXPECT_EQ(MoveAnswerScript(r.answer, r.whiteToMove), r.script) << r.answer;
}

struct JudgeCase {
  const char* name;
  const char* group;
  bool quiz;
  int lesson;
  // What is answered: "move:" a board script, "typed:" a text, "button:" or
  // "item:" a number from 0, "squares:" the marked squares.
  const char* answer;
  const char* box;  // the box's answers in order: Y or N each
  // What must follow.
  bool right;
  const char* shown;
  int mode;
  bool takeBack;
  const char* replay;
  int score;
  int disabled;
};

TutorialReaction Answer(TutorialState& state, std::string_view answer, const TryAgainBox& ask) {
  const std::size_t colon = answer.find(':');
  const std::string_view kind = answer.substr(0, colon);
  const std::string value(answer.substr(colon + 1));
  if (kind == "move") return JudgeMoveAnswer(state, value, true, ask);
  if (kind == "typed") return JudgeTypedAnswer(state, value, ask);
  if (kind == "squares") return JudgeMarkedSquares(state, AnswerSquares(value), ask);
  if (kind == "item") return JudgeListItem(state, std::stoi(value));
  return JudgeChoice(state, std::stoi(value), ask);
}

TEST(TutorialJudge, AnswersAsTheWindowMeetsThem) {
  const char* kV = "V:Find the move;e2e4;Right!;Wrong.";
  const char* kE = "E:Name it;Nf3;Yes;No";
  const char* kQ = "Q:Which?;a;no;b;yes;2";
  const char* kI = "I:Mark the centre;E4D4E5D5;Good;Missing some";
  const char* kCorrectE2E4 = "The correct answer is e2e4.";
  // clang-format off
  const JudgeCase cases[] = {
      // name, group, quiz, lesson, answer, box,
      //   right, shown, mode, takeBack, replay, score, disabled
      {"V right", kV, false, -1, "move:Se2e4", "",
         true, "Right!", 0, false, "", 0, -1},
      {"V right in another case", "V:Find;E2E4;Right!;Wrong.", false, -1, "move:Se2e4", "",
         true, "Right!", 0, false, "", 0, -1},
      {"V wrong, try again", kV, false, -1, "move:Sd2d4", "Y",
         false, "", kTutorialMove, true, "", 0, -1},
      {"V wrong, No plays the answer", kV, false, -1, "move:Sd2d4", "N",
         false, kCorrectE2E4, 0, true, "{S:e2e4}", 0, -1},
      {"V wrong, No shows the third text", "V:Find;$ {S:e2e4}Like this $e2e4;R;W", false, -1,
         "move:Sd2d4", "N",
         false, " Like this ", 0, true, " {S:e2e4}Like this ", 0, -1},
      {"V with $c: no box, the move stays", "V:Find;e2e4;Right!;$c Wrong.", false, -1,
         "move:Sd2d4", "",
         false, "Wrong.", 0, false, "", 0, -1},
      {"V alternative with $c", "V:Find;e2e4;R;W;d2d4:$c Also good", false, -1, "move:Sd2d4", "",
         false, "Also good", 0, false, "", 0, -1},
      {"V alternative asks despite $c on the wrong reply", "V:Find;e2e4;R;$c W;d2d4:Close", false,
         -1, "move:Sd2d4", "Y",
         false, "", kTutorialMove, true, "", 0, -1},
      {"V promotion", "V:Promote;e7e8q;Queen!;No", false, -1, "move:Se7e8DWQe8", "",
         true, "Queen!", 0, false, "", 0, -1},
      {"V in a quiz adds no leftover points", kV, true, -1, "move:Se2e4", "",
         true, "Right!", 0, false, "", 0, -1},
      {"VB in a quiz scores", "VB:Find;e2e4;Right!:7;Wrong.;d2d4:Fair:3", true, -1, "move:Se2e4", "",
         true, "Right!", 0, false, "", 7, -1},
      {"VB alternative in a quiz: no box", "VB:Find;e2e4;Right!:7;Wrong.;d2d4:Fair:3", true, -1,
         "move:Sd2d4", "",
         false, "Fair", 0, false, "", 3, -1},
      {"E other lessons ignore case", kE, false, 5, "typed:nf3", "",
         true, "Yes", 0, false, "", 0, -1},
      {"E lesson 19 compares case", kE, false, 19, "typed:nf3", "N",
         false, "The correct answer is Nf3.", 0, false, "", 0, -1},
      {"E wrong, try again", kE, false, -1, "typed:Nc3", "Y",
         false, "", kTutorialTyped, false, "", 0, -1},
      {"Q right", kQ, false, -1, "button:1", "",
         true, "yes", 0, false, "", 0, -1},
      {"Q wrong, Yes disables the button", kQ, false, -1, "button:0", "Y",
         false, "", kTutorialChoice, false, "", 0, 0},
      {"Q wrong, No names the right button", kQ, false, -1, "button:0", "N",
         false, "The correct answer is b.", 0, false, "", 0, -1},
      {"Q in a quiz scores any button", "Q:Which?;a;no:2;b;yes:5;2", true, -1, "button:0", "",
         false, "no", 0, false, "", 2, -1},
      {"QM scores its item", "QM:Pick;x:rx:3;y:ry:9", true, -1, "item:1", "",
         false, "ry", 0, false, "", 9, -1},
      {"I in any order", kI, false, -1, "squares:d5e5d4e4", "",
         true, "Good", 0, false, "", 0, -1},
      {"I missing one, No shows them", kI, false, -1, "squares:d5e5d4", "N",
         false, "The correct answer is e4, d4, e5, d5.", 0, false, "", 0, -1},
      {"I missing one, try again", kI, false, -1, "squares:d5e5d4", "Y",
         false, "", kTutorialSquares, false, "", 0, -1},
      {"I2 wrong set waits", "I2:Click;e4d4;Good;Bad", false, -1, "squares:e4", "",
         false, "", -1, false, "", 0, -1},
  };
  // clang-format on
  for (const JudgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TutorialState state = Asked(c.group, c.quiz, c.lesson);
    Box box;
    for (const char* a = c.box; *a != '\0'; ++a)
      box.answers.push_back(*a == 'Y');
    const std::size_t boxes = box.answers.size();
    const TutorialReaction reaction = Answer(state, c.answer, box.Ask());
    EXPECT_EQ(reaction.right, c.right);
    EXPECT_EQ(box.texts.size(), boxes);
    EXPECT_EQ(reaction.asked, boxes > 0);
    EXPECT_EQ(reaction.shown, c.shown);
    EXPECT_EQ(reaction.mode, c.mode);
    EXPECT_EQ(reaction.takeBack, c.takeBack);
    EXPECT_EQ(reaction.replay, c.replay);
    EXPECT_EQ(state.score, c.score);
    EXPECT_EQ(reaction.disableChoice, c.disabled);
    for (const std::string& text : box.texts)
      EXPECT_NE(text.find("Try again?"), std::string::npos);
  }
}

TEST(TutorialJudge, TheBoxShowsTheReplyAndTheModeIsIdleWhileItIsUp) {
  TutorialState state = Asked("V:Find;e2e4;R;Not {W:clip}that one");
  int modeSeen = -1;
  std::string shown;
  JudgeMoveAnswer(state, "Sd2d4", true, [&](const std::string& text) {
    modeSeen = state.mode;
    shown = text;
    return true;
  });
  EXPECT_EQ(modeSeen, kTutorialIdle);
  EXPECT_EQ(shown, "Not that one\n\nTry again?");
}

TEST(TutorialJudge, SquareClicksAndTheJForm) {
  TutorialState state = Asked("I:Mark;e4d4;Good;Bad;Not there;c3:The knight goes there");
  TutorialReaction click = CheckSquareClick(state, SquareFromText("e4"));
  EXPECT_TRUE(click.toggleSquare);
  EXPECT_EQ(click.message, "");
  click = CheckSquareClick(state, SquareFromText("c3"));
  EXPECT_TRUE(click.toggleSquare);
  EXPECT_EQ(click.message, "The knight goes there");
  click = CheckSquareClick(state, SquareFromText("h8"));
  EXPECT_EQ(click.message, "Not there");

  state = Asked("IJ:Mark;e4d4;Good;Bad");
  EXPECT_TRUE(CheckSquareClick(state, SquareFromText("d4")).toggleSquare);
  EXPECT_FALSE(CheckSquareClick(state, SquareFromText("a1")).toggleSquare);
}

TEST(TutorialJudge, SetUpDropsPlayProgressWrongAndAlternativeReplies) {
  TutorialState state =
      Asked("VSETUP:Set;4k3/8/8/8/8/8/8/R3K3 w;All set;Good{W:p};Wrong{W:w};K:Kings{W:k}");
  Board88 position{};
  position.sq[SquareFromText("e1")] = kWhite | kKing;
  position.sq[SquareFromText("e8")] = kBlack | kKing;
  // The rook on its square, the black king not yet: progress.
  position.sq[SquareFromText("a1")] = kWhite | kRook;
  Board88 partial = position;
  partial.sq[SquareFromText("e8")] = 0;
  partial.sq[SquareFromText("d8")] = kBlack | kKing;
  TutorialReaction reaction = JudgeSetUpDrop(state, partial, kWhite | kRook, SquareFromText("a1"));
  EXPECT_FALSE(reaction.right);
  EXPECT_EQ(reaction.voice, "Good{W:p}");
  reaction = JudgeSetUpDrop(state, partial, kBlack | kKing, SquareFromText("d8"));
  EXPECT_EQ(reaction.voice, "Kings{W:k}");
  reaction = JudgeSetUpDrop(state, partial, kWhite | kRook, SquareFromText("b1"));
  EXPECT_EQ(reaction.voice, "Wrong{W:w}");
  reaction = JudgeSetUpDrop(state, position, kBlack | kKing, SquareFromText("e8"));
  EXPECT_TRUE(reaction.right);
  EXPECT_EQ(reaction.shown, "All set");
  EXPECT_EQ(reaction.mode, kTutorialIdle);
}

TEST(TutorialKnight, DistancesAndThePathScript) {
  const KnightTable table = BuildKnightTable(56);  // a1
  EXPECT_EQ(table.distance[56], 0);
  EXPECT_EQ(table.distance[7], 6);   // h8
  EXPECT_EQ(table.distance[63], 5);  // h1
  EXPECT_EQ(table.distance[41], 1);  // b3
  EXPECT_EQ(table.distance[49], 4);  // b2
  for (int d : table.distance)
    EXPECT_GE(d, 0);

  const std::string script = KnightPathScript(BuildKnightTable(56), 41);
  EXPECT_EQ(script, "{T:a10}{H:a1}{S:a1b3}{T:b3 }{A:Na1b3}{D:1200}{D:2000}{R}{C}");
  const std::string far = KnightPathScript(table, 7);
  int jumps = 0;
  for (std::size_t at = far.find("{D:1200}"); at != std::string::npos;
       at = far.find("{D:1200}", at + 1))
    ++jumps;
  EXPECT_EQ(jumps, 6);
  // Every group of the path reads as the player reads it.
  const ParsedLessonScript parsed = ParseLessonScript(far);
  EXPECT_TRUE(parsed.balanced);
  EXPECT_TRUE(parsed.rejections.empty());

  TutorialState state = Asked("KNIGHT:Reach h8;a1");
  EXPECT_EQ(state.knight.start, 56);
  EXPECT_EQ(state.knight.distance[7], 6);
}

}  // namespace
}  // namespace qv
