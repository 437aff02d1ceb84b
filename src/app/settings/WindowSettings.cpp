/*
 * Moves three XML settings files between disk and plain option structs, and works out where
 * windows may stand. Each load or save opens its file anew through UserSettingsFile, so nothing is
 * shared between calls except the file itself. A loader raises on the first bad value; a saver
 * changes the parsed document and writes it to disk only with the closing Save. Bounds come back
 * from LoadDefaultConfig exactly as stored, including -1 for "not set", and CleanUpBounds must
 * turn them into usable ones before a window takes them.
 */
#include "app/settings/WindowSettings.h"

#include "app/settings/UserSettingsFile.h"

#include <cmath>

namespace zam::app {

namespace {

// Nearest integer with halves to the even neighbour.
int roundEven(double v)
{
    // nearbyint follows the floating-point rounding mode, which by default sends halves to the
    // even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

UserSettingsFile openMachine(const SettingsFolders &folders, const QString &name)
{
    // The installed file is read-only; the program works on a writable copy made from it at first use.
    return UserSettingsFile(folders.Machine(name), folders.Seed(name));
}

UserSettingsFile openUserFile(const SettingsFolders &folders, const QString &name)
{
    return UserSettingsFile(folders.User(name), folders.Seed(name));
}

// Gives nothing when the element or its `Value` is missing. Both are tested first because ReadText
// raises in either case, which would make the whole load fail over an optional key.
std::optional<QString> optionalText(const UserSettingsFile &file, const QString &key)
{
    if (!file.Has(key) || !file.Element(key).hasAttribute(QStringLiteral("Value")))
        return std::nullopt;
    return file.ReadText(key);
}

// The order must match the fields of FormBounds, since readBounds and writeBounds pair names and
// values by index. The form's name goes in front: "MainForm" and "Left" make the key
// "MainFormLeft".
const char *const kBoundKeys[] = {"Left", "Top", "Width", "Height"};

// With addMissing, an absent key is added as -1 and the file is saved for each such key; without
// it, an absent key raises SettingsFileError.
FormBounds readBounds(UserSettingsFile &file, const QString &form, bool addMissing)
{
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const QString key = form + QLatin1String(kBoundKeys[i]);
        v[i] = addMissing ? file.ReadIntOrAdd(key, -1) : file.ReadInt(key);
    }
    return {v[0], v[1], v[2], v[3]};
}

void writeBounds(UserSettingsFile &file, const QString &form, const FormBounds &b)
{
    const int v[4] = {b.Left, b.Top, b.Width, b.Height};
    for (int i = 0; i < 4; ++i)
        file.WriteInt(form + QLatin1String(kBoundKeys[i]), v[i]);
}

// Tests only the left or top edge, and a position equal to the extent still counts as inside. The
// size must have its default by now: position -1 with size 460 on an extent of 1920 gives (1920 -
// 460) / 2 = 730.
void centreIfOutside(int &pos, int size, int extent)
{
    if (pos < 0 || pos > extent)
        pos = (extent - size) / 2;
}

} // namespace

DefaultOptions LoadDefaultConfig(const SettingsFolders &folders)
{
    UserSettingsFile file = openMachine(folders, files::DefaultConfig);
    DefaultOptions o;
    o.UIMainColor = file.ReadInt(QStringLiteral("UIMainColor"));
    o.SkinName = optionalText(file, QStringLiteral("SkinName"));
    o.ShowMainFormOnStart = file.ReadBool(QStringLiteral("ShowMainFormOnStart"));
    o.MainForm = readBounds(file, QStringLiteral("MainForm"), false);
    o.TalkingForm = readBounds(file, QStringLiteral("TalkingForm"), false);
    // The only bounds that may be absent: they are added as -1, which CleanUpBounds later replaces
    // by the default size and a centred position.
    o.SMSForm = readBounds(file, QStringLiteral("SMSForm"), true);
    o.AlwaysOnTop = file.ReadBool(QStringLiteral("AlwaysOnTop"));
    o.AutoHideMainForm = file.ReadBoolOrAdd(QStringLiteral("AutoHideMainForm"), true);
    o.AutoShowRequestMessage = file.ReadBoolOrAdd(QStringLiteral("AutoShowRequestMessage"), false);
    o.ConfirmSendOfflineFile = file.ReadBoolOrAdd(QStringLiteral("ConfirmSendOfflineFile"), true);
    return o;
}

// The Write calls raise on a missing element, so the keys with defaults must already have been
// added by LoadDefaultConfig. A raise on the way leaves the file on disk as it was, because Save
// comes last.
void SaveDefaultConfig(const SettingsFolders &folders, const DefaultOptions &o)
{
    UserSettingsFile file = openMachine(folders, files::DefaultConfig);
    // Without a known skin name the stored one is left alone; writing would raise if the element
    // is missing.
    if (o.SkinName)
        file.WriteText(QStringLiteral("SkinName"), *o.SkinName);
    file.WriteInt(QStringLiteral("UIMainColor"), o.UIMainColor);
    file.WriteBool(QStringLiteral("AlwaysOnTop"), o.AlwaysOnTop);
    file.WriteBool(QStringLiteral("AutoHideMainForm"), o.AutoHideMainForm);
    file.WriteBool(QStringLiteral("AutoShowRequestMessage"), o.AutoShowRequestMessage);
    file.WriteBool(QStringLiteral("ShowMainFormOnStart"), o.ShowMainFormOnStart);
    file.WriteBool(QStringLiteral("ConfirmSendOfflineFile"), o.ConfirmSendOfflineFile);
    writeBounds(file, QStringLiteral("MainForm"), o.MainForm);
    writeBounds(file, QStringLiteral("TalkingForm"), o.TalkingForm);
    writeBounds(file, QStringLiteral("SMSForm"), o.SMSForm);
    file.Save();
}

// Takes the work area to start at 0,0. For each form the sizes are settled before the positions,
// because the position tests use them. On a height of 1040, an unset main form becomes 832 high.
void CleanUpBounds(DefaultOptions &o, QSize workArea, int borderX, int borderY)
{
    const int W = workArea.width();
    const int H = workArea.height();
    FormBounds &m = o.MainForm;
    if (m.Height <= 0)
        m.Height = roundEven(H * 0.8);
    if (m.Width <= 0)
        m.Width = 258;
    // Fewer than 2 pixels left in view on the left side bring the window back to 0. With width 258
    // and borderX 4, Left -300 gives -46 and is reset, while Left -250 gives 4 and stays.
    if (m.Left + m.Width - borderX < 2)
        m.Left = 0;
    // The same on the right, but the window is put flush with the edge: for W 1920 and borderX 4,
    // Left 1923 becomes 1920 - 258 = 1662, while 1922 stays.
    if (W - 2 < m.Left - borderX)
        m.Left = W - m.Width;
    if (m.Top + m.Height - borderY < 2)
        m.Top = 0;
    if (H < m.Top)
        m.Top = 0;

    // Unlike the main form, this one and the SMS form are centred when their position is outside.
    // On 1920 x 1040 an unset size becomes 1152 x 624, and Left -1 then becomes 384.
    FormBounds &t = o.TalkingForm;
    if (t.Height <= 0)
        t.Height = roundEven(H * 0.6);
    if (t.Width <= 0)
        t.Width = roundEven(W * 0.6);
    centreIfOutside(t.Left, t.Width, W);
    centreIfOutside(t.Top, t.Height, H);

    FormBounds &s = o.SMSForm;
    if (s.Height <= 0)
        s.Height = 410;
    if (s.Width <= 0)
        s.Width = 460;
    centreIfOutside(s.Left, s.Width, W);
    centreIfOutside(s.Top, s.Height, H);
}

// Left and right are tested before top, so a window pushed into an upper corner docks to the side.
// A side dock stretches the window over the full height plus both borders, so that its frame lies
// just outside the work area; a top dock keeps the size. Undocked, the geometry comes back
// unchanged.
DockDecision CheckScreenEdgeDock(const QRect &window, QSize workArea, int borderX, int borderY)
{
    const int W = workArea.width();
    const int H = workArea.height();
    DockDecision d;
    d.Geometry = window;
    if (window.left() <= -borderX) {
        d.DockSide = 1;
        d.Geometry = QRect(-borderX, -borderY, window.width(), H + 2 * borderY);
    } else if (window.left() + window.width() >= W + borderX) {
        // With W 1920, borderX 4 and width 258, docking starts when left plus width reaches 1924,
        // and the new left is 1666. The sum is used because QRect::right() is one less than left
        // plus width.
        d.DockSide = 3;
        d.Geometry = QRect(W - window.width() + borderX, -borderY, window.width(), H + 2 * borderY);
    } else if (window.top() <= -borderY) {
        d.DockSide = 2;
        d.Geometry.moveTop(-borderY);
    }
    return d;
}

int EffectiveLVStyle(int stored, bool enterpriseMode, bool showTree)
{
    // A stored 3 is kept in either mode; every other value gives 2 once one of the flags is set.
    if ((enterpriseMode || showTree) && stored != 3)
        return 2;
    return stored;
}

StyleOptions LoadStyleConfig(const SettingsFolders &folders, bool enterpriseMode)
{
    UserSettingsFile file = openUserFile(folders, files::StyleConfig);
    StyleOptions o;
    o.SkinName = optionalText(file, QStringLiteral("SkinName"));
    o.UIMainColor = file.ReadInt(QStringLiteral("UIMainColor"));
    o.ShowTree = file.ReadBoolOrAdd(QStringLiteral("ShowTree"), true);
    // ShowTree must be read before this line, as it decides the result. The options carry the
    // effective style, not the stored one, so this is also what SaveStyleConfig writes for them.
    o.LVStyle = EffectiveLVStyle(file.ReadInt(QStringLiteral("LVStyle")), enterpriseMode, o.ShowTree);
    o.LVCaptionStyle = file.ReadInt(QStringLiteral("LVCaptionStyle"));
    o.ShowGIFInMailForm = file.ReadBool(QStringLiteral("ShowGIFInMailForm"));
    o.ShowGIFInTalkingForm = file.ReadBool(QStringLiteral("ShowGIFInTalkingForm"));
    o.ShowStrangers = file.ReadBool(QStringLiteral("ShowStrangers"));
    o.ShowBlacklists = file.ReadBool(QStringLiteral("ShowBlacklists"));
    o.ShowTeams = file.ReadBool(QStringLiteral("ShowTeams"));
    o.ShowLatests = file.ReadBool(QStringLiteral("ShowLatests"));
    o.TalkingFormAlwaysOnTop = file.ReadBool(QStringLiteral("TalkingFormAlwaysOnTop"));
    o.CtrlEnterSendMessage = file.ReadBool(QStringLiteral("CtrlEnterSendMessage"));
    o.CopyScreenHideTalkForm = file.ReadBoolOrAdd(QStringLiteral("CopyScreenHideTalkForm"), false);
    return o;
}

void SaveStyleConfig(const SettingsFolders &folders, const StyleOptions &o)
{
    UserSettingsFile file = openUserFile(folders, files::StyleConfig);
    if (o.SkinName)
        file.WriteText(QStringLiteral("SkinName"), *o.SkinName);
    file.WriteInt(QStringLiteral("UIMainColor"), o.UIMainColor);
    file.WriteBool(QStringLiteral("ShowTree"), o.ShowTree);
    file.WriteInt(QStringLiteral("LVStyle"), o.LVStyle);
    file.WriteInt(QStringLiteral("LVCaptionStyle"), o.LVCaptionStyle);
    file.WriteBool(QStringLiteral("ShowStrangers"), o.ShowStrangers);
    file.WriteBool(QStringLiteral("ShowBlacklists"), o.ShowBlacklists);
    file.WriteBool(QStringLiteral("ShowTeams"), o.ShowTeams);
    file.WriteBool(QStringLiteral("ShowLatests"), o.ShowLatests);
    file.WriteBool(QStringLiteral("ShowGIFInMailForm"), o.ShowGIFInMailForm);
    file.WriteBool(QStringLiteral("ShowGIFInTalkingForm"), o.ShowGIFInTalkingForm);
    file.WriteBool(QStringLiteral("TalkingFormAlwaysOnTop"), o.TalkingFormAlwaysOnTop);
    file.WriteBool(QStringLiteral("CtrlEnterSendMessage"), o.CtrlEnterSendMessage);
    file.WriteBool(QStringLiteral("CopyScreenHideTalkForm"), o.CopyScreenHideTalkForm);
    file.Save();
}

// Rebuilds the group order from the `Position` attributes. A group goes in at its position among
// those read so far and pushes later ones back: A at 0 followed by B at 0 gives B, A.
GroupOptions LoadGroupConfig(const SettingsFolders &folders)
{
    UserSettingsFile file = openUserFile(folders, files::GroupConfig);
    GroupOptions o;
    o.ShowGroup = file.ReadBool(QStringLiteral("ShowGroup"));
    const QDomElement groups = file.Element(QStringLiteral("Groups"));
    for (QDomElement g = groups.firstChildElement(); !g.isNull(); g = g.nextSiblingElement()) {
        FriendGroup group;
        group.Name = g.attribute(QStringLiteral("Name"));
        for (QDomElement m = g.firstChildElement(); !m.isNull(); m = m.nextSiblingElement())
            group.Members << m.text();
        bool ok = false;
        const int position = g.attribute(QStringLiteral("Position")).toInt(&ok);
        // Insertion needs a position from 0 to the current size, where the size itself appends. A
        // first group with position 2 therefore raises, as does a missing or non-numeric one. The
        // negative test comes before the cast, which would turn -1 into a huge number.
        if (!ok || position < 0 || size_t(position) > o.GroupOrder.size())
            throw SettingsFileError(QStringLiteral("%1: group position out of order").arg(file.Path()));
        o.GroupOrder.insert(o.GroupOrder.begin() + position, group);
    }
    return o;
}

// Only the groups are replaced; `ShowGroup` is left to SaveShowGroup. Dropped members vanish from
// the file but stay in the caller's options.
void SaveGroupConfig(const SettingsFolders &folders, const GroupOptions &o,
                     const std::function<bool(const QString &)> &isFriend, const QString &ownLoginName,
                     bool enterpriseMode)
{
    UserSettingsFile file = openUserFile(folders, files::GroupConfig);
    QDomElement groups = file.Element(QStringLiteral("Groups"));
    // The first group is looked up afresh each time, because a removed node no longer leads to its
    // siblings. Children with other tags stay.
    while (!groups.firstChildElement(QStringLiteral("Group")).isNull())
        groups.removeChild(groups.firstChildElement(QStringLiteral("Group")));
    QDomDocument &doc = file.Xml().document();
    for (size_t i = 0; i < o.GroupOrder.size(); ++i) {
        const FriendGroup &group = o.GroupOrder[i];
        QDomElement g = doc.createElement(QStringLiteral("Group"));
        groups.appendChild(g);
        file.Xml().setAttribute(g, QStringLiteral("Name"), group.Name);
        // Positions are written in rising order from 0, so each one equals the number of groups
        // before it and passes the range check in LoadGroupConfig.
        file.Xml().setAttribute(g, QStringLiteral("Position"), QString::number(i));
        for (const QString &member : group.Members) {
            if (!isFriend(member))
                continue;
            if (member.compare(ownLoginName, Qt::CaseInsensitive) == 0 && !enterpriseMode)
                continue;
            QDomElement m = doc.createElement(QStringLiteral("GroupMember"));
            settings::SettingsXmlFile::setText(m, member);
            g.appendChild(m);
        }
    }
    file.Save();
}

// Changes one value in a freshly read document, so the groups on disk are kept.
void SaveShowGroup(const SettingsFolders &folders, bool showGroup)
{
    UserSettingsFile file = openUserFile(folders, files::GroupConfig);
    file.WriteBool(QStringLiteral("ShowGroup"), showGroup);
    file.Save();
}

} // namespace zam::app
