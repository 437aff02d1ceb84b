#pragma once

#include <QString>

// Element and attribute values of small XML files (the uninstaller's and the wizard's settings files).
namespace zam::tools {

// Writes the XML text to path with a declaration naming the encoding (the file is written in that encoding); the
// folder is created. True once the text could be taken as a document object; a text that is not well-formed XML
// leaves a file with the declaration only.
bool CreateXmlFile(const QString &path, const QString &encoding, const QString &xmlText);

// The element `element` at zero-based position `index` among all elements of that name in document order. Reading
// (read true) gives its attribute's value (useAttribute) or its text, trimmed; empty when anything is missing.
// Writing sets an existing attribute (none is created) or the element's text, saves the file and returns newValue.
QString XmlNodeValue(const QString &path, bool read, bool useAttribute, int index, const QString &element,
                     const QString &attribute, const QString &newValue = {});

} // namespace zam::tools
