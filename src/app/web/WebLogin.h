#pragma once

// The automatic login of a web panel: placeholders, the three ways of logging in, and the accounts' text for the
// server. Values reach a page only as data: percent-encoded in an address or a form body, JSON arguments of our
// script in the page.

#include "app/services/MainRecords.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace zam::app::web {

// How a panel logs in (TWebPanel::NavigateType).
enum class PanelLoginType { Get = 0, Post = 1, InPage = 2 };
PanelLoginType LoginTypeOf(const TWebPanel &panel);
// "GET" -> 0, "POST" -> 1 (letter case ignored), anything else 2.
uint8_t NavigateTypeFromMethod(const QString &method);

struct LoginValues
{
    QString LoginName;
    QString Password;
};

// Every placeholder replaced, ignoring letter case: the login name, the password and their MD5 texts; with base64
// also the four Base64 forms. encode: each value percent-encoded (for an address).
QString ReplaceLoginPlaceholders(const QString &text, const LoginValues &values, bool base64, bool encode);

// True when the panel's address or fields hold a placeholder ("[%" or "%]").
bool PanelNeedsAccount(const TWebPanel &panel);

// The account a panel opens with: the one at index when the panel has accounts, else none.
std::optional<LoginValues> AccountAt(const TWebPanel &panel, int index);

struct PostField
{
    QString Name;
    QString Value;
};
// The pairs of PostFields: split at ",", each at its first "="; empty pairs are skipped.
QList<PostField> SplitPostFields(const QString &postFields);

// The name of the pair that names the submit element of an in-page login.
inline constexpr const char *SubmitButtonField = "QJMURO_SUBMIT_BTN";

// GET: the panel's address with the fields as its query (joined with "&"), placeholders replaced after the joining.
QUrl GetLoginUrl(const TWebPanel &panel, const std::optional<LoginValues> &account);
// POST: the form body of the fields, placeholders replaced in the values.
QByteArray PostLoginBody(const TWebPanel &panel, const std::optional<LoginValues> &account);

// In-page: the fields to fill ([[name, value], ...] without the submit pair) and the submit element's name.
struct InPageLogin
{
    QJsonArray Fields;
    QString SubmitName;
};
InPageLogin MakeInPageLogin(const TWebPanel &panel, const std::optional<LoginValues> &account);
// The function body that fills and submits a page's login form; args = [fields, submitName]. It answers the number
// of elements clicked, or -1 when no login form was found.
QString InPageLoginScript();

// A mail panel: its name holds "邮件", "邮箱" or "信箱".
bool IsMailPanel(const TWebPanel &panel);
// The web mail's login address: the template's three "%s" become the user, the domain and the password (each
// percent-encoded); invalid when the template lacks them or is not a web address.
QUrl WebMailLoginUrl(const QString &loginTemplate, const QString &user, const QString &domain, const QString &password);

// Scheme, host and port equal (host letter case ignored, default ports filled in).
bool SameOrigin(const QUrl &a, const QUrl &b);

// The accounts of every panel as the server procedure "SetWebTabAcounts" takes them: per account the panel id, login
// name, password, title and explanation each followed by LF, then CR.
QString WebTabAcountsText(const std::vector<TWebPanel> &panels);
// The answer of "GetWebTabAcounts": accounts appended to the panels with their id; broken lines are skipped.
void AddWebTabAcounts(std::vector<TWebPanel> &panels, const QString &argOut);

} // namespace zam::app::web
