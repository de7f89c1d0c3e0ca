// A figure animation script (DAT/SCP) as the board-set loader reads one:
// whatever the text, the store keeps within its capacities, every name fits
// and a refusal carries a message the error box can hold.
#include "anim3d/figure_anim_script.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::FigureAnimScript script;
  const qv::AnimScriptResult r = qv::ParseFigureAnimScript(script, FuzzText(data, size));
  FuzzCheck(r.ok == r.message.empty());
  FuzzCheck(r.message.size() <= 255);
  for (const qv::PieceAnimSection& section : script.sections) {
    for (const auto& list : section.animations) {
      FuzzCheck(list.size() <= qv::kFigureAnimsPerType);
      for (const qv::FigureAnimation& a : list) {
        FuzzCheck(!a.name.empty() && a.name.size() <= qv::kAnimNameMax);
        FuzzCheck(a.situation >= 0 && a.situation < qv::kAnimSituations);
        FuzzCheck(a.steps.size() <= qv::kFigureAnimSteps);
        for (const qv::FigureAnimStep& s : a.steps) {
          FuzzCheck(s.name.size() <= qv::kAnimNameMax && s.response.size() <= qv::kAnimNameMax);
          FuzzCheck(s.function >= 0 && s.function < qv::kStepFunctions);
          FuzzCheck(s.snapToEnd <= 1);
        }
      }
    }
  }
  return 0;
}
