#pragma once

// Reading the XML documents the portal sends: parsed in memory with RapidXML, element and
// attribute names matched without regard to ASCII case, texts decoded from UTF-8. A document
// that does not parse raises PortalXmlError with the parser's message.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

namespace rapidxml {
template <class Ch>
class xml_node;
template <class Ch>
class xml_document;
} // namespace rapidxml

namespace portal {

class PortalXmlError : public std::runtime_error {
public:
    explicit PortalXmlError(const QString& message);
};

using XmlNode = rapidxml::xml_node<char>;

class PortalXmlDocument {
public:
    // Raises PortalXmlError when the bytes do not parse. A UTF-8 byte-order mark is skipped.
    explicit PortalXmlDocument(const QByteArray& bytes);
    ~PortalXmlDocument();
    PortalXmlDocument(const PortalXmlDocument&) = delete;
    PortalXmlDocument& operator=(const PortalXmlDocument&) = delete;

    // The first element of the document with the name; none when there is none.
    const XmlNode* Root(const char* name) const;

private:
    QByteArray m_buffer;
    std::unique_ptr<rapidxml::xml_document<char>> m_document;
};

// The first child element of the name; none when there is none (or no parent).
const XmlNode* FirstChild(const XmlNode* parent, const char* name);
// Every child element, in document order.
QList<const XmlNode*> ChildElements(const XmlNode* parent);
// Every child element of the name, in document order.
QList<const XmlNode*> Children(const XmlNode* parent, const char* name);
// The last attribute of the name, decoded; empty when absent.
QString Attribute(const XmlNode* node, const char* name);
bool HasAttribute(const XmlNode* node, const char* name);
// Every attribute in document order, as name and value.
QList<QPair<QByteArray, QString>> Attributes(const XmlNode* node);
QByteArray NodeName(const XmlNode* node);
// The value of the element's first child when that child is character data; else empty.
QString ElementText(const XmlNode* node);
// The values of every character-data child, joined.
QString JoinedCharacterData(const XmlNode* node);
// The decimal number at the start of the text with "." as decimal point; 0 when none.
double LeadingReal(const QString& text);

} // namespace portal
