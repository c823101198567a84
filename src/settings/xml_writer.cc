/*
 * Serializes a DOM tree to UTF-8 bytes by its own rules instead of through QDomDocument's writer.
 * XmlDocumentBytes walks the top-level nodes, writes processing instructions itself and hands each
 * element to WriteElement. WriteElement recurses with a depth that sets the indentation, and
 * Escaped filters and escapes every attribute value and text run on the way.
 */
#include "settings/xml_writer.h"

#include <QDomNamedNodeMap>
#include <QDomNode>
#include <QString>

namespace corvelle {
namespace {

// Every written line ends with this pair, including the one after the declaration.
constexpr char kLineEnd[] = "\r\n";

bool IsXmlCharacter(char16_t c) {
  // Below 0x20 only tab, LF and CR pass; from 0x20 upward only U+FFFE and U+FFFF are dropped. Each
  // UTF-16 unit is judged alone, so surrogate pairs pass.
  return c >= 0x20 ? c != 0xFFFE && c != 0xFFFF : c == '\t' || c == '\n' || c == '\r';
}

// Escapes `text` for element content or, with `in_attribute`, for an
// attribute value in double quotes (where tabs and line ends would otherwise
// be folded into spaces on reading).
QString Escaped(const QString& text, bool in_attribute) {
  QString out;
  out.reserve(text.size());
  for (QChar ch : text) {
    char16_t c = ch.unicode();
    // Dropped characters leave no trace: "a", U+0001, "b" is written as "ab".
    if (!IsXmlCharacter(c)) continue;
    switch (c) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '\r': out += QLatin1String("&#13;"); break;
      case '"':
        // Attribute values are delimited by double quotes, so only there does a quote need
        // escaping.
        out += in_attribute ? QLatin1String("&quot;") : QLatin1String("\"");
        break;
      case '\t':
        out += in_attribute ? QLatin1String("&#9;") : QLatin1String("\t");
        break;
      case '\n':
        out += in_attribute ? QLatin1String("&#10;") : QLatin1String("\n");
        break;
      default: out += ch;
    }
  }
  return out;
}

bool IsTextNode(const QDomNode& node) { return node.isText() || node.isCDATASection(); }

void WriteIndent(int depth, QByteArray& out) { out.append(2 * depth, ' '); }

void WriteElement(const QDomElement& element, int depth, QByteArray& out) {
  WriteIndent(depth, out);
  out += '<';
  out += element.tagName().toUtf8();
  QDomNamedNodeMap attributes = element.attributes();
  for (int i = 0; i < attributes.count(); ++i) {
    QDomAttr attribute = attributes.item(i).toAttr();
    out += ' ' + attribute.name().toUtf8() + "=\"" + Escaped(attribute.value(), true).toUtf8() + '"';
  }
  out += '>';
  // Built once with the line end, and used by both the one-line and the multi-line form.
  QByteArray end_tag = "</" + element.tagName().toUtf8() + '>' + kLineEnd;

  // An element with no children also counts as text-only, which puts its end tag right after the
  // start tag.
  bool only_text = true;
  for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (!IsTextNode(child)) only_text = false;
  }
  if (only_text) {
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
      // Adjacent text and CDATA children are joined on one line, each escaped separately.
      out += Escaped(child.nodeValue(), false).toUtf8();
    }
    out += end_tag;
    return;
  }
  out += kLineEnd;
  for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (child.isElement()) {
      WriteElement(child.toElement(), depth + 1, out);
    } else if (IsTextNode(child)) {
      WriteIndent(depth + 1, out);
      out += Escaped(child.nodeValue(), false).toUtf8() + kLineEnd;
    }
  }
  WriteIndent(depth, out);
  out += end_tag;
}

}  // namespace

QByteArray XmlDocumentBytes(const QDomDocument& document) {
  QByteArray out;
  for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling()) {
    if (node.isProcessingInstruction()) {
      QDomProcessingInstruction instruction = node.toProcessingInstruction();
      out += "<?" + instruction.target().toUtf8() + ' ' + instruction.data().toUtf8() + "?>" + kLineEnd;
    } else if (node.isElement()) {
      WriteElement(node.toElement(), 0, out);
    }
  }
  return out;
}

}  // namespace corvelle
