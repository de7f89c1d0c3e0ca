// The lines of one chat list as a list model: a ChatLineBuffer behind it,
// with the colour kind of each line as its foreground. Adding past the cap
// drops the oldest lines, which the model reports as removed rows.
#pragma once

#include <QAbstractListModel>

#include "community/chat_line_buffer.h"

namespace qv {

class ChatLinesModel final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // One display line.
  void Add(const std::string& text, ChatLineKind kind);
  // Composes and wraps one message; returns the display lines added.
  int AddWrapped(std::string_view text, std::string_view name, bool info, int availableWidth,
                 const TextWidthFunction& width);
  void Clear();
  const ChatLineBuffer& Lines() const { return lines_; }

 private:
  ChatLineBuffer lines_;
};

}  // namespace qv
