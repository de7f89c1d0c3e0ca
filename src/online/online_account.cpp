/*
 * Validates an account form rule by rule and turns the outcome into dialog text. CheckAccountForm
 * takes the form and today's date and stops at the first rule that fails, so one result stands for
 * the whole form. AccountFormMessage maps that result to its text. Nothing is kept between calls.
 */
#include "online/online_account.h"

#include "game/players/rated_games.h"

namespace qv {

// Subtracts the years, then takes one off while this year's birthday is still ahead. Thirteen
// calendar years after a birth on 15 June, 14 June gives 13 - 1 = 12 and false, 15 June gives 13
// and true.
bool IsThirteenOrOlder(const CalendarDate& birth, const CalendarDate& today) {
  // A default CalendarDate has month 0 and stops here; its year 0 would otherwise give an age of
  // about two thousand and pass.
  if (birth.month < 1 || birth.month > 12 || birth.day < 1 || birth.day > 31) return false;
  int age = today.year - birth.year;
  if (today.month < birth.month || (today.month == birth.month && today.day < birth.day)) --age;
  return age >= 13;
}

AccountFormCheck CheckAccountForm(const AccountForm& form, const CalendarDate& today) {
  // Name and birth date are tested only for a new account, so editing an existing one ignores this
  // rule and the age.
  if (form.creating && !IsValidAccountName(form.name)) return AccountFormCheck::kBadName;
  if (form.password != form.confirmation) return AccountFormCheck::kPasswordMismatch;
  // The name goes in too, so it matters here even when its own check was skipped.
  if (!IsValidPassword(form.password, form.name)) return AccountFormCheck::kBadPassword;
  if (!IsValidPersonName(form.firstName)) return AccountFormCheck::kBadFirstName;
  if (!IsValidPersonName(form.lastName)) return AccountFormCheck::kBadLastName;
  if (form.creating && !IsThirteenOrOlder(form.birth, today)) return AccountFormCheck::kTooYoung;
  // No country chosen is never sent as a made-up one.
  if (form.country.empty()) return AccountFormCheck::kNoCountry;
  return AccountFormCheck::kAccepted;
}

std::string AccountFormMessage(AccountFormCheck check) {
  switch (check) {
    case AccountFormCheck::kAccepted:
      return {};
    case AccountFormCheck::kBadName:
      return "Your username must fulfill the following requirements\n\n\n     The username "
             "consists of ASCII characters a-z, A-Z, 0-9, the symbols . - _\n     The username "
             "must be between 3 and 15 characters long\n     The username must start with a "
             "letter";
    case AccountFormCheck::kPasswordMismatch:
      return "Password and confirmation mismatch!";
    case AccountFormCheck::kBadPassword:
      return "Your password must fulfill the following requirements:\n\n\n     The password is "
             "case sensitive. It consists of letters and numbers and must contain one of "
             "each.\n     It may also contain underscores (_), dots (.) and dashes (-).\n     The "
             "password must be between 6 and 16 characters long.\n     The username can not "
             "appear in the password.";
    case AccountFormCheck::kBadFirstName:
      return "Your first name must fulfill the following requirements\n\n\n     The first name "
             "must not contain one of the following characters < > | && * @ \n     The first "
             "name must be between 1 and 32 characters long";
    case AccountFormCheck::kBadLastName:
      return "Your last name must fulfill the following requirements\n\n\n     The last name "
             "must not contain one of the following characters < > | && * @ \n     The last "
             "name must be between 1 and 32 characters long";
    case AccountFormCheck::kTooYoung:
      return "Players under 13 have to create their account on the service's web site.";
    case AccountFormCheck::kNoCountry:
      return "Please choose your country.";
  }
  // Reached only by a value outside the enumeration.
  return {};
}

}  // namespace qv
