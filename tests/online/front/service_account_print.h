// Prints a service account's four texts in a failed expectation, instead of
// the struct's bytes.
#pragma once

#include <ostream>

#include "online/front/px_connection.h"

namespace qv {

inline void PrintTo(const ServiceAccount& account, std::ostream* os) {
  *os << "{first \"" << account.firstName << "\", last \"" << account.lastName << "\", e-mail \""
      << account.email << "\", country \"" << account.country << "\"}";
}

}  // namespace qv
