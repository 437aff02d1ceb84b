// Makes the wizard's stored texts: "tolmar_cipher <key text> <text>..." prints each text's ciphertext;
// "tolmar_cipher --scramble <number> <text>" prints the scrambled form of a text (the key text's storage).
#include <QCoreApplication>
#include <QTextStream>

#include "tolmar/AesCipher.h"
#include "toolkit/ToolSystem.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    QTextStream out(stdout);
    if (a.size() == 4 && a[1] == QLatin1String("--scramble")) {
        const QString s = zam::tools::ScrambleText(a[2].toInt(), a[3]);
        for (QChar c : s)
            out << QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        out << '\n';
        return s.isEmpty() ? 1 : 0;
    }
    if (a.size() < 3) {
        QTextStream(stderr) << "usage: tolmar_cipher <key text> <text>... | --scramble <number> <text>\n";
        return 2;
    }
    zam::tolmar::AesCipher cipher;
    cipher.setKey(a[1]);
    for (int i = 2; i < a.size(); ++i)
        out << cipher.EncryptText(a[i]) << '\n';
    return 0;
}
