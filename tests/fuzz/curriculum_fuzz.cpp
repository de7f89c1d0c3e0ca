// The curriculum file "CURRICULUM.DAT" as the curriculum window reads it:
// every page of every course and list built from the same text.
#include "fuzz_entry.h"
#include "lessons/curriculum/curriculum.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = FuzzText(data, size);
  qv::LessonMarkArray marks{};
  for (std::size_t i = 0; i < marks.size(); i += 3)
    marks[i] = 1;
  for (int course = 0; course < qv::kCurriculumCourseCount; ++course) {
    for (int list = 0; list < qv::kCurriculumListCount; ++list) {
      qv::CurriculumTree tree;
      const qv::CurriculumBuild build = qv::BuildCurriculumPage(tree, text, course, list, &marks);
      if (build == qv::CurriculumBuild::kMissing) FuzzCheck(tree.nodes.empty());
      for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const qv::CurriculumNode& node = tree.nodes[i];
        const qv::CurriculumItem& item = node.item;
        // Whatever the reader kept may be used as an index without a check.
        FuzzCheck(item.title.size() <= qv::kCurriculumTitleMax);
        FuzzCheck(item.kind >= 0 && item.kind < qv::kCurriculumKindCount);
        FuzzCheck(item.number >= 0);
        if (qv::CurriculumKindHasMark(item.kind))
          FuzzCheck(item.number <= qv::kCurriculumNumberMax);
        if (item.kind == qv::kCurriculumTutorial)
          FuzzCheck(item.number <= qv::kCurriculumTutorialMax);
        if (item.kind == qv::kCurriculumChapter)
          FuzzCheck(item.valueA >= 0 && item.valueA <= qv::kCurriculumPageMax && item.valueB >= 0 &&
                    item.valueB <= qv::kCurriculumPageMax);
        FuzzCheck(node.parent >= -1 && node.parent < static_cast<int>(i));
        bool left = false;
        const int next = qv::FindNextPlayableItem(tree, static_cast<int>(i), left);
        FuzzCheck(next == -1 || qv::IsPlayableCurriculumItem(tree, next));
      }
    }
  }
  return 0;
}
