#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Face pictures in message text. A custom face or picture travels as the tag "[IMG:" + 32 hexadecimal digits of its
// MD5 + "]"; a default face travels as its shortcut text. Both conversions work on the plain text and escape the
// text between the pictures, so a shortcut or a tag can never match inside markup we made.
namespace zam::app {

inline constexpr int FaceTagLength = 38;

struct TDefaultFace
{
    QString ShortCut;
    QString FileName;
};

// Where the pictures come from: the face list (custom faces by MD5), the received faces, the default faces.
struct TFaceSource
{
    std::function<QString(const QString &md5)> FaceListFile;
    std::function<QString(const QString &md5)> ReceivedFaceFile;
    QList<TDefaultFace> DefaultFaces;
};

// A placeholder written for a picture that is not here yet.
struct TFacePlaceholder
{
    QString Md5;
    QString ElementId;
};

struct TChatViewText
{
    QString Html;
    QList<TFacePlaceholder> Placeholders;
    // MD5s to ask the sender for (each once; none that another placeholder already waits for).
    QStringList Requests;
};

// The MD5 of a well-formed tag at pos, or empty. Only 32 hexadecimal digits make a tag: the MD5 names files.
QString FaceTagAt(const QString &text, qsizetype pos);

// The received face file of an MD5 in folder: the first (by name) MD5.* whose extension is a picture; empty when
// none or when md5 is not 32 hexadecimal digits.
QString FindFaceFile(const QString &folder, const QString &md5);

// The message text for the chat view. With requestMissing, pictures not found get a placeholder (the progress
// picture) with a new element id; isWaiting tells which MD5s are already asked for.
TChatViewText MessageTextToChatHtml(const QString &text, bool allowUrl, bool requestMissing, const TFaceSource &faces,
                                    const std::function<bool(const QString &md5)> &isWaiting,
                                    const std::function<QString()> &newElementId);

// The message text for the history viewer: pictures as img elements, or "【图片】" without pictures.
QString MessageTextToHistoryHtml(const QString &text, bool showImages, const TFaceSource &faces);

// The picture shown while a face is on its way, relative to the page's base.
QString ProgressPictureFile();

} // namespace zam::app
