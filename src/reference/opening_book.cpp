#include "reference/opening_book.h"

#include <array>
#include <cstring>

#include "platform/native_path.h"

namespace qv {
namespace {

struct BookSlot {
  std::string image;
  std::uint32_t moves = 0;
};

struct Books {
  std::array<BookSlot, kBookSlotCount> slots;
  int current = 0;
};

Books& TheBooks() {
  static Books books;
  return books;
}

std::uint32_t Read(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

}  // namespace

bool SelectBookSlot(int slot) {
  if (slot < 0 || slot >= kBookSlotCount) return false;
  TheBooks().current = slot;
  return true;
}

int CurrentBookSlot() {
  return TheBooks().current;
}

int LoadOpeningBook(const std::string& path) {
  CloseOpeningBook();
  if (path.empty()) return 0;
  std::string image;
  if (!ReadWholeFile(path, image) || image.size() < 8) return 0;
  const bool boo = std::memcmp(image.data(), "BOO!", 4) == 0;
  const bool ugws = std::memcmp(image.data(), "UGWS", 4) == 0;
  if (!boo && !ugws) return 0;
  const std::size_t header = boo ? 12 : 8;
  if (image.size() < header) return 0;
  const std::uint64_t moves = boo ? Read(image, 4, 4) : Read(image, 4, 2);
  std::uint64_t text = boo ? Read(image, 8, 4) : Read(image, 6, 2);
  if (header + 2 * moves > image.size()) return 0;
  if (text == 0) text = image.size() - header - 2 * moves;
  if (header + 2 * moves + text > image.size()) return 0;
  BookSlot& slot = TheBooks().slots[static_cast<std::size_t>(TheBooks().current)];
  slot.image = std::move(image);
  slot.moves = static_cast<std::uint32_t>(moves);
  return 1;
}

void CloseOpeningBook() {
  TheBooks().slots[static_cast<std::size_t>(TheBooks().current)] = BookSlot{};
}

std::uint32_t BookMoveCount() {
  return TheBooks().slots[static_cast<std::size_t>(TheBooks().current)].moves;
}

bool BookLoaded() {
  return !TheBooks().slots[static_cast<std::size_t>(TheBooks().current)].image.empty();
}

}  // namespace qv
