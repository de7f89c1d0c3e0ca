#include "net/lan_containers.h"

#include <algorithm>

namespace qv {

void CStdObject::Reset() {
  key = 0;
  value = 0;
  name.fill('\0');
}

void CStdObject::SetName(std::string_view text) {
  name.fill('\0');
  std::size_t length = std::min(text.size(), name.size() - 1);
  std::copy_n(text.data(), length, name.data());
}

std::string_view CStdObject::Name() const {
  std::size_t length = 0;
  while (length < name.size() && name[length] != '\0')
    ++length;
  return {name.data(), length};
}

bool CStdVectorEx::Create(int newCapacity) {
  count = 0;
  if (newCapacity >= 0 && AllocateStorage(newCapacity)) {
    capacity = newCapacity;
    return true;
  }
  capacity = 0;
  return false;
}

void CStdVectorEx::Destroy() {
  FreeStorage();
  count = 0;
  capacity = 0;
}

void CStdVectorEx::RemoveAll() {
  for (int i = 0; i < count; ++i) {
    if (CStdObject* element = ElementAt(i)) element->Clear();
    DestructAt(i);
  }
  count = 0;
}

CStdObject* CStdVectorEx::Add(int elementKey) {
  if (elementKey == 0 || count >= capacity) return nullptr;
  CStdObject* element = ConstructAt(count, elementKey);
  if (element != nullptr) ++count;
  return element;
}

bool CStdVectorEx::RemoveAt(int index) {
  if (index < 0 || index >= count) return false;
  if (CStdObject* element = ElementAt(index)) element->Clear();
  if (!DestructAt(index)) return false;
  --count;
  if (index != count) MoveElement(index, count);
  return true;
}

int CStdVectorEx::FindByKey(int elementKey) {
  for (int i = 0; i < count; ++i) {
    CStdObject* element = KeyedElementAt(i);
    if (element != nullptr && element->key == elementKey) return i;
  }
  return -1;
}

CStdObject* CStdVectorEx::GetAt(int index) {
  return index >= 0 && index < count ? ElementAt(index) : nullptr;
}

}  // namespace qv
