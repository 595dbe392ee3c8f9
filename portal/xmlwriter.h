#pragma once

// Writing XML for the portal: escaped texts, attributes, numbers, money and dates, and the
// tags and TAB-indented lines of a document.

#include <QByteArray>
#include <QDate>
#include <QString>

class COleCurrency;

namespace portal {

// Text made safe for XML and escaped (the shared escaping), then UTF-8: characters XML 1.0
// cannot carry (NUL, lone surrogates, U+FFFE, U+FFFF) are dropped first.
QByteArray XmlText(const QString& text);
// A double quote, XmlText of the value, a double quote.
QByteArray QuoteXmlAttribute(const QString& value);
// A floating value in the C locale, as short as reads back to the same double.
QByteArray FormatXmlNumber(double value);
// The text as CDATA content: every "]]>" split across two sections so none ends early.
QByteArray CDataText(const QString& text);

QByteArray Integer(qint64 value);
// "+" or "-" before a non-zero magnitude.
QByteArray SignedInteger(qint64 value);
QByteArray SignedHundredths(double value);
// Currency amounts in the C locale with the fraction they have (at most four places).
QByteArray CurrencyText(const COleCurrency& value);
// "yyyy-MM-dd"; empty for an invalid date.
QByteArray DateText(const QDate& date);

// One start, empty-element or one-line tag with its attributes in the order added.
class Tag {
public:
    explicit Tag(const char* name) : m_name(name), m_text('<' + m_name) {}
    Tag(const QByteArray& name, bool) : m_name(name), m_text('<' + m_name) {}

    Tag& Attr(const char* name, const QString& value)
    {
        m_text += ' ' + QByteArray(name) + '=' + QuoteXmlAttribute(value);
        return *this;
    }
    Tag& Attr(const char* name, const QByteArray& ascii)
    {
        m_text += ' ' + QByteArray(name) + "=\"" + ascii + '"';
        return *this;
    }
    Tag& AttrIf(bool condition, const char* name, const QString& value)
    {
        return condition ? Attr(name, value) : *this;
    }
    Tag& AttrIfNotEmpty(const char* name, const QString& value) { return AttrIf(!value.isEmpty(), name, value); }

    QByteArray Open() const { return m_text + '>'; }
    QByteArray Empty() const { return m_text + "/>"; }
    QByteArray WithText(const QString& text) const { return m_text + '>' + XmlText(text) + "</" + m_name + '>'; }

private:
    QByteArray m_name;
    QByteArray m_text;
};

class Writer {
public:
    Writer(QByteArray& out) : m_out(out) {}

    void Line(int level, const QByteArray& text)
    {
        m_out += QByteArray(level, '\t');
        m_out += text;
        m_out += '\n';
    }
    void Blank() { m_out += '\n'; }
    void End(int level, const char* name) { Line(level, "</" + QByteArray(name) + '>'); }
    void Open(int level, const char* name) { Line(level, '<' + QByteArray(name) + '>'); }
    void Comment(int level, const QString& text)
    {
        QByteArray escaped = XmlText(text);
        while (escaped.contains("--"))
            escaped.replace("--", "-");
        Line(level, "<!-- " + escaped + " -->");
    }
    // A top-level section: its comment, then the element around what the body writes,
    // each followed by a blank line.
    template <typename Body>
    void Section(const QString& comment, const char* name, Body body)
    {
        Comment(1, comment);
        Blank();
        Open(1, name);
        body();
        End(1, name);
        Blank();
    }
    void TextElement(int level, const char* name, const QString& text)
    {
        Line(level, Tag(name).WithText(text));
    }
    void TextElementIf(int level, const char* name, const QString& text)
    {
        if (!text.isEmpty())
            TextElement(level, name, text);
    }
    QByteArray& Out() { return m_out; }

private:
    QByteArray& m_out;
};

} // namespace portal
