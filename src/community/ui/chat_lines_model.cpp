#include "community/ui/chat_lines_model.h"

#include <QBrush>
#include <QColor>

namespace qv {
namespace {

// Information lines stand out from the conversation, which takes the
// list's own text colour: a fixed dark one vanished on a dark skin.
QColor InfoColour() {
  return QColor(230, 90, 80);
}

}  // namespace

int ChatLinesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant ChatLinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= lines_.size())
    return {};
  const ChatDisplayLine& line = lines_.at(static_cast<std::size_t>(index.row()));
  if (role == Qt::DisplayRole) return QString::fromStdString(line.text);
  if (role == Qt::ForegroundRole && line.kind == ChatLineKind::kInfo) return QBrush(InfoColour());
  return {};
}

void ChatLinesModel::Add(const std::string& text, ChatLineKind kind) {
  const int before = static_cast<int>(lines_.size());
  // The buffer drops its oldest lines once the new one passes the cap.
  if (static_cast<std::size_t>(before) >= kChatLineCap) {
    beginRemoveRows({}, 0, static_cast<int>(kChatLinesDropped) - 1);
    lines_.DropOldest(kChatLinesDropped);
    endRemoveRows();
  }
  const int row = static_cast<int>(lines_.size());
  beginInsertRows({}, row, row);
  lines_.Add(text, kind);
  endInsertRows();
}

int ChatLinesModel::AddWrapped(std::string_view text, std::string_view name, bool info,
                               int availableWidth, const TextWidthFunction& width) {
  const std::string message = ComposeChatMessage(text, name);
  if (message.empty()) return 0;
  const std::vector<std::string> lines = WrapChatMessage(message, availableWidth, width);
  const ChatLineKind kind = info ? ChatLineKind::kInfo : ChatLineKind::kConversation;
  for (const std::string& line : lines)
    Add(line, kind);
  return static_cast<int>(lines.size());
}

void ChatLinesModel::Clear() {
  beginResetModel();
  lines_.Clear();
  endResetModel();
}

}  // namespace qv
