// A figure animation script (DAT/SCP) as the board-set loader reads one:
// whatever the text, the store keeps within its capacities, every name fits
// and a refusal carries a message the error box can hold; the chooser then
// only ever answers animations of the type and situation asked for.
#include "anim3d/figure_anim_control.h"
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
  for (qv::PieceAnimSection& section : script.sections)
    for (int type = 0; type < qv::kFigureAnimTypes; ++type)
      for (int situation = 0; situation < qv::kAnimSituations; ++situation)
        for (int round = 0; round < 3; ++round) {
          const int chosen = qv::ChooseFigureAnimation(section, type, situation);
          if (chosen < 0) break;
          const auto& list = section.animations[static_cast<std::size_t>(type)];
          FuzzCheck(static_cast<std::size_t>(chosen) < list.size());
          FuzzCheck(list[static_cast<std::size_t>(chosen)].situation == situation);
        }
  return 0;
}
