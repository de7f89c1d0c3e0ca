// A lesson script as it comes from a tutorial file, an annotated game's
// comment or a teacher's recorded lesson.
#include "fuzz_entry.h"
#include "lessons/script/lesson_script_parser.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string text(FuzzText(data, size));
  const qv::ParsedLessonScript parsed = qv::ParseLessonScript(text);
  std::size_t rejected = 0;
  std::size_t after = 0;
  qv::ScriptTimeline timeline;
  for (const qv::ScriptGroup& group : parsed.groups) {
    // Groups come in order, each where its "{" stands and holding its text.
    FuzzCheck(group.offset >= after && group.offset < text.size() && text[group.offset] == '{');
    FuzzCheck(text.compare(group.offset + 1, group.text.size(), group.text) == 0);
    FuzzCheck(group.line >= 1 && group.column >= 1);
    after = group.offset + group.text.size() + 2;
    FuzzCheck(after <= text.size() && text[after - 1] == '}');
    // The player reads a command the same way alone.
    const qv::ScriptCommand again = qv::ParseScriptCommand(group.text);
    FuzzCheck(again.op == group.command.op);
    if (group.command.op == qv::ScriptOp::kRejected) ++rejected;
    for (int square : group.command.squares)
      FuzzCheck(qv::OnBoard(square));
    if (group.command.op == qv::ScriptOp::kMove)
      FuzzCheck(qv::OnBoard(group.command.from) && qv::OnBoard(group.command.to));
    timeline.AddCommand(group.text);
  }
  FuzzCheck(rejected == parsed.rejections.size());
  if (!parsed.balanced) FuzzCheck(parsed.errorLine >= 1 && parsed.errorColumn >= 1);
  return 0;
}
