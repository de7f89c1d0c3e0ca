#include "gui/clipboard/annotation_type.h"

namespace qv {
namespace {

std::function<int(QWidget*)>& Asker() {
  static std::function<int(QWidget*)> asker;
  return asker;
}

}  // namespace

int AskAnnotationType(QWidget* owner) {
  return Asker() ? Asker()(owner) : -1;
}

void SetAnnotationTypeAsker(std::function<int(QWidget* owner)> asker) {
  Asker() = std::move(asker);
}

}  // namespace qv
