/*
 * Holds the one shared service table, built on first call.
 */
#include "anim3d/menu_services.h"

namespace qv {

Menu3DServices& TheMenu3DServices() {
  static Menu3DServices services;
  return services;
}

}  // namespace qv
