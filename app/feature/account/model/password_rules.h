#pragma once

#include <QString>

namespace tavrel::auth {

/// An e-mail address: local part, "@", domain with a dot and a top-level name of two letters or
/// more; the whole text must match.
bool isValidEmail(const QString& text);
/// A mainland mobile number: 11 ASCII digits, "1" then 3 to 9.
bool isValidMainlandMobile(const QString& text);
/// The trimmed text is an e-mail address or a mainland mobile number.
bool isValidAccount(const QString& account);
/// At least 8 of ASCII letters, ASCII digits and "@$!%*?&", with a letter and a digit; checked
/// on the text as typed (a space, "#" or an ideograph fails it).
bool isValidPassword(const QString& password);

/// 25 for a length of 8 UTF-16 units or more, plus 25 each for a lower-case letter, an
/// upper-case letter and a digit (ASCII): 0, 25, 50, 75 or 100.
int passwordStrengthScore(const QString& password);

/// The meter's level of a score: at most 25 weak, at most 50 medium, at most 75 strong, above
/// that very strong.
enum class PasswordStrengthLevel { weak, medium, strong, veryStrong };
PasswordStrengthLevel passwordStrengthLevel(int score);
/// "弱", "中", "强" or "很强".
QString passwordStrengthText(PasswordStrengthLevel level);

} // namespace tavrel::auth
