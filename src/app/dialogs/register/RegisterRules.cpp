/*
 * Tests the registration values in a fixed order and returns at the first failure, so each test
 * may rely on those before it.
 */
#include "app/dialogs/register/RegisterRules.h"

namespace zam::app {

QString CheckRegistration(const RegistrationInput &input)
{
    const QString login = input.loginName.trimmed();
    if (login.isEmpty())
        return QStringLiteral("帐号不能为空");
    // front() needs a non-empty string, which the test above ensures.
    const QChar first = login.front();
    // Only the unaccented Latin letters pass: "a1" is accepted, "1a" and "é1" are not.
    if (!((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z')))
        return QStringLiteral("帐号必须以字母开头");
    static const QString forbidden = QStringLiteral("\\/:*\"<>|");
    for (const QChar c : forbidden) {
        if (login.contains(c))
            return QStringLiteral("帐号中不能出现下列任何字符之一\r\n\\ / : * \" < > |");
    }
    if (input.password.trimmed().isEmpty())
        return QStringLiteral("登录密码不能为空");
    // Blanks around either entry do not count: "abc " matches "abc".
    if (input.password.trimmed() != input.confirmPassword.trimmed())
        return QStringLiteral("两次输入的密码不一致");
    if (input.displayName.trimmed().isEmpty())
        return QStringLiteral("呢称不能为空");
    if (input.sex < 0)
        return QStringLiteral("请选择性别");
    if (input.registerCode.trimmed().isEmpty())
        return QStringLiteral("校验码不能为空");
    return {};
}

} // namespace zam::app
