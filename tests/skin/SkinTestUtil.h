#pragma once

#include <QString>
#include <QTemporaryDir>

// An asset folder of its own for a test: the shipped skins copied in, the asset root pointed at it while the
// object lives.
class TempAssets
{
public:
    explicit TempAssets(bool withShippedSkins = true);
    ~TempAssets();
    QString root() const { return m_dir.path(); }
    QString skinDir(const QString &name) const { return m_dir.path() + "/Skins/" + name; }
    // A copy of a shipped skin under another name, for damaging.
    QString copySkin(const QString &from, const QString &to) const;
    // Replaces text in a skin's SkinConfig.XML; false when the text is not there.
    bool editConfig(const QString &skin, const QString &before, const QString &after) const;

private:
    QTemporaryDir m_dir;
    QString m_oldRoot;
};
