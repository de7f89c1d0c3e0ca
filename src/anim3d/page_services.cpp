#include "anim3d/page_services.h"

namespace qv {

MenuPageServices& PageServices() {
  static MenuPageServices services;
  return services;
}

}  // namespace qv
