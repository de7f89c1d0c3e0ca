// A table from menu command to handler. The shared commands of the game rooms
// are one such table (HandleRoomCommand looks a command up there); each room
// fills one of its own, in RoomInfo::commands when it is set up or built once
// by its command callback, which dispatches through it. A command id is from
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
// A handler that takes the command only in some states: 1 taken, 0 left to
// the next handler (the shared commands, or the frame).
using RoomCommandFilter = std::function<int(QWidget* window, int command, std::intptr_t parameter)>;

class RoomCommandTable {
 public:
  // A later entry for the same command replaces the earlier one.
  void Add(int command, RoomCommandHandler handler);
  void Add(std::initializer_list<int> commands, const RoomCommandHandler& handler);
  // Every command from first to last, both included.
  void AddRange(int first, int last, const RoomCommandHandler& handler);
  void AddFilter(int command, RoomCommandFilter filter);
  void AddFilter(std::initializer_list<int> commands, const RoomCommandFilter& filter);

  bool Handles(int command) const;
  // 1 when the table has the command and its handler took it, 0 otherwise.
  int Dispatch(QWidget* window, int command, std::intptr_t parameter) const;
  // The commands of the table, in increasing order.
  std::vector<int> Commands() const;
  bool Empty() const { return handlers_.empty(); }

 private:
  std::map<int, RoomCommandFilter> handlers_;
};

}  // namespace qv
