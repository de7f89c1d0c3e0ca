/*
 * Checks which of two competing prompts stays current and which waits, and how the prompt texts
 * are cut to size. Statuses and online messages go into one queue, where each call reports whether
 * its prompt became pending, was kept for later or met the switched-off state. Close then hands
 * back the kept prompts one at a time, and the status returns to idle once none is left. The text
 * tests need no queue.
 */
#include "online/status_prompt.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(StatusPromptQueue, APromptOutrankedIsKeptAndShownNext) {
  StatusPromptQueue prompts;
  EXPECT_EQ(prompts.Status(), kStatusIdle);
  EXPECT_EQ(prompts.SetStatus(8, 1), PromptOutcome::kPending);  // searching, stored 10
  prompts.MarkShown();
  // A reply message of priority 7 is outranked by the stored 10 and waits.
  EXPECT_EQ(prompts.ShowOnlineMessage(101, 7), PromptOutcome::kKept);
  // Repeating the same code and priority still answers kKept but adds no second entry, so the
  // count below stays at 1.
  EXPECT_EQ(prompts.ShowOnlineMessage(101, 7), PromptOutcome::kKept);  // once only
  EXPECT_EQ(prompts.KeptCount(), 1u);
  EXPECT_EQ(prompts.Status(), 8);
  const auto next = prompts.Close();
  ASSERT_TRUE(next.has_value());
  EXPECT_TRUE(next->isMessage);
  EXPECT_EQ(next->code, 101);
  EXPECT_EQ(prompts.Status(), kStatusMessage);
  EXPECT_FALSE(prompts.Close().has_value());
  EXPECT_EQ(prompts.Status(), kStatusIdle);
}

TEST(StatusPromptQueue, PriorityRulesOfBothProducers) {
  struct Step {
    bool message;
    int code;
    int priority;
    PromptOutcome expected;
  };
  // The steps share one queue, so each outcome depends on the prompt left current by the steps
  // before it.
  const Step steps[] = {
      {true, 120, 3, PromptOutcome::kPending},
      {true, 121, 3, PromptOutcome::kKept},     // equal: not replaced
      {false, 12, 1, PromptOutcome::kPending},  // 10 >= 3
      {false, 13, 0, PromptOutcome::kKept},     // 0 < 10
      {true, 137, 0, PromptOutcome::kPending},  // a match start replaces anything
      {false, 45, 1, PromptOutcome::kSwitchedOff},
  };
  StatusPromptQueue prompts;
  for (const Step& s : steps) {
    const PromptOutcome got = s.message ? prompts.ShowOnlineMessage(s.code, s.priority)
                                        : prompts.SetStatus(s.code, s.priority);
    EXPECT_EQ(got, s.expected) << s.code;
  }
  EXPECT_EQ(prompts.Status(), kStatusSwitchedOff);
  // Only 121 and 13 wait: 120 and 12 were replaced while current, and a replaced prompt is not
  // kept.
  EXPECT_EQ(prompts.KeptCount(), 2u);
  // The kept prompts come back, highest first (121 at 3 before 13 at 0).
  EXPECT_EQ(prompts.Close()->code, 121);
  EXPECT_EQ(prompts.Close()->code, 13);
}

TEST(StatusPromptQueue, TheResumeWaitGivesWayToAnyQuestion) {
  StatusPromptQueue prompts;
  prompts.SetResumeWait();
  EXPECT_EQ(prompts.Status(), kStatusResumeWait);
  // Priority 0 does not end the wait, while the next call at priority 1 does.
  EXPECT_EQ(prompts.SetStatus(0, 0), PromptOutcome::kKept);
  EXPECT_EQ(prompts.SetStatus(12, 1), PromptOutcome::kPending);
  // Reset drops the kept status 0 as well as the current prompt.
  prompts.Reset();
  EXPECT_EQ(prompts.KeptCount(), 0u);
  EXPECT_EQ(prompts.Status(), kStatusIdle);
}

TEST(StatusPromptQueue, KeepsABoundedNumber) {
  StatusPromptQueue prompts;
  prompts.SetStatus(30, 9);
  // The codes differ because a repeated one would be stored once and never fill the queue.
  for (int code = 100; code < 100 + 3 * kMaxKeptPrompts; ++code)
    prompts.ShowOnlineMessage(code, 7);
  EXPECT_EQ(prompts.KeptCount(), static_cast<std::size_t>(kMaxKeptPrompts));
  EXPECT_EQ(prompts.Close()->code, 100);  // the first raised first
}

TEST(PromptTexts, AreBoundedToThePromptsSize) {
  const std::string longName(400, 'n');
  EXPECT_EQ(FormatPromptText("Player %s has left", longName.c_str()).size(),
            static_cast<std::size_t>(kPromptTextSize - 1));
  EXPECT_EQ(FormatPromptText("%d", 7), "7");
  // Each part has 200 characters, so the limit applies to the joined 400.
  EXPECT_EQ(AppendServiceError(std::string(200, 'a'), std::string(200, 'b')).size(),
            static_cast<std::size_t>(kPromptTextSize - 1));
  EXPECT_EQ(AppendServiceError("Failed: ", "Timeout"), "Failed: Timeout");
}

TEST(PromptTexts, AnUnlistedClansInvitationIsDeclined) {
  // Without a clan entry there is no text to ask with, which the caller sees as an empty optional.
  EXPECT_FALSE(ClanInvitationText(nullptr, false).has_value());
  const ClanSummary clan{"ivan", "Rooks"};
  EXPECT_EQ(*ClanInvitationText(&clan, false),
            "ivan invited you to join the Rooks clan. Do you accept?");
  EXPECT_NE(ClanInvitationText(&clan, true)->find("banish"), std::string::npos);
}

}  // namespace
}  // namespace qv
