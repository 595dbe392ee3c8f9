/*
 * Parses an XML reply in memory and answers lookups on the resulting tree. PortalXmlDocument owns
 * both the bytes and the tree, and nodes point into those bytes, so an XmlNode pointer is good
 * only while its document lives; the QString and QByteArray results are copies. Lookups take a
 * null node and return null, empty or false, so a chain such as Children(xml.Root("jobs"), "job")
 * gives an empty list when the root is absent.
 */
#include "portal/portalxml.h"

#include <rapidxml/rapidxml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace portal {

namespace {

// The size comes from the parser, so the name needs no terminating NUL. Only A to Z are folded;
// other bytes must match exactly.
bool SameName(const char* name, std::size_t size, const char* wanted)
{
    const std::size_t length = std::strlen(wanted);
    if (size != length)
        return false;
    for (std::size_t i = 0; i < size; ++i) {
        char a = name[i];
        char b = wanted[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// The parser descends once per nested element; a document nested deeper than any reply of
// the portal is refused before it can exhaust the stack. Counted on the raw bytes, so
// markup inside comments and character data counts too: the estimate only errs high.
constexpr int kMaxDepth = 256;

// Keeps a running count of open elements: "<a><b/></a>" goes 1, 2, 1, 0. Stops at a NUL, where the
// parser stops too.
bool TooDeep(const QByteArray& bytes)
{
    int depth = 0;
    bool inTag = false;
    char quote = 0;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    for (; p < end && *p; ++p) {
        if (inTag) {
            // Inside a quoted attribute value, ">" and "/>" are plain text and must not end the
            // tag.
            if (quote) {
                if (*p == quote)
                    quote = 0;
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            } else if (*p == '/' && p + 1 < end && p[1] == '>') {
                // The ">" that follows is seen on the next pass and clears inTag.
                --depth;
            } else if (*p == '>') {
                inTag = false;
            }
        } else if (*p == '<' && p + 1 < end) {
            if (p[1] == '/') {
                --depth;
            } else if (p[1] != '!' && p[1] != '?') {
                inTag = true;
                // Depth 256 still passes; the 257th open element is refused.
                if (++depth > kMaxDepth)
                    return true;
            }
        }
    }
    return false;
}

QString Decode(const char* text, std::size_t size)
{
    return QString::fromUtf8(text, int(size));
}

} // namespace

PortalXmlError::PortalXmlError(const QString& message) : std::runtime_error(message.toStdString()) {}

PortalXmlDocument::PortalXmlDocument(const QByteArray& bytes)
    : m_buffer(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes),
      m_document(std::make_unique<rapidxml::xml_document<char>>())
{
    // The parser works in place and needs the terminating NUL (QByteArray keeps one); an
    // embedded NUL ends the document there.
    m_buffer.detach();
    // Has to come before parse, whose recursion is what the limit guards.
    if (TooDeep(m_buffer))
        throw PortalXmlError(QStringLiteral("The document is nested too deeply."));
    // The parser's own exception type stays inside this file; callers catch PortalXmlError or
    // std::exception.
    try {
        m_document->parse<0>(m_buffer.data());
    } catch (const rapidxml::parse_error& error) {
        throw PortalXmlError(QString::fromLatin1(error.what()));
    }
}

// Defined here because the unique_ptr needs the complete xml_document type, which the header only
// declares.
PortalXmlDocument::~PortalXmlDocument() = default;

const XmlNode* PortalXmlDocument::Root(const char* name) const
{
    return FirstChild(m_document.get(), name);
}

const XmlNode* FirstChild(const XmlNode* parent, const char* name)
{
    if (!parent)
        return nullptr;
    for (const XmlNode* node = parent->first_node(); node; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element && SameName(node->name(), node->name_size(), name))
            return node;
    }
    return nullptr;
}

QList<const XmlNode*> ChildElements(const XmlNode* parent)
{
    QList<const XmlNode*> nodes;
    if (!parent)
        return nodes;
    for (const XmlNode* node = parent->first_node(); node; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element)
            nodes.append(node);
    }
    return nodes;
}

QList<const XmlNode*> Children(const XmlNode* parent, const char* name)
{
    QList<const XmlNode*> nodes;
    if (!parent)
        return nodes;
    for (const XmlNode* node = parent->first_node(); node; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element && SameName(node->name(), node->name_size(), name))
            nodes.append(node);
    }
    return nodes;
}

// Runs through the whole list so that a later duplicate wins: id="1" ID="2" gives "2". An
// attribute present but empty looks the same as an absent one; HasAttribute tells them apart.
QString Attribute(const XmlNode* node, const char* name)
{
    QString value;
    if (!node)
        return value;
    for (auto* attribute = node->first_attribute(); attribute; attribute = attribute->next_attribute()) {
        if (SameName(attribute->name(), attribute->name_size(), name))
            value = Decode(attribute->value(), attribute->value_size());
    }
    return value;
}

bool HasAttribute(const XmlNode* node, const char* name)
{
    if (!node)
        return false;
    for (auto* attribute = node->first_attribute(); attribute; attribute = attribute->next_attribute()) {
        if (SameName(attribute->name(), attribute->name_size(), name))
            return true;
    }
    return false;
}

// Names are lower-cased, values keep their case, and duplicates stay in the list.
QList<QPair<QByteArray, QString>> Attributes(const XmlNode* node)
{
    QList<QPair<QByteArray, QString>> list;
    if (!node)
        return list;
    for (auto* attribute = node->first_attribute(); attribute; attribute = attribute->next_attribute())
        list.append({QByteArray(attribute->name(), int(attribute->name_size())).toLower(),
                     Decode(attribute->value(), attribute->value_size())});
    return list;
}

QByteArray NodeName(const XmlNode* node)
{
    return node ? QByteArray(node->name(), int(node->name_size())) : QByteArray();
}

// "<a>x<b/>y</a>" gives "x", while "<a><b/>x</a>" gives an empty string because the first child is
// an element.
QString ElementText(const XmlNode* node)
{
    if (!node)
        return QString();
    const XmlNode* first = node->first_node();
    if (!first || (first->type() != rapidxml::node_data && first->type() != rapidxml::node_cdata))
        return QString();
    return Decode(first->value(), first->value_size());
}

// Skips over child elements: "<a>x<b/>y</a>" gives "xy". Bytes are joined before decoding, so a
// UTF-8 sequence split between two nodes still decodes whole.
QString JoinedCharacterData(const XmlNode* node)
{
    QByteArray joined;
    if (!node)
        return QString();
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_data || child->type() == rapidxml::node_cdata)
            joined.append(child->value(), int(child->value_size()));
    }
    return QString::fromUtf8(joined);
}

// "12.5 kg" gives 12.5, "-.5" gives -0.5 and "abc" gives 0, so a caller can't tell a missing
// number from a zero.
double LeadingReal(const QString& text)
{
    // strtod_l with the C locale: the user's decimal comma must not change what "12.5" is.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    const QByteArray bytes = text.toLatin1();
    const char* start = bytes.constData();
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r')
        ++start;
    // Only plain decimal numbers: no "inf", "nan" or hexadecimal forms.
    const char* digits = start + (*start == '+' || *start == '-' ? 1 : 0);
    if (!((*digits >= '0' && *digits <= '9') || (*digits == '.' && digits[1] >= '0' && digits[1] <= '9')))
        return 0;
    // strtod would read "0x1F" as 31.
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        return 0;
    const double value = strtod_l(start, nullptr, c);
    // An overflowing number such as "1e999" comes back as infinity and is turned into 0.
    return std::isfinite(value) ? value : 0;
}

} // namespace portal
