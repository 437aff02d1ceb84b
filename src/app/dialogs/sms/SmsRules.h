#pragma once

#include "app/dialogs/sms/SmsServices.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace zam::app::sms {

inline constexpr int MaxSMSInputLength = 900;
inline constexpr int SMSPieceBytes = 140;

// Pieces the text takes: one per started 140 GBK bytes (140 ASCII or 70 Chinese characters), times the recipients.
int CountSMSPieces(const QString &text, int recipients);

// The counter line under the input; multiplier < 0 leaves the "×(n)" part out.
QString CounterText(const QString &text, int multiplier);

// Exactly eleven digits; anything else is refused before a request goes out.
bool IsMobileNumber(const QString &number);

// The free-number line split at "," into trimmed, non-empty numbers, in order.
QStringList SplitMobiles(const QString &line);

// What the number entry makes of a new text with the caret at the end: a comma after a complete number.
QString AutoCommaMobiles(const QString &text);

// "(-9999:号码有误)" and friends; empty for 0.
QString SendResultReason(int result);

QString QuotaText(const SmsAllowance &allowance);

// The SMS records page through the web login: the web address with Login.aspx and the login, the password digest
// (lowercase MD5 hex) and the target page, each in Base64; empty without a web address.
QString SmsManageAddress(const QString &webUrl, const QString &loginName, const QString &passwordMd5Hex);

} // namespace zam::app::sms
