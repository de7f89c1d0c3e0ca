// The order of an online account's rules, the age and the country, as
// tables of what passes (the field checks are the game layer's, tested there).
#include <gtest/gtest.h>

#include "online/online_account.h"

namespace qv {
namespace {

TEST(OnlineAccountRules, TheAgeCheckComparesTheWholeDate) {
  const CalendarDate today{2026, 12, 17};
  const struct {
    CalendarDate birth;
    bool old;
  } cases[] = {
      {{2013, 12, 17}, true},   // thirteen today
      {{2013, 12, 18}, false},  // thirteen tomorrow
      {{2014, 1, 1}, false},   {{2013, 1, 31}, true},
      {{1990, 6, 1}, true},    {{2000, 13, 1}, false},  // no such month
      {{2000, 1, 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsThirteenOrOlder(c.birth, today), c.old)
        << c.birth.year << "-" << c.birth.month << "-" << c.birth.day;
}

TEST(OnlineAccountRules, TheFormIsCheckedInOrderAndNeedsACountry) {
  const CalendarDate today{2026, 12, 17};
  AccountForm good;
  good.creating = true;
  good.name = "ada";
  good.password = good.confirmation = "engine42";
  good.firstName = "Ada";
  good.lastName = "Byron";
  good.country = "United Kingdom (GB)";
  good.birth = {1990, 6, 1};
  EXPECT_EQ(CheckAccountForm(good, today), AccountFormCheck::kAccepted);

  const struct {
    void (*spoil)(AccountForm&);
    AccountFormCheck check;
  } cases[] = {
      {[](AccountForm& f) { f.name = "9ada"; }, AccountFormCheck::kBadName},
      {[](AccountForm& f) { f.confirmation = "engine43"; }, AccountFormCheck::kPasswordMismatch},
      {[](AccountForm& f) { f.password = f.confirmation = "ada123"; },
       AccountFormCheck::kBadPassword},
      {[](AccountForm& f) { f.firstName = "a@b"; }, AccountFormCheck::kBadFirstName},
      {[](AccountForm& f) { f.lastName = ""; }, AccountFormCheck::kBadLastName},
      {[](AccountForm& f) {
         f.birth = {2013, 12, 18};
       },
       AccountFormCheck::kTooYoung},
      {[](AccountForm& f) { f.country.clear(); }, AccountFormCheck::kNoCountry},
      // The first failing rule is the one shown.
      {[](AccountForm& f) {
         f.name = "x";
         f.firstName = "";
       },
       AccountFormCheck::kBadName},
  };
  for (const auto& c : cases) {
    AccountForm form = good;
    c.spoil(form);
    const AccountFormCheck check = CheckAccountForm(form, today);
    EXPECT_EQ(check, c.check);
    EXPECT_FALSE(AccountFormMessage(check).empty());
  }
  // Modifying keeps the name as it is and asks no age.
  AccountForm modify = good;
  modify.creating = false;
  modify.name = "x";
  modify.birth = {};
  EXPECT_EQ(CheckAccountForm(modify, today), AccountFormCheck::kAccepted);
  EXPECT_EQ(AccountFormMessage(AccountFormCheck::kPasswordMismatch),
            "Password and confirmation mismatch!");
}

}  // namespace
}  // namespace qv
