#include "shell/room_command_table.h"

#include <utility>

namespace qv {

void RoomCommandTable::Add(int command, RoomCommandHandler handler) {
  handlers_[command] = std::move(handler);
}

void RoomCommandTable::Add(std::initializer_list<int> commands, const RoomCommandHandler& handler) {
  for (const int command : commands)
    handlers_[command] = handler;
}

void RoomCommandTable::AddRange(int first, int last, const RoomCommandHandler& handler) {
  for (int command = first; command <= last; ++command)
    handlers_[command] = handler;
}

bool RoomCommandTable::Handles(int command) const {
  return handlers_.find(command) != handlers_.end();
}

int RoomCommandTable::Dispatch(QWidget* window, int command, std::intptr_t parameter) const {
  const auto found = handlers_.find(command);
  if (found == handlers_.end()) return 0;
  if (found->second) found->second(window, command, parameter);
  return 1;
}

std::vector<int> RoomCommandTable::Commands() const {
  std::vector<int> commands;
  commands.reserve(handlers_.size());
  for (const auto& entry : handlers_)
    commands.push_back(entry.first);
  return commands;
}

}  // namespace qv
