// An opening book (".OBK") as the book editor opens it: the file model, the
// editor's tree and text store made from it, the main line moved to the front
// and the whole written back. What the editor writes must open again and
// write the same bytes a second time, and its sibling links must agree
// both ways.
#include <string>

#include "fuzz_entry.h"
#include "reference/book_editor_model.h"

namespace {

std::string WriteBack(const qv::BookFileModel& model, int frontNode) {
  qv::BookTree tree;
  tree.BuildFromFile(model);
  qv::BookTextStore texts;
  texts.LoadFromFile(model);
  FuzzCheck(tree.UsedCount() == static_cast<int>(model.MoveCount()) + 1);
  std::string text;
  for (int slot : tree.PreOrder())
    for (int type : {128, 129, 130})
      texts.GetNodeText(tree.Node(slot).textKey, type, text);
  FuzzCheck(qv::CountFaultyBraceTexts(tree, texts) >= 0);
  if (model.MoveCount() > 0)
    tree.MoveLineToFront(1 + frontNode % static_cast<int>(model.MoveCount()));
  const qv::BookFileModel written = qv::WriteBookTree(tree, texts);
  FuzzCheck(written.MoveCount() == model.MoveCount());
  FuzzCheck(written.textRecords == texts.LiveRecords());
  FuzzCheck(written.textArea.size() == texts.LiveSize());
  // (The look-back is linear per node; a small book is enough to try it.)
  for (int node = 0; node < static_cast<int>(written.MoveCount()) && node < 512; ++node) {
    const int prev = written.PrevSibling(node);
    FuzzCheck(prev < 0 || written.NextSibling(prev) == node);
  }
  return qv::BookFileBytes(written);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  qv::BookFileModel model;
  if (qv::OpenBookImage(model, bytes) != qv::kBookFileOk) return 0;
  const int front = size > 0 ? data[size - 1] : 0;
  const std::string once = WriteBack(model, front);
  qv::BookFileModel again;
  FuzzCheck(qv::OpenBookImage(again, once) == qv::kBookFileOk);
  FuzzCheck(WriteBack(again, 0) == qv::BookFileBytes(again));
  return 0;
}
