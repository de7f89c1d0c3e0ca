/*
 * Passes the failure text to std::runtime_error, whose what() returns it to the catching step.
 */
#include "drills/tablebase/tablebase_guard.h"

namespace qv::tb {

TablebaseFailure::TablebaseFailure(const std::string& what) : std::runtime_error(what) {}

}  // namespace qv::tb
