#pragma once

#include <QString>

namespace zam::app {

struct RegistrationInput
{
    QString loginName;
    QString password;
    QString confirmPassword;
    QString displayName;
    int sex = -1; // -1: none chosen, 0 "男", 1 "女"
    QString registerCode;
};

// The first thing wrong with the values, in the order the dialog checks them, as the text it shows; empty when they
// may be sent. Texts are compared trimmed.
QString CheckRegistration(const RegistrationInput &input);

} // namespace zam::app
