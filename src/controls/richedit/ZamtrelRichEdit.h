#pragma once

#include <QRegularExpression>
#include <QTextEdit>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QMovie;

namespace zam {

// One face picture in the text: the number it was inserted with (-1 for a picture that is not one of ours) and its
// character position.
struct TFaceInRichEdit
{
    int FaceIndex = -1;
    int Position = 0;
    friend bool operator==(const TFaceInRichEdit &, const TFaceInRichEdit &) = default;
};

// The chat input: a rich edit that shows faces as pictures inside the text. A face is one object character carrying
// an image format with the face number; animated pictures move through one QMovie per file. Lengths are counted in
// GBK bytes, as the message body travels, with each face counted as the face tag that will stand for it.
class TZamtrelRichEdit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QString CopyRight READ CopyRight)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)

public:
    // The image-format property that holds the face number.
    static constexpr int FaceIndexProperty = QTextFormat::UserProperty + 19;
    // Bytes a face takes in the message body: "[IMG:" + 32 hexadecimal digits + "]".
    static constexpr int DefaultFaceLength = 38;

    explicit TZamtrelRichEdit(QWidget *parent = nullptr);
    ~TZamtrelRichEdit() override;

    QString CopyRight() const;

    // Inserts the picture file at the selection (replacing it), tagged with FaceIndex. Raises zam::Exception when
    // the file is not a picture; the text is then unchanged.
    void InsertFace(const QString &FileName, int FaceIndex);
    // Every picture in text order.
    std::vector<TFaceInRichEdit> GetFaces() const;

    // The text with each picture replaced by tagOf(face number); pictures that are not ours (-1) are dropped.
    QString TextWithFaceTags(const std::function<QString(int FaceIndex)> &tagOf) const;
    // Inserts text at the selection; each match of tag (capture 1 = the face number) becomes the face whose file
    // fileOf names. A tag whose face has no file stays text.
    void InsertTextWithFaceTags(const QString &text, const QRegularExpression &tag,
                                const std::function<QString(int FaceIndex)> &fileOf);

    // Length in GBK bytes, each face counted as FaceLength bytes.
    int TextLength() const;
    // 0: no limit. Typed or pasted text beyond the limit is cut, never inside a double-byte character.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int Value);
    int FaceLength() const { return m_faceLength; }
    void SetFaceLength(int Value) { m_faceLength = Value; }

    // True when the last drop or paste was a bare picture and was refused (pictures come in through InsertFace).
    bool PictureRefused() const { return m_pictureRefused; }

signals:
    // Typed or pasted text went past MaxLength and was cut: the user should hear why.
    void textCut();

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    QUrl resourceFor(const QString &fileName);
    void onContentsChange(int position, int removed, int added);
    int lengthOf(int from, int to) const;

    struct Picture
    {
        QUrl url;
        std::unique_ptr<QMovie> movie;
    };
    std::map<QString, Picture> m_pictures; // by canonical file name
    int m_maxLength = 0;
    int m_faceLength = DefaultFaceLength;
    bool m_cutting = false;
    bool m_pictureRefused = false;
};

} // namespace zam
