/*
 * Edits plain text mixed with face pictures and limits its length as counted in GBK. resourceFor
 * loads each file once under a made-up URL, and InsertFace puts an object character into the text
 * that carries the face index as a format property. GetFaces and TextWithFaceTags read the faces
 * back, while InsertTextWithFaceTags turns tags into faces. Additions to the document reach
 * onContentsChange, which cuts what exceeds the limit. Paste and drop bring in text only.
 */
#include "controls/richedit/ZamtrelRichEdit.h"

#include "base/Exception.h"
#include "base/Gbk.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QMovie>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>

namespace zam {

namespace {
constexpr QChar ObjectChar = QChar::ObjectReplacementCharacter;

// Visits every picture character of the document in text order.
template <typename Fn> void forEachPicture(const QTextDocument *doc, Fn fn)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid() || !frag.charFormat().isImageFormat())
                continue;
            // Neighbouring faces of one file share a format and so a fragment: one object per character.
            const QString text = frag.text();
            for (int i = 0; i < text.size(); ++i)
                if (text.at(i) == ObjectChar)
                    fn(frag.position() + i, frag.charFormat().toImageFormat());
        }
    }
}

// Gives -1 for a picture without a face index; TextWithFaceTags leaves such pictures out.
int faceIndexOf(const QTextImageFormat &format)
{
    const QVariant v = format.property(TZamtrelRichEdit::FaceIndexProperty);
    return v.isValid() ? v.toInt() : -1;
}
} // namespace

TZamtrelRichEdit::TZamtrelRichEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    // The connection belongs to the present document; one put in later with setDocument would not
    // be watched for length.
    connect(document(), &QTextDocument::contentsChange, this, &TZamtrelRichEdit::onContentsChange);
}

TZamtrelRichEdit::~TZamtrelRichEdit() = default;

QString TZamtrelRichEdit::CopyRight() const
{
    return QStringLiteral("Zamtrel rich edit. Copyright (C) the Zamtrel developers.");
}

QUrl TZamtrelRichEdit::resourceFor(const QString &fileName)
{
    // The absolute path is the key, so different relative spellings of one path share a picture.
    const QString key = QFileInfo(fileName).absoluteFilePath();
    auto it = m_pictures.find(key);
    if (it != m_pictures.end())
        return it->second.url;

    QImageReader reader(fileName);
    const QImage first = reader.read();
    // Thrown before anything is registered, so a failed file leaves no entry and is tried again
    // next time.
    if (first.isNull())
        throw Exception(QStringLiteral("无法载入表情图片：") + fileName);

    Picture picture;
    // The number is the count of entries so far. It stays unique only as long as no entry is
    // removed from m_pictures.
    picture.url = QUrl(QStringLiteral("zamface://%1").arg(m_pictures.size()));
    document()->addResource(QTextDocument::ImageResource, picture.url, first);
    // An imageCount of 0 means that the format cannot tell, so such a file is played as a movie
    // too.
    if (reader.supportsAnimation() && reader.imageCount() != 1) {
        picture.movie = std::make_unique<QMovie>(fileName);
        const QUrl url = picture.url;
        QMovie *movie = picture.movie.get();
        // Each new frame replaces the picture under the face's name; the text is only repainted.
        connect(movie, &QMovie::frameChanged, this, [this, url, movie](int) {
            document()->addResource(QTextDocument::ImageResource, url, movie->currentImage());
            viewport()->update();
        });
        movie->start();
    }
    // Copied first because the entry is moved into the map. The QMovie itself stays where it is,
    // so the pointer held by the frame handler remains valid.
    const QUrl url = picture.url;
    m_pictures.emplace(key, std::move(picture));
    return url;
}

void TZamtrelRichEdit::InsertFace(const QString &FileName, int FaceIndex)
{
    // Loads first: if this throws, the text has not been touched.
    const QUrl url = resourceFor(FileName);
    QTextImageFormat format;
    format.setName(url.toString());
    format.setProperty(FaceIndexProperty, FaceIndex);
    // Faces sit on the text's baseline, at their natural size.
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    QTextCursor cursor = textCursor();
    cursor.insertImage(format);
    setTextCursor(cursor);
}

std::vector<TFaceInRichEdit> TZamtrelRichEdit::GetFaces() const
{
    std::vector<TFaceInRichEdit> faces;
    forEachPicture(document(), [&](int position, const QTextImageFormat &format) {
        faces.push_back({faceIndexOf(format), position});
    });
    return faces;
}

QString TZamtrelRichEdit::TextWithFaceTags(const std::function<QString(int)> &tagOf) const
{
    // The raw text has one character per document position, so i can be compared directly with a
    // face's Position.
    const QString plain = document()->toRawText();
    QString out;
    out.reserve(plain.size());
    std::vector<TFaceInRichEdit> faces = GetFaces();
    size_t next = 0;
    for (int i = 0; i < plain.size(); ++i) {
        const QChar c = plain.at(i);
        // Faces come in text order, so one running index is enough. For "a", face 5, "b" the face
        // is at position 1, and the result is "a", tagOf(5), "b".
        if (next < faces.size() && faces[next].Position == i) {
            if (faces[next].FaceIndex >= 0)
                out += tagOf(faces[next].FaceIndex);
            ++next;
            continue;
        }
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            out += QLatin1Char('\n');
        else if (c != ObjectChar && c != QChar::Nbsp)
            out += c;
        else if (c == QChar::Nbsp)
            out += QLatin1Char(' ');
    }
    return out;
}

// The pattern's first group must capture the face number. Text between tags is copied from at
// onwards: in "hi[3]yo", with a pattern for [3], "hi" goes in first, then face 3, and at moves to
// 5 for "yo".
void TZamtrelRichEdit::InsertTextWithFaceTags(const QString &text, const QRegularExpression &tag,
                                              const std::function<QString(int)> &fileOf)
{
    QTextCursor cursor = textCursor();
    // The edit block makes the whole insertion one undo step.
    cursor.beginEditBlock();
    setTextCursor(cursor);
    qsizetype at = 0;
    auto it = tag.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const int index = m.captured(1).toInt(&ok);
        const QString file = ok ? fileOf(index) : QString();
        // at stays put, so an unknown tag goes in as ordinary text with the next piece.
        if (file.isEmpty())
            continue;
        textCursor().insertText(text.mid(at, m.capturedStart() - at));
        try {
            InsertFace(file, index);
        } catch (const Exception &) {
            textCursor().insertText(m.captured(0)); // a face we cannot show stays its tag
        }
        at = m.capturedEnd();
    }
    textCursor().insertText(text.mid(at));
    cursor.endEditBlock();
}

// Measures a range as it would be sent. A Chinese character takes 2 in GBK and an ASCII letter 1,
// so one of each, a paragraph break and a face come to 2 + 1 + 2 + m_faceLength.
int TZamtrelRichEdit::lengthOf(int from, int to) const
{
    QTextCursor c(document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    const QString part = c.selectedText();
    int faces = 0;
    QString text;
    text.reserve(part.size());
    for (QChar ch : part) {
        if (ch == ObjectChar)
            ++faces;
        else if (ch == QChar::ParagraphSeparator)
            text += QStringLiteral("\r\n"); // lines travel as CR LF
        else
            text += ch;
    }
    return int(gbkLength(text)) + faces * m_faceLength;
}

int TZamtrelRichEdit::TextLength() const
{
    // characterCount includes the final paragraph mark, which is not part of the text; an empty
    // document gives 0.
    return lengthOf(0, document()->characterCount() - 1);
}

// Zero or less means no limit. Text already present is not cut here; the limit takes effect at the
// next addition.
void TZamtrelRichEdit::SetMaxLength(int Value)
{
    m_maxLength = qMax(0, Value);
}

void TZamtrelRichEdit::onContentsChange(int position, int removed, int added)
{
    Q_UNUSED(removed);
    // The cut below changes the document again, and m_cutting keeps that notice from starting
    // another cut. Pure removals need no check.
    if (m_cutting || m_maxLength <= 0 || added <= 0)
        return;
    const int end = qMin(position + added, document()->characterCount() - 1);
    const int total = TextLength();
    if (total <= m_maxLength)
        return;
    // Keep the longest head of the new text that fits; a double-byte character or a face is kept whole or not at
    // all.
    const int room = m_maxLength - (total - lengthOf(position, end));
    QTextCursor inserted(document());
    inserted.setPosition(position);
    inserted.setPosition(end, QTextCursor::KeepAnchor);
    const QString part = inserted.selectedText();
    int keep = position, used = 0;
    for (qsizetype i = 0; i < part.size();) {
        // A surrogate pair is one character in two units and must not be split.
        const qsizetype step = (part.at(i).isHighSurrogate() && i + 1 < part.size()) ? 2 : 1;
        const QChar c = part.at(i);
        // These costs have to match the ones in lengthOf, or the kept text could miss the limit.
        const int cost = c == ObjectChar                  ? m_faceLength
                         : c == QChar::ParagraphSeparator ? 2
                                                          : int(gbkLength(part.mid(i, step)));
        if (used + cost > room)
            break;
        used += cost;
        keep += int(step);
        i += step;
    }
    m_cutting = true;
    QTextCursor c(document());
    // Joined to the insertion, so a single undo takes back both the insertion and the cut.
    c.joinPreviousEditBlock();
    c.setPosition(keep);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.endEditBlock();
    m_cutting = false;
    emit textCut();
}

bool TZamtrelRichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // Pictures are accepted here so that insertFromMimeData gets to see them and can record the
    // refusal.
    return source->hasText() || source->hasImage();
}

void TZamtrelRichEdit::insertFromMimeData(const QMimeData *source)
{
    // Reset on each call, so the flag describes the latest insertion only.
    m_pictureRefused = false;
    if (!source->hasText()) {
        // A dragged or pasted bare picture would be an object we cannot send; pictures come in as faces.
        m_pictureRefused = source->hasImage();
        return;
    }
    // Only text comes in from outside: pasted HTML would bring pictures and styles the message cannot carry.
    textCursor().insertText(source->text());
    ensureCursorVisible();
}

} // namespace zam
