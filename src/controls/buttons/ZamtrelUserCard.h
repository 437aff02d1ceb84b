#pragma once

#include "controls/buttons/ZamtrelRoundBorderPanel.h"

#include <QString>
#include <QUrl>

#include <array>
#include <optional>

class QFontMetrics;

class QLabel;
class QLineEdit;

namespace zam {

// What the card shows of a user; the owner fills it from the client's user record.
struct TUserCardInfo
{
    QString Caption; // remark or display name
    QString Branch, Duty, Company, Tel, Mobile, Email;
    QString WebAddress;
};

// A user's business card: name, branch, company, duty, phones and mail on a rounded panel. The company links to the
// user's web address and the mail to a mail message when they are known.
class TZamtrelUserCard : public TZamtrelRoundBorderPanel
{
    Q_OBJECT

public:
    // The captions, in field order after the name.
    static QString TrueNameCaption() { return QStringLiteral("姓名"); }

    explicit TZamtrelUserCard(QWidget *parent = nullptr);

    QString CopyRight() const override;
    QString DefaultCompany, DefaultBranch;

    // nullopt: no user, the fields show their captions.
    void SetUser(const std::optional<TUserCardInfo> &User);

    QString NameText() const;
    QString BranchText() const;
    QString CompanyText() const;
    QString DutyText() const;
    QString TelText() const;
    QString MobileText() const;
    QString MailText() const;
    QString BranchHint() const;
    QString CompanyHint() const;
    // The whole address when the field shows it shortened; empty when it fits.
    QString MailHint() const;
    // The whole address, also when the field shows it shortened; copying from the field puts it on the clipboard.
    QString FullMail() const;
    void CopyMail() const;
    // Where a click on the company or the mail field goes (invalid: the field is plain).
    QUrl CompanyLink() const { return m_companyLink; }
    QUrl MailLink() const { return m_mailLink; }
    // Simulates the click a user makes on the field; true when a link was opened.
    bool ClickCompany();
    bool ClickMail();

    void ChangeSkinColor(TColor Color) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Field { Name, Branch, Company, Duty, Tel, Mobile, Mail, FieldCount };
    void layoutFields();
    void setLink(QLineEdit *field, bool link);
    // A mail address fitted to a width: the start of the name, "…" and the whole domain when that fits.
    static QString shortenedMail(const QString &mail, const QFontMetrics &fm, int width);
    QString shortened(const QString &text, int width) const;

    std::array<QLineEdit *, FieldCount> m_fields{};
    std::array<QLabel *, FieldCount> m_captions{}; // none for the name
    std::optional<TUserCardInfo> m_user;
    QUrl m_companyLink, m_mailLink;
    TColor m_separatorColor = 0xC0C0C0;
};

} // namespace zam
