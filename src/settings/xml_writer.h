// Turns a DOM document into the bytes of an XML file: UTF-8, every line
// ending with CR LF, each element on its own line indented by two spaces per
// level below the document element. An element whose content is only text
// stays on one line; an element without content is written as a start tag
// directly followed by its end tag ("<Cols></Cols>").
//
// Written are processing instructions at document level (the XML
// declaration), elements, attributes and text (CDATA sections as plain,
// escaped text); comments and other nodes are left out. Characters that XML
// 1.0 cannot hold at all (control characters other than tab, line feed and
// carriage return) are left out, so that the file can always be read back.
// A carriage return in text is written as "&#13;" to survive the line-end
// normalization of XML parsers.
#pragma once

#include <QByteArray>
#include <QDomDocument>

namespace corvelle {

QByteArray XmlDocumentBytes(const QDomDocument& document);

}  // namespace corvelle
