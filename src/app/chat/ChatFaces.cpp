/*
 * Turns message text with picture tags and face shortcuts into HTML, in one form for the chat view
 * and another for the history. Both converters hand three callbacks to walk, which splits the text
 * into plain runs, tags and default faces and calls them in text order, so the converters only
 * append. Tagged pictures are looked up through the functions in TFaceSource. The chat view's
 * converter also gathers the missing pictures to request and the placeholders that stand in for
 * them.
 */
#include "app/chat/ChatFaces.h"

#include "app/chat/ChatHtml.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace zam::app {

namespace {

const QString NoPictureText = QStringLiteral("【图片】");

bool isHexMd5(QStringView s)
{
    if (s.size() != 32)
        return false;
    // isxdigit is defined only for unsigned char values and EOF, so characters from 128 up are
    // passed as 0, which is no hex digit.
    for (QChar c : s)
        if (!isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0))
            return false;
    return true;
}

// The default face whose shortcut starts at pos; the longest wins, so ":)" does not hide ":))".
const TDefaultFace *defaultFaceAt(const QString &text, qsizetype pos, const QList<TDefaultFace> &faces)
{
    // The result points into faces, so the list must outlive its use. Of two matching shortcuts of
    // equal length, the first in the list wins.
    const TDefaultFace *best = nullptr;
    for (const TDefaultFace &face : faces)
        if (!face.ShortCut.isEmpty() && QStringView(text).mid(pos).startsWith(face.ShortCut) &&
            (!best || face.ShortCut.size() > best->ShortCut.size()))
            best = &face;
    return best;
}

QString chatImg(const QString &file, const QString &id, const QString &faceData)
{
    QString html = QStringLiteral("<img");
    if (!id.isEmpty())
        html += QStringLiteral(" id=\"%1\"").arg(html::Attr(id));
    // Both values go in with one arg call, so a "%2" inside faceData is not taken for the file's
    // place.
    html += QStringLiteral(" data-face=\"%1\" src=\"%2\" align=\"absBottom\" hspace=\"1\">")
                .arg(html::Attr(faceData), html::FileSrcAttr(file));
    return html;
}

QString historyImg(const QString &file)
{
    return QStringLiteral("<img src=\"%1\" align=\"absBottom\" hspace=\"1\">").arg(html::FileSrcAttr(file));
}

QString lookup(const std::function<QString(const QString &)> &f, const QString &md5)
{
    return f ? f(md5) : QString();
}

// Walks the text: plain runs go to text(), tags to tag(md5), default faces to face(face).
template <typename TextF, typename TagF, typename FaceF>
void walk(const QString &text, const QList<TDefaultFace> &defaults, TextF onText, TagF onTag, FaceF onFace)
{
    qsizetype runStart = 0;
    qsizetype i = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            onText(text.mid(runStart, end - runStart));
    };
    while (i < text.size()) {
        // Tags are tried before shortcuts and skipped whole, so a shortcut that begins inside a
        // tag is not shown as a face.
        const QString md5 = FaceTagAt(text, i);
        if (!md5.isEmpty()) {
            flush(i);
            onTag(md5);
            i += FaceTagLength;
            runStart = i;
            continue;
        }
        if (const TDefaultFace *face = defaultFaceAt(text, i, defaults)) {
            flush(i);
            onFace(*face);
            i += face->ShortCut.size();
            runStart = i;
            continue;
        }
        ++i;
    }
    flush(text.size());
}

} // namespace

QString FaceTagAt(const QString &text, qsizetype pos)
{
    // The length test comes first, as the index in the last test would otherwise run past the end
    // of the text.
    if (pos + FaceTagLength > text.size() || !QStringView(text).mid(pos).startsWith(QLatin1String("[IMG:")) ||
        text[pos + FaceTagLength - 1] != u']')
        return {};
    const QStringView md5 = QStringView(text).mid(pos + 5, 32);
    return isHexMd5(md5) ? md5.toString() : QString();
}

QString FindFaceFile(const QString &folder, const QString &md5)
{
    // Only 32 hex digits get through, so md5 cannot bring a wildcard or a folder into the name
    // filter below.
    if (!isHexMd5(md5) || folder.isEmpty())
        return {};
    static const QSet<QString> pictures = {QStringLiteral("BMP"), QStringLiteral("PNG"), QStringLiteral("JPG"),
                                           QStringLiteral("JPEG"), QStringLiteral("GIF")};
    const QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList({md5 + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The filter also lets through names with a second dot, such as the MD5 followed by ".x.png";
    // the base name test drops them. Files come sorted by name, so .bmp wins over .png.
    for (const QFileInfo &info : files)
        if (info.completeBaseName().compare(md5, Qt::CaseInsensitive) == 0 &&
            pictures.contains(info.suffix().toUpper()))
            return info.absoluteFilePath();
    return {};
}

QString ProgressPictureFile()
{
    return QStringLiteral("Images/progress.gif");
}

TChatViewText MessageTextToChatHtml(const QString &text, bool allowUrl, bool requestMissing, const TFaceSource &faces,
                                    const std::function<bool(const QString &md5)> &isWaiting,
                                    const std::function<QString()> &newElementId)
{
    TChatViewText out;
    QSet<QString> requested;
    walk(
        text, faces.DefaultFaces, [&](const QString &run) { out.Html += html::MessageText(run, allowUrl); },
        [&](const QString &md5) {
            if (!requestMissing) {
                // Quoted material: what is here is shown, nothing is asked for.
                out.Html += chatImg(lookup(faces.ReceivedFaceFile, md5), newElementId(), md5);
                return;
            }
            QString file = lookup(faces.FaceListFile, md5);
            if (file.isEmpty())
                file = lookup(faces.ReceivedFaceFile, md5);
            if (!file.isEmpty()) {
                out.Html += chatImg(file, {}, md5);
                return;
            }
            // A missing picture that occurs twice gets two placeholders with separate ids but one
            // request, whatever the letter case of its MD5. One that isWaiting reports gets a
            // placeholder and no request. newElementId has to be set, while isWaiting may be
            // empty.
            const QString id = newElementId();
            out.Html += chatImg(ProgressPictureFile(), id, md5);
            const QString key = md5.toUpper();
            if (!requested.contains(key) && !(isWaiting && isWaiting(md5))) {
                out.Requests.append(md5);
                requested.insert(key);
            }
            out.Placeholders.append({md5, id});
        },
        [&](const TDefaultFace &face) { out.Html += chatImg(face.FileName, {}, QStringLiteral("#") + face.ShortCut); });
    return out;
}

QString MessageTextToHistoryHtml(const QString &text, bool showImages, const TFaceSource &faces)
{
    QString out;
    // With images off, the empty face list leaves shortcuts such as ":)" in the text as plain
    // characters.
    walk(
        text, showImages ? faces.DefaultFaces : QList<TDefaultFace>(),
        [&](const QString &run) { out += html::Text(run); },
        [&](const QString &md5) {
            if (!showImages) {
                out += NoPictureText;
                return;
            }
            QString file = lookup(faces.FaceListFile, md5);
            if (file.isEmpty())
                file = lookup(faces.ReceivedFaceFile, md5);
            // A picture that is not here stays a broken picture named by its MD5.
            out += historyImg(file.isEmpty() ? md5 : file);
        },
        [&](const TDefaultFace &face) { out += historyImg(face.FileName); });
    return out;
}

} // namespace zam::app
