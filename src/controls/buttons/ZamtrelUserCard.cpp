/*
 * Shows a user's details on the rounded panel in read-only line edits, two of which can act as
 * links. SetUser stores the record, derives the links, fills the fields that need no fitting and
 * ends in layoutFields, which places everything and writes the texts that are cut to their field's
 * width. A resize runs layoutFields again from the stored record, so a shortened text can grow
 * back. The fields' mouse and key events reach the card through eventFilter, which opens links and
 * copies the mail address.
 */
#include "controls/buttons/ZamtrelUserCard.h"

#include "controls/buttons/ButtonState.h"
#include "controls/web/LinkOpener.h"
#include "gfx/SkinColor.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace zam {

namespace {
// These arrays are indexed by the Field enum, so a new or moved field needs its entry at the same
// place in each of them.
const char *const kCaptions[] = {"姓名", "处室", "单位", "职务", "办公电话", "手机", "公务信箱"};
const int kCaptionTops[] = {0, 22, 38, 57, 73, 89, 105};
const int kFieldTops[] = {5, 24, 40, 58, 73, 89, 105};
// The same three bytes as the #263D9B of the caption labels, in reverse order; change both
// together to keep captions and texts alike.
const QColor kTextColor = TColorToQColor(0x9B3D26);
} // namespace

TZamtrelUserCard::TZamtrelUserCard(QWidget *parent)
    : TZamtrelRoundBorderPanel(parent)
{
    // Qt holds back the resize event of a widget that is not shown yet, so layoutFields doesn't
    // run here, where the field pointers are still null.
    resize(186, 122);
    for (int i = 0; i < FieldCount; ++i) {
        auto *field = new QLineEdit(this);
        field->setReadOnly(true);
        field->setFrame(false);
        field->setTextMargins(0, 0, 0, 0);
        field->setContentsMargins(0, 0, 0, 0);
        QFont font = this->font();
        font.setPointSize(i == Name ? 11 : 9);
        font.setBold(i == Name);
        field->setFont(font);
        QPalette pal = field->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, kTextColor);
        field->setPalette(pal);
        field->setFixedHeight(i == Name ? 16 : 14);
        // The line edits receive their own mouse and key events, so the card sees them only
        // through this filter.
        field->installEventFilter(this);
        m_fields[i] = field;
        if (i != Name) {
            auto *label = new QLabel(this);
            QFont lf = this->font();
            lf.setPointSize(9);
            label->setFont(lf);
            label->setStyleSheet(QStringLiteral("color: #263D9B; background: transparent;"));
            label->setFixedHeight(14);
            m_captions[i] = label;
        }
    }
    // Comes last because it ends in layoutFields, which uses every field and label.
    SetUser(std::nullopt);
}

QString TZamtrelUserCard::CopyRight() const
{
    return ControlCopyRight("user card");
}

QString TZamtrelUserCard::shortened(const QString &text, int width) const
{
    // While too wide: drop the "..." of the last try and two more characters, then put "..." back.
    const QFontMetrics fm(m_fields[Branch]->font());
    QString s = text;
    // Ten letters too wide for the field become "ABCDEFGH...", then "ABCDEF...", and so on. The
    // length test ends the loop at a bare "..." and leaves a text of up to three characters as it
    // is, even if it is too wide.
    while (fm.horizontalAdvance(s) > width && s.size() >= 4) {
        if (s.endsWith(QLatin1String("...")))
            s.chop(3);
        s.chop(2);
        s += QLatin1String("...");
    }
    return s;
}

QString TZamtrelUserCard::shortenedMail(const QString &mail, const QFontMetrics &fm, int width)
{
    if (fm.horizontalAdvance(mail) <= width)
        return mail;
    // The domain whole when it fits with a little of the name: "zhangs…@example.com"; else both ends of the text.
    const qsizetype at = mail.lastIndexOf(QLatin1Char('@'));
    // Rules out a text without "@" (-1) and one that starts with it (0), where there is no name to
    // shorten.
    if (at > 0) {
        const QString tail = QChar(0x2026) + mail.mid(at);
        // Counts how many characters of the name fit before the tail. With characters 10 wide, a
        // tail of 60 and a width of 90 it stops at 3; with a width of 75 it stops at 1, which is
        // too little of the name, and the middle is cut instead.
        qsizetype keep = 0;
        while (keep < at && fm.horizontalAdvance(mail.left(keep + 1) + tail) <= width)
            ++keep;
        if (keep >= 2)
            return mail.left(keep) + tail;
    }
    return fm.elidedText(mail, Qt::ElideMiddle, width);
}

// Sets each property for both cases, so a field that loses its link gets its plain look back. Only
// the look changes here; a click tests the stored URL.
void TZamtrelUserCard::setLink(QLineEdit *field, bool link)
{
    QFont f = field->font();
    f.setUnderline(link);
    field->setFont(f);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Text, link ? QColor(0, 0, 255) : kTextColor);
    field->setPalette(pal);
    field->setCursor(link ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TZamtrelUserCard::SetUser(const std::optional<TUserCardInfo> &User)
{
    m_user = User;
    // Starts after Name, which has no label: its pointer stays null.
    for (int i = Branch; i < FieldCount; ++i)
        m_captions[i]->setText(QString::fromUtf8(kCaptions[i]) + QLatin1Char(':'));
    // Cleared first, so that the links of the user shown before don't survive on an empty card.
    m_companyLink = QUrl();
    m_mailLink = QUrl();
    if (!User) {
        for (int i = 0; i < FieldCount; ++i) {
            m_fields[i]->setText(QString::fromUtf8(kCaptions[i]));
            m_fields[i]->setToolTip({});
        }
    } else {
        const TUserCardInfo &u = *User;
        // A caption of nothing but blanks counts as missing and gives way to the fixed text.
        m_fields[Name]->setText(u.Caption.trimmed().isEmpty() ? TrueNameCaption() : u.Caption);
        m_fields[Duty]->setText(u.Duty);
        m_fields[Tel]->setText(u.Tel);
        m_fields[Mobile]->setText(u.Mobile);
        m_companyLink = WebAddressUrl(u.WebAddress);
        m_mailLink = MailtoUrl(u.Email);
        // An address that yields no valid link is not shown at all. A valid one goes in whole here
        // and is fitted by layoutFields.
        m_fields[Mail]->setText(m_mailLink.isValid() ? u.Email.trimmed() : QString());
    }
    // Done before layoutFields, which measures the mail text with the font that setLink leaves on
    // the field.
    setLink(m_fields[Company], m_companyLink.isValid());
    setLink(m_fields[Mail], m_mailLink.isValid());
    layoutFields();
}

void TZamtrelUserCard::layoutFields()
{
    const int w = width();
    m_fields[Name]->setGeometry(5, kFieldTops[Name], w - 10, 16);
    for (int i = Branch; i < FieldCount; ++i) {
        QLabel *label = m_captions[i];
        // Each field starts where its own caption ends. A caption 30 wide puts the field at 40,
        // which leaves 186 - 40 - 5 = 141 on a card of the initial width; Branch and Company are
        // raised to 143.
        const int labelWidth = label->fontMetrics().horizontalAdvance(label->text());
        label->setGeometry(5, kCaptionTops[i], labelWidth + 2, 14);
        const int left = labelWidth + 10;
        int fieldWidth = w - left - 5;
        if (i == Branch || i == Company)
            fieldWidth = qMax(fieldWidth, 143);
        m_fields[i]->setGeometry(left, kFieldTops[i], fieldWidth, 14);
    }
    // Branch and company are shortened to their field; the whole text stays as the hint.
    if (m_user) {
        // Taken from the record and not from the field, whose text may already be cut. The
        // defaults are plain members, so a change to them shows only at the next layout.
        const QString branch = m_user->Branch.isEmpty() ? DefaultBranch : m_user->Branch;
        const QString company = m_user->Company.isEmpty() ? DefaultCompany : m_user->Company;
        m_fields[Branch]->setText(shortened(branch, m_fields[Branch]->width()));
        m_fields[Branch]->setToolTip(branch);
        m_fields[Company]->setText(shortened(company, m_fields[Company]->width()));
        m_fields[Company]->setToolTip(company);
        // An address cut at its end loses the domain, which is what tells addresses apart: the middle goes instead,
        // and the hint and the link keep the whole address.
        if (m_mailLink.isValid()) {
            const QString mail = m_user->Email.trimmed();
            QLineEdit *field = m_fields[Mail];
            // A line edit keeps two pixels free on either side of its text.
            field->setText(shortenedMail(mail, field->fontMetrics(), field->width() - 4));
            // FullMail relies on this rule: an empty hint means that the field's own text is
            // complete.
            field->setToolTip(field->text() == mail ? QString() : mail);
        } else {
            m_fields[Mail]->setToolTip({});
        }
    }
    // Setting a text leaves the cursor at its end, which would scroll a long text and hide its
    // beginning.
    for (QLineEdit *f : m_fields)
        f->setCursorPosition(0);
}

QString TZamtrelUserCard::NameText() const
{
    return m_fields[Name]->text();
}
QString TZamtrelUserCard::BranchText() const
{
    return m_fields[Branch]->text();
}
QString TZamtrelUserCard::CompanyText() const
{
    return m_fields[Company]->text();
}
QString TZamtrelUserCard::DutyText() const
{
    return m_fields[Duty]->text();
}
QString TZamtrelUserCard::TelText() const
{
    return m_fields[Tel]->text();
}
QString TZamtrelUserCard::MobileText() const
{
    return m_fields[Mobile]->text();
}
QString TZamtrelUserCard::MailText() const
{
    return m_fields[Mail]->text();
}
QString TZamtrelUserCard::BranchHint() const
{
    return m_fields[Branch]->toolTip();
}
QString TZamtrelUserCard::CompanyHint() const
{
    return m_fields[Company]->toolTip();
}
QString TZamtrelUserCard::MailHint() const
{
    return m_fields[Mail]->toolTip();
}

bool TZamtrelUserCard::ClickCompany()
{
    // Without a valid link nothing is opened and the result is false.
    return m_companyLink.isValid() && OpenLink(m_companyLink);
}

bool TZamtrelUserCard::ClickMail()
{
    return m_mailLink.isValid() && OpenLink(m_mailLink);
}

void TZamtrelUserCard::ChangeSkinColor(TColor Color)
{
    // The base tints the border and the face; the separator is this class's own. The text colours
    // of the fields and labels stay as they are.
    TZamtrelRoundBorderPanel::ChangeSkinColor(Color);
    m_separatorColor = ColorizeColor(m_separatorColor, Color);
    update();
}

void TZamtrelUserCard::paintEvent(QPaintEvent *event)
{
    // The base fills the whole face, so it has to paint before the separator is drawn.
    TZamtrelRoundBorderPanel::paintEvent(event);
    QPainter p(this);
    p.setPen(TColorToQColor(m_separatorColor));
    // Row 54 is the first one below the company field (40 + 14) and lies above the duty caption at
    // 57.
    p.drawLine(5, 54, width() - 6, 54);
}

void TZamtrelUserCard::resizeEvent(QResizeEvent *event)
{
    TZamtrelRoundBorderPanel::resizeEvent(event);
    layoutFields();
}

QString TZamtrelUserCard::FullMail() const
{
    return MailHint().isEmpty() ? MailText() : MailHint();
}

void TZamtrelUserCard::CopyMail() const
{
    QGuiApplication::clipboard()->setText(FullMail());
}

bool TZamtrelUserCard::eventFilter(QObject *watched, QEvent *event)
{
    // The mail field may show a shortened address: copying from it gives the whole one.
    if (watched == m_fields[Mail]) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
            CopyMail();
            // Ends the event here; the line edit would otherwise put its visible, perhaps
            // shortened, text on the clipboard.
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            // Takes the place of the line edit's own menu, whose copy would take the visible text.
            // The menu can live on the stack because exec returns only after it has closed.
            QMenu menu;
            menu.addAction(QStringLiteral("复制(&C)"), this, [this] { CopyMail(); });
            menu.exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
    }
    // The release is not consumed, so the line edit still finishes its own mouse handling after a
    // link was opened.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_fields[Company])
            ClickCompany();
        else if (watched == m_fields[Mail])
            ClickMail();
    }
    return TZamtrelRoundBorderPanel::eventFilter(watched, event);
}

} // namespace zam
