/*
 * Loads the shipped opening book, then feeds the loader small hand-made files to pin which ones it
 * accepts or refuses. The chosen slot and the loaded book live outside the test, so each step
 * starts from what the one before left.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "reference/opening_book.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string Write(const std::string& name, const std::string& bytes) {
  const fs::path path = fs::temp_directory_path() / (name + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

TEST(MentorBook, TheShippedBookLoadsAndDamagedFilesAreRefused) {
  SelectBookSlot(4);
  ASSERT_EQ(LoadOpeningBook(std::string(QV_PROGRAM_DIR) + "/Data/Opening Books/Mentor.obk"), 1);
  EXPECT_GT(BookMoveCount(), 100000u);
  EXPECT_FALSE(SelectBookSlot(6));
  EXPECT_EQ(CurrentBookSlot(), 4);

  struct Case {
    const char* what;
    std::string bytes;
    int loaded;
  };
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes inside; built from a plain pointer, the first row would end
  // after its four letters.
  const Case cases[] = {
      {"no magic", "BOOK\0\0\0\0\0\0\0\0"s, 0},
      {"too short", "BOO!"s, 0},
      {"words past the end", "BOO!\x05\0\0\0\0\0\0\0\x0c\xdc"s, 0},
      {"text past the end", "BOO!\x01\0\0\0\x09\0\0\0\x0c\xdc"s, 0},
      {"text size 0 means the rest", "BOO!\x01\0\0\0\0\0\0\0\x0c\xdc\0\0\0\0"s, 1},
      {"short form", "UGWS\x01\0\0\0\x0c\xdc"s, 1},
  };
  for (const Case& c : cases) {
    const std::string path = Write("qv_book_", c.bytes);
    EXPECT_EQ(LoadOpeningBook(path), c.loaded) << c.what;
    // A refused load leaves no book open either: the first row runs while the shipped one is still
    // loaded.
    EXPECT_EQ(BookLoaded(), c.loaded == 1) << c.what;
    fs::remove(path);
  }
  CloseOpeningBook();
  EXPECT_FALSE(BookLoaded());
}

}  // namespace
}  // namespace qv
