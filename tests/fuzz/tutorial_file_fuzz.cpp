// A ".TUT" tutorial as it comes from a file the user opens, with the question
// groups and the page history its pages hand on to the player.
#include "fuzz_entry.h"
#include "lessons/tutorials/tutorial_file.h"
#include "lessons/tutorials/tutorial_history.h"
#include "lessons/tutorials/tutorial_questions.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  std::vector<qv::TutorialPage> pages;
  if (!qv::ParseTutorialText(FuzzText(data, size), pages)) {
    FuzzCheck(pages.empty());
    return 0;
  }
  // What the writer makes of the pages reads back to the same pages and the
  // same bytes.
  const std::string text = qv::TutorialFileText(pages);
  std::vector<qv::TutorialPage> again;
  FuzzCheck(qv::ParseTutorialText(text, again));
  FuzzCheck(again.size() == pages.size());
  FuzzCheck(qv::TutorialFileText(again) == text);

  qv::TutorialState state;
  for (const qv::TutorialPage& page : pages) {
    for (const qv::ScriptGroup& group : qv::ParseLessonScript(page.commands).groups) {
      const qv::TutorialQuestionStart start = qv::ReadTutorialQuestion(group.command, state);
      if (!start.taken) continue;
      state.mode = start.mode;
      qv::JudgeMoveAnswer(state, "Se2e4", true, [](const std::string&) { return false; });
      qv::JudgeTypedAnswer(state, "e4", [](const std::string&) { return true; });
      qv::JudgeChoice(state, 0, [](const std::string&) { return true; });
      qv::JudgeMarkedSquares(state, {0x44}, [](const std::string&) { return false; });
      qv::CheckSquareClick(state, 0x44);
      qv::JudgeListItem(state, 0);
      qv::JudgeBrowse(state, 0);
      qv::KnightPathScript(state.knight, 63);
    }
  }
  if (!pages.empty()) {
    const std::string history =
        qv::CollectPageHistory(pages, static_cast<int>(pages.size()) - 1, true);
    qv::Board88 position{};
    std::uint8_t side = qv::kWhite;
    qv::ApplyPageHistory(history, nullptr, position, side, nullptr);
  }
  return 0;
}
