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

/// Where a verification code goes: either kind of address, or only the one a form asks for.
enum class CodeAddress { phoneOrEmail, phone, email };
/// What is wrong with the trimmed `account` as the address of a code, before anything is sent:
/// "账号格式不正确" when it is neither a mainland mobile number nor an e-mail address,
/// "手机号格式不正确" / "邮箱格式不正确" when a form asks for one kind; empty when it is fine
/// (an empty account is each page's own message).
QString codeAddressProblem(const QString& account, CodeAddress kind);

/// Every new password (registration, binding, recovery, change) follows `isValidPassword`;
/// this is the message where the page has none of its own.
inline const QString kPasswordRuleMessage = QStringLiteral("密码至少8位，且需包含字母和数字");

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
