// The opening books' part of the program's wiring: the start-up selects the
// book slots and loads and closes the user's books through the book module.
#pragma once

namespace qv {

void InstallReference();

}  // namespace qv
