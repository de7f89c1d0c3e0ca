// The rules an online account's data must meet before the program sends it
// to the service: the account name, the password, the first and last names,
// the chosen country and the age of a new player. The account dialogs show
// the message of the first rule that fails.
//
// The field checks themselves are the game layer's (IsValidAccountName,
// IsValidPassword, IsValidPersonName); this adds their order, the age and
// the country.
#pragma once

#include <string>

namespace qv {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};
// Thirteen whole years old on today's date (the day and month count).
bool IsThirteenOrOlder(const CalendarDate& birth, const CalendarDate& today);

// What the account dialog read.
struct AccountForm {
  bool creating = false;
  std::string name;
  std::string password;
  std::string confirmation;
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string country;  // the chosen line, "Name (CODE)"; empty when none
  CalendarDate birth;
};

enum class AccountFormCheck {
  kAccepted,
  kBadName,
  kPasswordMismatch,
  kBadPassword,
  kBadFirstName,
  kBadLastName,
  kTooYoung,
  kNoCountry,
};
// The rules in the dialog's order; the first that fails.
AccountFormCheck CheckAccountForm(const AccountForm& form, const CalendarDate& today);
// The text the dialog shows for a failed rule (empty when accepted).
std::string AccountFormMessage(AccountFormCheck check);

}  // namespace qv
