// Stand-in until the list and picker land: nothing is chosen.
#include "game/ui/personality_picker.h"

namespace qv {

int SelectPersonality(QWidget*, std::string&, bool, int) {
  return 0;
}
void PickPersonalityByRating(int, int, std::string& name) {
  name.clear();
}
void PickRandomFamousPlayer(std::string& name) {
  name.clear();
}

}  // namespace qv
