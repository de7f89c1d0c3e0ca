// A table from menu command to handler. The shared commands of the game rooms
// are one such table (HandleRoomCommand looks a command up there); a room may
// fill one of its own when it is set up (RoomInfo::commands), which the room
// window asks before the room's command callback. A command id is from
// app/command_ids.h.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

class QWidget;

namespace qv {

// Runs a command; the command id is passed on, so that one handler serves a
// group of commands (the notation styles, the quick starts).
using RoomCommandHandler =
    std::function<void(QWidget* window, int command, std::intptr_t parameter)>;

class RoomCommandTable {
 public:
  // A later entry for the same command replaces the earlier one.
  void Add(int command, RoomCommandHandler handler);
  void Add(std::initializer_list<int> commands, const RoomCommandHandler& handler);
  // Every command from first to last, both included.
  void AddRange(int first, int last, const RoomCommandHandler& handler);

  bool Handles(int command) const;
  // 1 when the table has the command (its handler ran), 0 otherwise.
  int Dispatch(QWidget* window, int command, std::intptr_t parameter) const;
  // The commands of the table, in increasing order.
  std::vector<int> Commands() const;
  bool Empty() const { return handlers_.empty(); }

 private:
  std::map<int, RoomCommandHandler> handlers_;
};

}  // namespace qv
