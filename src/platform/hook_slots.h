// The one way every hook and service table names its slots. A lower layer
// reaches a higher one through tables of std::function slots that the
// subsystems above fill at start-up; an empty slot does nothing, which makes
// a subsystem that forgot to plug itself in look like a feature that quietly
// does nothing. So every such table has, next to it, an overload of
//
//   void VisitSlots(const Table& table, const SlotVisit& visit);
//
// that calls visit(name, filled) once per slot in declaration order, and the
// program's start-up test walks them all and lists every slot still empty.
#pragma once

#include <functional>

namespace qv {

using SlotVisit = std::function<void(const char* name, bool filled)>;

}  // namespace qv

// One line per slot inside a VisitSlots overload: the slot's name is the
// member's own, so a renamed member cannot leave a stale name behind.
#define QV_VISIT_SLOT(visit, table, member) (visit)(#member, static_cast<bool>((table).member))
