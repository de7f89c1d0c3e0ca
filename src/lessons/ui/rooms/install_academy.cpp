#include "lessons/ui/rooms/install_academy.h"

#include "lessons/ui/curriculum/tutorial_panel.h"

namespace qv {

void InstallAcademy() {
  InstallTutorialRecommender();
}

}  // namespace qv
