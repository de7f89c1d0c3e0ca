// The lesson side of the session controller on its own: a new game starts
// the lesson over, the quiz button reaches the quiz, and the lesson text is
// let go only once it is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "online/teach_lesson.h"

namespace qv {
namespace {

class TeachLesson : public ::testing::Test {
 protected:
  void SetUp() override { TheTeachLesson() = TeachLessonSession{}; }
  void TearDown() override { TheTeachLesson() = TeachLessonSession{}; }
};

TEST_F(TeachLesson, ANewGameStartsTheLessonOverAndKeepsItsHooks) {
  TeachLessonSession& lesson = TheTeachLesson();
  int quizzes = 0;
  int chunks = 0;
  lesson.openQuiz = [&] { ++quizzes; };
  lesson.sendChunk = [&](std::uint16_t, std::span<const TeachStepWire>, int) { ++chunks; };
  const std::uint8_t mark[4] = {0x34, 2, 0, 0};
  TeachBoardStepCallback(8, mark, nullptr);
  TeachBoardStepCallback(-1, nullptr, nullptr);
  TeachBoardStepCallback(-3, nullptr, nullptr);  // automatic sending on
  TeachBoardStepCallback(-2, nullptr, nullptr);
  lesson.lessonText = "0.\r\n[ ]";
  EXPECT_EQ(quizzes, 1);
  EXPECT_EQ(chunks, 1);
  ASSERT_EQ(lesson.sent.size(), 1u);

  // A student's game: nothing of the teacher's lesson is left, and the
  // student's own board forwards nothing.
  ResetTeachLesson(false);
  EXPECT_TRUE(lesson.sent.empty());
  EXPECT_TRUE(lesson.pending.empty());
  EXPECT_FALSE(lesson.autoSend);
  EXPECT_TRUE(lesson.lessonText.empty());
  TeachBoardStepCallback(8, mark, nullptr);
  TeachBoardStepCallback(-2, nullptr, nullptr);
  EXPECT_TRUE(lesson.pending.empty());
  EXPECT_EQ(quizzes, 1);

  // The teacher's next lesson: the hooks still send, one chunk a send.
  ResetTeachLesson(true);
  TeachBoardStepCallback(8, mark, nullptr);
  EXPECT_EQ(lesson.pending.size(), 1u);  // automatic sending starts off
  TeachBoardStepCallback(-1, nullptr, nullptr);
  EXPECT_EQ(chunks, 2);
  EXPECT_EQ(lesson.sent.size(), 1u);
}

TEST_F(TeachLesson, AFailedSaveKeepsTheLessonTextForTheNextTry) {
  TeachLessonSession& lesson = TheTeachLesson();
  const std::string text = "0.\r\n[ {board} A lesson ]";
  lesson.lessonText = text;
  // A full disk takes the file but not its bytes.
  if (::access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(SaveLessonScript("/dev/full"), 305);
    EXPECT_EQ(lesson.lessonText, text);
  }
  EXPECT_EQ(SaveLessonScript("/no/such/folder/lesson.txt"), 303);
  EXPECT_EQ(lesson.lessonText, text);
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qv-lesson-" + std::to_string(::getpid()));
  EXPECT_EQ(SaveLessonScript(path.string()), 0);
  std::stringstream saved;
  saved << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(saved.str(), text);
  EXPECT_TRUE(lesson.lessonText.empty());
  EXPECT_EQ(SaveLessonScript(path.string()), 305);  // nothing left to save
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace qv
