/*
 * Turns a panel's address, its PostFields and a chosen account into what a login needs: an address
 * for GET, a form body for POST, or field pairs and a script for the loaded page. The three ways
 * share ReplaceLoginPlaceholders but differ in when values are percent-encoded and in whether the
 * Base64 forms are replaced. The web mail address, the origin check and the account text exchanged
 * with the server are made here too. The functions keep no state between calls.
 */
#include "app/web/WebLogin.h"

#include "base/Digests.h"
#include "base/TextUtils.h"

#include <QJsonDocument>

#include <algorithm>

namespace zam::app::web {

// A number other than 0 and 1 falls to InPage, in step with NavigateTypeFromMethod, which stores 2
// for a method it does not know.
PanelLoginType LoginTypeOf(const TWebPanel &panel)
{
    switch (panel.NavigateType) {
    case 0:
        return PanelLoginType::Get;
    case 1:
        return PanelLoginType::Post;
    default:
        return PanelLoginType::InPage;
    }
}

uint8_t NavigateTypeFromMethod(const QString &method)
{
    if (method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0)
        return 0;
    if (method.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0)
        return 1;
    return 2;
}

namespace {

QString md5Of(const QString &s)
{
    return StringToMD5Hex(s);
}

QString base64Of(const QString &s)
{
    return Base64EncodeStr(s);
}

QString replaceAll(QString text, const QString &placeholder, const QString &value, bool encode)
{
    const QString v = encode ? QString::fromLatin1(QUrl::toPercentEncoding(value)) : value;
    int at = 0;
    // The search goes on behind the inserted value, so a value that holds the placeholder itself
    // is not replaced again and the loop ends.
    while ((at = text.indexOf(placeholder, at, Qt::CaseInsensitive)) >= 0) {
        text.replace(at, placeholder.size(), v);
        at += v.size();
    }
    return text;
}

} // namespace

// MD5 and Base64 are taken from the raw values and percent-encoding comes last, so a "+" or "="
// from Base64 survives in an address. The BASE64_MD5 forms encode the MD5 hex text, not the
// digest's bytes. Without base64 those four placeholders stay in the text as they are.
QString ReplaceLoginPlaceholders(const QString &text, const LoginValues &values, bool base64, bool encode)
{
    const QString md5Name = md5Of(values.LoginName);
    const QString md5Password = md5Of(values.Password);
    QString out = text;
    out = replaceAll(out, QStringLiteral("[%LoginName%]"), values.LoginName, encode);
    out = replaceAll(out, QStringLiteral("[%Password%]"), values.Password, encode);
    out = replaceAll(out, QStringLiteral("[%MD5_LoginName%]"), md5Name, encode);
    out = replaceAll(out, QStringLiteral("[%MD5_Password%]"), md5Password, encode);
    if (base64) {
        out = replaceAll(out, QStringLiteral("[%BASE64_LoginName%]"), base64Of(values.LoginName), encode);
        out = replaceAll(out, QStringLiteral("[%BASE64_Password%]"), base64Of(values.Password), encode);
        out = replaceAll(out, QStringLiteral("[%BASE64_MD5_LoginName%]"), base64Of(md5Name), encode);
        out = replaceAll(out, QStringLiteral("[%BASE64_MD5_Password%]"), base64Of(md5Password), encode);
    }
    return out;
}

bool PanelNeedsAccount(const TWebPanel &panel)
{
    for (const QString *s : {&panel.URL, &panel.PostFields})
        if (s->contains(QLatin1String("[%")) || s->contains(QLatin1String("%]")))
            return true;
    return false;
}

// An index out of range is a normal case: OpenWebPanel passes -1 when the user gave no account.
// The callers then leave the placeholders unreplaced.
std::optional<LoginValues> AccountAt(const TWebPanel &panel, int index)
{
    if (panel.Accounts.empty())
        return std::nullopt;
    if (index < 0 || index >= int(panel.Accounts.size()))
        return std::nullopt;
    const TWebTabAcount &a = panel.Accounts[size_t(index)];
    return LoginValues{a.LoginName, a.Password};
}

// Only the names are trimmed; a value keeps its spaces and further "=" signs. "user=bob,
// token=a=b," gives user with "bob" and token with "a=b", and the empty part after the last comma
// is dropped. A comma cannot be part of a value here.
QList<PostField> SplitPostFields(const QString &postFields)
{
    QList<PostField> out;
    for (const QString &pair : postFields.split(QLatin1Char(','))) {
        if (pair.trimmed().isEmpty())
            continue;
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            out.append({pair.trimmed(), QString()});
        else
            out.append({pair.left(eq).trimmed(), pair.mid(eq + 1)});
    }
    return out;
}

QUrl GetLoginUrl(const TWebPanel &panel, const std::optional<LoginValues> &account)
{
    QString url = panel.URL;
    const QString fields = panel.PostFields.trimmed();
    if (!fields.isEmpty()) {
        // An address that has a query already is extended: "login?x=1" with the fields "u=a,p=b"
        // becomes "login?x=1&u=a&p=b".
        url += url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        url += QString(fields).replace(QLatin1Char(','), QLatin1Char('&'));
    }
    // Replacing on the joined text also fills placeholders in the address itself. Encoding keeps a
    // "&" or "#" in a password from ending its field.
    if (account)
        url = ReplaceLoginPlaceholders(url, *account, true, true);
    return QUrl(url.trimmed(), QUrl::TolerantMode);
}

QByteArray PostLoginBody(const TWebPanel &panel, const std::optional<LoginValues> &account)
{
    QByteArray body;
    for (const PostField &f : SplitPostFields(panel.PostFields)) {
        // The fields are split before the values go in, so a comma in a password does not start a
        // new pair. The value stays unencoded here because the whole of it is encoded below; doing
        // both would turn "&" into "%2526" instead of "%26".
        const QString value = account ? ReplaceLoginPlaceholders(f.Value, *account, true, false) : f.Value;
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(f.Name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

InPageLogin MakeInPageLogin(const TWebPanel &panel, const std::optional<LoginValues> &account)
{
    InPageLogin out;
    for (const PostField &f : SplitPostFields(panel.PostFields)) {
        // The submit pair only names the element to click and must not be filled in as a field. If
        // it occurs more than once, the last one counts.
        if (f.Name.compare(QLatin1String(SubmitButtonField), Qt::CaseInsensitive) == 0) {
            out.SubmitName = f.Value.trimmed();
            continue;
        }
        const QString value = account ? ReplaceLoginPlaceholders(f.Value, *account, false, false) : f.Value;
        out.Fields.append(QJsonArray{f.Name, value});
    }
    return out;
}

// Fields are filled by element id, while the form is found by input name: the first form holding
// an input named like one of the fields. Without a submit name, its inputs of type submit are
// clicked. The targets are gathered before the first click, since the input list is live and a
// click may change the page. An answer of 0 means that a form was found but nothing to click.
QString InPageLoginScript()
{
    // Runs in our own script world; the page's values come in as args, never as script text.
    return QStringLiteral(R"JS(
var fields = args[0], submitName = args[1], form = null;
function same(a, b) { return String(a || '').toLowerCase() === String(b || '').toLowerCase(); }
for (var i = 0; i < fields.length; i++) {
  var name = fields[i][0], value = fields[i][1];
  try { var e = document.getElementById(name); if (e) e.value = value; } catch (x) {}
  if (!form) {
    for (var f = 0; f < document.forms.length && !form; f++) {
      var els = document.forms[f].elements;
      for (var k = 0; k < els.length; k++) {
        if (els[k].tagName === 'INPUT' && same(els[k].name, name)) { form = document.forms[f]; break; }
      }
    }
  }
}
if (!form) return -1;
var inputs = form.getElementsByTagName('input'), targets = [];
for (var j = 0; j < inputs.length; j++) {
  if (submitName ? same(inputs[j].name, submitName) : same(inputs[j].type, 'submit')) targets.push(inputs[j]);
}
for (var t = 0; t < targets.length; t++) targets[t].click();
return targets.length;
)JS");
}

bool IsMailPanel(const TWebPanel &panel)
{
    for (const char *word : {"邮件", "邮箱", "信箱"})
        if (panel.Name.contains(QString::fromUtf8(word)))
            return true;
    return false;
}

QUrl WebMailLoginUrl(const QString &loginTemplate, const QString &user, const QString &domain, const QString &password)
{
    QString out;
    const QString values[] = {user, domain, password};
    int from = 0;
    // The template is copied piece by piece and searched only behind the last "%s", so inserted
    // values are never scanned. "u=%s&d=%s&p=%s" with "a b", "d" and "p" gives "u=a%20b&d=d&p=p".
    for (const QString &value : values) {
        const int at = loginTemplate.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            return {};
        out += loginTemplate.mid(from, at - from) + QString::fromLatin1(QUrl::toPercentEncoding(value));
        from = at + 2;
    }
    out += loginTemplate.mid(from);
    const QUrl url(out, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

bool SameOrigin(const QUrl &a, const QUrl &b)
{
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    // With the default filled in, an https address without a port equals the same one with 443.
    // Other schemes without a port give -1.
    const auto port = [](const QUrl &u) {
        const QString s = u.scheme().toLower();
        return u.port(s == QLatin1String("https") ? 443 : s == QLatin1String("http") ? 80 : -1);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

QString WebTabAcountsText(const std::vector<TWebPanel> &panels)
{
    QString out;
    for (const TWebPanel &p : panels)
        for (const TWebTabAcount &a : p.Accounts)
            out += QString::number(a.ID) + QLatin1Char('\n') + a.LoginName + QLatin1Char('\n') + a.Password +
                   QLatin1Char('\n') + a.AccountName + QLatin1Char('\n') + a.Extra + QLatin1Char('\n') +
                   QLatin1Char('\r');
    return out;
}

// Reads the layout WebTabAcountsText writes. The LF after the last field yields a sixth, empty
// part, so a line needs at least five parts, not exactly five.
void AddWebTabAcounts(std::vector<TWebPanel> &panels, const QString &argOut)
{
    for (const QString &line : argOut.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\n'));
        if (f.size() < 5)
            continue;
        bool ok = false;
        const int id = f[0].trimmed().toInt(&ok);
        if (!ok)
            continue;
        for (TWebPanel &p : panels) {
            // Ids are compared as numbers, so "07" matches 7. An empty ID would read as 0 and is
            // therefore ruled out separately.
            if (p.ID.trimmed().toInt() == id && !p.ID.trimmed().isEmpty()) {
                // The fields come in the order the accounts are sent: login name, password, title, explanation.
                const TWebTabAcount account{id, f[3], f[1], f[2], f[4]};
                // The server sends back what the panel may hold already (the file keeps the accounts too): an
                // account is listed once.
                const bool known = std::any_of(p.Accounts.begin(), p.Accounts.end(), [&](const TWebTabAcount &a) {
                    return a.LoginName == account.LoginName && a.Password == account.Password &&
                           a.AccountName == account.AccountName && a.Extra == account.Extra;
                });
                if (!known)
                    p.Accounts.push_back(account);
                // An account goes to the first panel with its id, even if another one has the same
                // id.
                break;
            }
        }
    }
}

} // namespace zam::app::web
