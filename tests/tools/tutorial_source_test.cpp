// The tutorial expander: what it writes reads back through the tutorial
// reader and writes again byte for byte, and content the chess model
// contradicts is refused with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lessons/tutorials/tutorial_file.h"
#include "tutorial_source.h"

namespace qv::tools {
namespace {

// Both tests put this before their source. The word after "clips" is the prefix of the clip names
// expected below, such as t_01.
const char* const kHeader = "title T\nfolder A/B\nclips t\n";

TEST(TutorialSource, ExpandedFileRoundTripsThroughTheReader) {
  // The first page sets up its position from a FEN and asks a question; the second places pieces,
  // plays a move and jumps back to the first page's label.
  const std::string source = std::string(kHeader) +
                             "part 0 0\n"
                             "page @first\n"
                             "fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1\n"
                             "say Castle now.\n"
                             "ask-move Castle on the king side. | O-O | Yes. | No.\n"
                             "page\n"
                             "place w Kh1 kh8 Pb7\n"
                             "play b8=Q\n"
                             "say A new queen.\n"
                             "jump @first\n";
  ExpandedTutorial tutorial;
  std::string error;
  ASSERT_TRUE(ExpandTutorialSource(source, "t.txt", tutorial, error)) << error;
  const std::string bytes = TutorialFileBytes(tutorial);

  std::vector<TutorialPage> pages;
  ASSERT_TRUE(ParseTutorialText(bytes, pages));
  // Fatal on a mismatch, because both pages are indexed below.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].label, "first");
  EXPECT_EQ(NormalizeTutorialText(pages[0].narration), "Castle now.");
  // O-O comes out as two from-to pairs, king e1g1 and then rook h1f1.
  EXPECT_NE(pages[0].commands.find(";Se1g1Sh1f1;"), std::string::npos) << pages[0].commands;
  // A promotion slides the pawn to b8, then puts a white queen there; one search string pins the
  // order.
  EXPECT_NE(pages[1].commands.find("{S:b7b8}{P:WQb8}{M:B}"), std::string::npos)
      << pages[1].commands;
  EXPECT_EQ(TutorialFileText(pages), bytes);

  // Two narrations and the question, each spoken from its own words.
  std::vector<std::string> clips;
  for (const ClipLine& clip : tutorial.clips)
    clips.push_back(clip.name + "=" + clip.words);
  // Order counts here: the question's clip precedes its page's narration, although the source has
  // "say" first. The replies "Yes." and "No." get no clip.
  EXPECT_EQ(clips, (std::vector<std::string>{"t_01q=Castle on the king side.", "t_01=Castle now.",
                                             "t_02=A new queen."}));
  EXPECT_NE(pages[0].commands.find("{W:t_01}"), std::string::npos);
  EXPECT_NE(pages[0].commands.find("{W:t_01q}"), std::string::npos);
}

TEST(TutorialSource, ContentTheModelContradictsIsRefused) {
  // Each body breaks one rule. With Kf7 and Qg5 against kh8, Black still has Kh7, so it is no
  // stalemate; "part 1 3" follows a single page, so page 2 comes next, not 3.
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {"page\nplace w Kh1 Ra1\nsay x\n", "not a chess position"},
      {"page\nplace w Kh1 ka8 Ra1\nsay x\n", "left in check"},
      {"page\nstart\nask-move Go | e2e5 | y | n\n", "not a legal move"},
      {"page\nstart\nask-mate Mate | y | n\n", "no mate"},
      {"page\nstart\nplay e4 e4\nsay x\n", "not a legal move"},
      {"page\nplace b Kf7 kh8 Qg5\nexpect stalemate\nsay x\n", "is play, not stalemate"},
      {"page\nstart\nmoves d1\nsay x\n", "has no move"},
      {"page\nsay one\npart 1 3\npage\nsay two\n", "should start on page 3"},
      {"pages 3\npage\nsay one\n", "needs 3"},
      {"page\nsay {W:x} braces\n", "braces"},
      {"page\nask-choice Which | a | x | b | y | 3\n", "not one of them"},
  };
  for (const auto& c : cases) {
    ExpandedTutorial tutorial;
    std::string error;
    EXPECT_FALSE(ExpandTutorialSource(std::string(kHeader) + c.body, "t.txt", tutorial, error))
        << c.body;
    // Only a fragment is matched, so the rest of the message may change freely.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.body << " gave: " << error;
  }
}

}  // namespace
}  // namespace qv::tools
