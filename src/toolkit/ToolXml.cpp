/*
 * Creates small XML files and reads or changes one value in them through a DOM tree. Each call
 * stands alone: XmlNodeValue parses the whole file, picks the element and, when writing, sends the
 * whole tree back through saveDocument in the encoding that the file declares.
 */
#include "toolkit/ToolXml.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

#include "toolkit/ToolPaths.h"

namespace zam::tools {

namespace {
bool saveDocument(const QDomDocument &doc, const QString &path, const QString &encoding)
{
    const QByteArray name = encoding.isEmpty() ? QByteArray("UTF-8") : encoding.toLatin1();
    QStringEncoder encoder(name.constData());
    if (!encoder.isValid())
        encoder = QStringEncoder(QStringEncoder::Utf8);
    // The bytes go to a temporary file that replaces the target at commit, so a failure before
    // that leaves the old file whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(encoder.encode(doc.toString(2)));
    return f.commit();
}

QString declaredEncoding(const QDomDocument &doc)
{
    const QDomNode first = doc.firstChild();
    if (!first.isProcessingInstruction())
        return QStringLiteral("UTF-8");
    const QString data = first.toProcessingInstruction().data();
    const qsizetype at = data.indexOf(QLatin1String("encoding="));
    if (at < 0)
        return QStringLiteral("UTF-8");
    // For version='1.0' encoding='GBK' the 9 characters of "encoding=" are skipped; the next
    // character is the quote, and the text up to its second occurrence is GBK. Either kind of
    // quote works.
    QString rest = data.mid(at + 9);
    const QChar quote = rest.isEmpty() ? u'"' : rest[0];
    rest = rest.mid(1);
    return rest.left(rest.indexOf(quote));
}
} // namespace

bool CreateXmlFile(const QString &path, const QString &encoding, const QString &xmlText)
{
    CreateFolderTree(GetFolderPart(path));
    QDomDocument doc;
    doc.setContent(xmlText);
    const QDomProcessingInstruction pi = doc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version='1.0' encoding='%1'").arg(encoding));
    doc.insertBefore(pi, doc.firstChild());
    saveDocument(doc, path, encoding);
    return true;
}

QString XmlNodeValue(const QString &path, bool read, bool useAttribute, int index, const QString &element,
                     const QString &attribute, const QString &newValue)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QDomDocument doc;
    if (!doc.setContent(&f))
        return {};
    f.close();
    const QDomElement e = doc.elementsByTagName(element).item(index).toElement();
    if (read) {
        if (e.isNull())
            return {};
        return (useAttribute ? e.attribute(attribute) : e.text()).trimmed();
    }
    if (!e.isNull()) {
        // A QDomElement copy still refers to the same node, so changes made through target reach
        // doc.
        QDomElement target = e;
        if (useAttribute) {
            if (target.hasAttribute(attribute))
                target.setAttribute(attribute, newValue);
        } else {
            // Removes child elements as well as text, so the new text is all that the element
            // holds.
            while (!target.firstChild().isNull())
                target.removeChild(target.firstChild());
            target.appendChild(doc.createTextNode(newValue));
        }
    }
    saveDocument(doc, path, declaredEncoding(doc));
    return newValue;
}

} // namespace zam::tools
