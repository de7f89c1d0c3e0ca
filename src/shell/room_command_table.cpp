/*
 * Keeps one filter per command in an ordered map and dispatches to it. Add wraps a plain handler
 * so that it answers 1, while AddFilter keeps the caller's own answer.
 */
#include "shell/room_command_table.h"

#include <utility>

namespace qv {

namespace {

// A plain handler takes every command it is given.
RoomCommandFilter Taking(RoomCommandHandler handler) {
  // An empty handler still answers 1, so adding null swallows the command.
  return [handler = std::move(handler)](QWidget* window, int command, std::intptr_t parameter) {
    if (handler) handler(window, command, parameter);
    return 1;
  };
}

}  // namespace

void RoomCommandTable::Add(int command, RoomCommandHandler handler) {
  handlers_[command] = Taking(std::move(handler));
}

void RoomCommandTable::Add(std::initializer_list<int> commands, const RoomCommandHandler& handler) {
  // Each command gets its own copy of the wrapped handler, so state held by value is not shared in
  // the group.
  const RoomCommandFilter taking = Taking(handler);
  for (const int command : commands)
    handlers_[command] = taking;
}

void RoomCommandTable::AddRange(int first, int last, const RoomCommandHandler& handler) {
  const RoomCommandFilter taking = Taking(handler);
  // Nothing is added when first is above last.
  for (int command = first; command <= last; ++command)
    handlers_[command] = taking;
}

void RoomCommandTable::AddFilter(int command, RoomCommandFilter filter) {
  handlers_[command] = std::move(filter);
}

void RoomCommandTable::AddFilter(std::initializer_list<int> commands,
                                 const RoomCommandFilter& filter) {
  for (const int command : commands)
    handlers_[command] = filter;
}

bool RoomCommandTable::Handles(int command) const {
  return handlers_.find(command) != handlers_.end();
}

int RoomCommandTable::Dispatch(QWidget* window, int command, std::intptr_t parameter) const {
  const auto found = handlers_.find(command);
  // An empty filter answers 0 here although Handles reports the command.
  if (found == handlers_.end() || !found->second) return 0;
  // Whatever a filter answers besides 0 becomes 1.
  return found->second(window, command, parameter) != 0 ? 1 : 0;
}

std::vector<int> RoomCommandTable::Commands() const {
  std::vector<int> commands;
  commands.reserve(handlers_.size());
  for (const auto& entry : handlers_)
    commands.push_back(entry.first);
  return commands;
}

}  // namespace qv
