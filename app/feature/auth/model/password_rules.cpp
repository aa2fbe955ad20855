#include "password_rules.h"

#include <QRegularExpression>

namespace tavrel::auth {

namespace {

// `\d` would also match other scripts' digits under Unicode matching: the rules want 0 to 9 only.
const QRegularExpression& emailRule()
{
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}")));
    return rule;
}

const QRegularExpression& mobileRule()
{
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(QStringLiteral("1[3-9][0-9]{9}")));
    return rule;
}

const QRegularExpression& passwordRule()
{
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(QStringLiteral("(?=.*[a-zA-Z])(?=.*[0-9])[a-zA-Z0-9@$!%*?&]{8,}")));
    return rule;
}

bool containsIn(const QString& text, char16_t first, char16_t last)
{
    for (const QChar c : text)
        if (c.unicode() >= first && c.unicode() <= last) return true;
    return false;
}

} // namespace

bool isValidEmail(const QString& text)
{
    return emailRule().match(text).hasMatch();
}

bool isValidMainlandMobile(const QString& text)
{
    return mobileRule().match(text).hasMatch();
}

bool isValidAccount(const QString& account)
{
    const QString trimmed = account.trimmed();
    return isValidEmail(trimmed) || isValidMainlandMobile(trimmed);
}

QString codeAddressProblem(const QString& account, CodeAddress kind)
{
    const QString trimmed = account.trimmed();
    switch (kind) {
    case CodeAddress::phoneOrEmail: return isValidAccount(trimmed) ? QString() : QStringLiteral("账号格式不正确");
    case CodeAddress::phone: return isValidMainlandMobile(trimmed) ? QString() : QStringLiteral("手机号格式不正确");
    case CodeAddress::email: return isValidEmail(trimmed) ? QString() : QStringLiteral("邮箱格式不正确");
    }
    return QStringLiteral("账号格式不正确");
}

bool isValidPassword(const QString& password)
{
    return passwordRule().match(password).hasMatch();
}

int passwordStrengthScore(const QString& password)
{
    int score = password.size() >= 8 ? 25 : 0;
    if (containsIn(password, u'a', u'z')) score += 25;
    if (containsIn(password, u'A', u'Z')) score += 25;
    if (containsIn(password, u'0', u'9')) score += 25;
    return score;
}

PasswordStrengthLevel passwordStrengthLevel(int score)
{
    if (score <= 25) return PasswordStrengthLevel::weak;
    if (score <= 50) return PasswordStrengthLevel::medium;
    if (score <= 75) return PasswordStrengthLevel::strong;
    return PasswordStrengthLevel::veryStrong;
}

QString passwordStrengthText(PasswordStrengthLevel level)
{
    switch (level) {
    case PasswordStrengthLevel::weak: return QStringLiteral("弱");
    case PasswordStrengthLevel::medium: return QStringLiteral("中");
    case PasswordStrengthLevel::strong: return QStringLiteral("强");
    case PasswordStrengthLevel::veryStrong: return QStringLiteral("很强");
    }
    return QStringLiteral("弱");
}

} // namespace tavrel::auth
