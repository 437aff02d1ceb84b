#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>

// The file a download writes: the bytes go to a temporary file beside the target, which takes the target's name only
// on commit, so a failed or cancelled download never leaves a partial file under the target's name.
//
// A target that already exists is replaced through QSaveFile, which flushes the new bytes to the disk before the
// rename: after a crash the user finds the old file or the whole new one, never an empty one. A new target has nothing
// to lose, and a download can be fetched again, so it is renamed into place without that flush (as browsers do): the
// flush of a large file costs as long as a good part of its transfer.
class TPartFile
{
public:
    explicit TPartFile(const QString &target);
    ~TPartFile();
    TPartFile(const TPartFile &) = delete;
    TPartFile &operator=(const TPartFile &) = delete;

    // Creates the temporary file, unbuffered: the writes come in large pieces already.
    bool open();
    qint64 write(const char *data, qint64 size);
    qint64 write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Gives the target its new content; false (with errorString) when that fails, and the temporary file is gone.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void cancel();
    QString errorString() const;

private:
    QString m_target;
    std::unique_ptr<QSaveFile> m_replacing;
    QFile m_new;
    QString m_error;
};
