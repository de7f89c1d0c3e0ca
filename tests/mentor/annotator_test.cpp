// The game analysis's request as the annotator takes it: the stretch's moves
// by ply, the entries' scores and lines, book positions unanalysed, and the
// explanation of one move without grading or summary.
#include "mentor/annotator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "chess/notation.h"
#include "game/engine/game_analysis.h"
#include "game/game_cursor.h"
#include "mentor/commentary/message_table.h"

namespace qv {
namespace {

MoveRecord Legal(const Board88& board, int side, const char* text) {
  MoveRecord move;
  EXPECT_TRUE(LegalMoveFromText(move, text, board, side)) << text;
  return move;
}

class AnnotateRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCommentaryLookup([](const std::string&, int id, int k1, int k2) {
      return std::to_string(id) + "/" + std::to_string(k1) + "/" + std::to_string(k2) + " %s";
    });
    Board88 board;
    SetInitialPosition(board);
    start_ = board;
    int side = kWhite;
    for (const char* text : {"e4", "e5", "Nf3", "Nc6"}) {
      MoveRecord move = Legal(board, side, text);
      moves_.push_back(move);
      MakeMove(move, board);
      side = OtherSide(side);
    }
    entries_.resize(moves_.size() + 1);
    for (std::size_t i = 0; i < moves_.size(); ++i) {
      entries_[i].variation[0] = moves_[i];
      entries_[i].variationLength = 1;
    }
  }
  void TearDown() override { SetCommentaryLookup(nullptr); }

  std::map<int, std::string> Annotate(AnnotationRequest request) {
    std::map<int, std::string> comments;
    request.moves = moves_.data();
    request.entries = entries_.data();
    request.comment = [&](int index, const std::string& text) { comments[index] = text; };
    AnnotateRequest(request);
    return comments;
  }

  Board88 start_;
  std::vector<MoveRecord> moves_;
  std::vector<AnalysisEntry> entries_;
};

TEST_F(AnnotateRequestTest, AGameIsCommentedByPlyWithItsSummary) {
  // The opening's first two moves were the book's.
  entries_[0].variationLength = -1;
  entries_[1].variationLength = -1;
  AnnotationRequest request;
  request.startBoard = start_;
  request.firstPly = 0;
  request.lastPly = 4;
  const auto comments = Annotate(request);
  ASSERT_EQ(comments.size(), 5u);
  EXPECT_TRUE(comments.count(-1));
  EXPECT_NE(comments.at(0).find("134/0/0"), std::string::npos) << comments.at(0);
  // The first move after the book leaves it.
  EXPECT_NE(comments.at(2).find("141/0/0"), std::string::npos) << comments.at(2);
  EXPECT_NE(comments.at(-1).find("187/1/0 1, 0"), std::string::npos) << comments.at(-1);
}

// The Blunder Alert's "Why?": the user's move explained against the
// mentor's, with the caller's text when the mentor had nothing better.
TEST_F(AnnotateRequestTest, AnExplanationHasNoSummary) {
  Board88 board = start_;
  for (int i = 0; i < 3; ++i) {
    MoveRecord move = moves_[static_cast<std::size_t>(i)];
    MakeMove(move, board);
  }
  entries_[3].variation[0] = Legal(board, kBlack, "d6");
  entries_[3].score = -30;
  entries_[4].score = 60;
  AnnotationRequest request;
  request.startBoard = board;
  request.startSide = kBlack;
  request.firstPly = 3;
  request.lastPly = 4;
  request.explanation = true;
  auto comments = Annotate(request);
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_NE(comments.at(3).find("154/1/0"), std::string::npos) << comments.at(3);
  EXPECT_NE(comments.at(3).find("d6"), std::string::npos) << comments.at(3);
  request.extraText = "Unfortunately, there is no better move";
  comments = Annotate(request);
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_NE(comments.at(3).find(request.extraText), std::string::npos) << comments.at(3);
  EXPECT_EQ(comments.at(3).find("154/"), std::string::npos) << comments.at(3);
}

}  // namespace
}  // namespace qv
