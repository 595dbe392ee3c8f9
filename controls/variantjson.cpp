/*
 * Converts between JSON text and QVariant trees. Reading is a recursive descent: Value looks at
 * the next token and hands over to the method for that kind, and containers call Value again for
 * their contents, all of them moving one shared position. Writing recurses in the same way through
 * Write, which picks the form by the variant's type. In both directions a success flag is set to
 * true once at the entry point and afterwards only turned off, so callers test it after each
 * nested call.
 */
#include "controls/variantjson.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <charconv>
#include <cmath>

namespace {

// Past this depth a text fails rather than run the reader out of stack.
constexpr int kMaxNesting = 512;

// None stands both for the end of the text and for a character that starts no token; either one
// makes Value fail.
enum class Token {
    None = 0,
    ObjectOpen = 1,
    ObjectClose = 2,
    ArrayOpen = 3,
    ArrayClose = 4,
    Colon = 5,
    Comma = 6,
    String = 7,
    Number = 8,
    True = 9,
    False = 10,
    Null = 11,
};

// Holds references to the caller's text and flag, so both must outlive it; parse uses it up within
// one expression.
class Reader {
public:
    Reader(const QString& text, bool& success) : m_text(text), m_success(success) {}

    QVariant Value()
    {
        // Only a look, because String and Number have to start at their first character. The words
        // true, false and null carry nothing more, so Next alone consumes them.
        switch (LookAhead()) {
        case Token::String: {
            QString text;
            if (!String(text))
                return QVariant();
            return text;
        }
        case Token::Number:
            return Number();
        case Token::ObjectOpen:
            return Object();
        case Token::ArrayOpen:
            return Array();
        case Token::True:
            Next();
            return true;
        case Token::False:
            Next();
            return false;
        case Token::Null:
            Next();
            // The same invalid QVariant is returned on failure, so only the success flag tells a
            // null from an error.
            return QVariant();
        default:
            m_success = false;
            return QVariant();
        }
    }

private:
    // Counts the containers open around the reader for the life of one of them.
    class Nesting {
    public:
        // Counting in the constructor and destructor keeps the depth right on every way out of
        // Items. Depth 512 is still read, 513 fails.
        explicit Nesting(int& depth) : m_depth(depth) { ++m_depth; }
        ~Nesting() { --m_depth; }
        bool TooDeep() const { return m_depth > kMaxNesting; }

    private:
        int& m_depth;
    };

    QVariant Object()
    {
        return Items<QVariantMap>(Token::ObjectClose, [this](QVariantMap& map) {
            QString key;
            if (!String(key))
                return false;
            if (Next() != Token::Colon)
                return Failed(false);
            const QVariant value = Value();
            // The flag is tested rather than the value, since a null member is a valid result. A
            // name that occurs twice keeps its last value, as insert replaces the earlier one.
            if (!m_success)
                return false;
            map.insert(key, value);
            return true;
        });
    }

    QVariant Array()
    {
        return Items<QVariantList>(Token::ArrayClose, [this](QVariantList& list) {
            // On failure an invalid value has been appended, but Items then drops this list and
            // returns a fresh empty one.
            list.append(Value());
            return m_success;
        });
    }

    // An object's members or an array's values up to the closing token, commas anywhere
    // between them; `read` takes one item and is false once the text fails. The container
    // comes back empty when the text fails.
    template <class Container, class Read>
    QVariant Items(Token close, Read read)
    {
        Nesting nesting(m_depth);
        Next(); // { or [
        if (nesting.TooDeep())
            return Failed(Container());
        Container items;
        for (;;) {
            const Token token = LookAhead();
            // An unclosed container ends here. The test also keeps String from being called at the
            // end of the text, where it would step past it.
            if (token == Token::None)
                return Failed(Container());
            if (token == Token::Comma) {
                Next();
                continue;
            }
            if (token == close) {
                Next();
                return items;
            }
            // No comma is required before an item: [1,,2 3] reads as 1, 2, 3. A closing token of
            // the other kind is no value, so [1} fails in Value.
            if (!read(items))
                return Container();
        }
    }

    // The character after the whitespace is taken as the opening quote, whatever it is: an
    // object's member name is read this way without looking at its token.
    bool String(QString& out)
    {
        SkipWhitespace();
        ++m_pos;
        out = QLatin1String(""); // "" reads as an empty text, not a null one
        const int size = m_text.size();
        for (;;) {
            if (m_pos >= size)
                return Failed(false);
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('"'))
                return true;
            if (c != QLatin1Char('\\')) {
                // Line breaks and other control characters inside a string are taken as they
                // stand.
                out += c;
                continue;
            }
            if (m_pos >= size)
                return Failed(false);
            switch (m_text.at(m_pos++).unicode()) {
            case u'"': out += QLatin1Char('"'); break;
            case u'/': out += QLatin1Char('/'); break;
            case u'\\': out += QLatin1Char('\\'); break;
            case u'b': out += QLatin1Char('\b'); break;
            case u'f': out += QLatin1Char('\f'); break;
            case u'n': out += QLatin1Char('\n'); break;
            case u'r': out += QLatin1Char('\r'); break;
            case u't': out += QLatin1Char('\t'); break;
            case u'u': {
                // All four digits must be there before the loop, which reads them without checking
                // the end.
                if (size - m_pos < 4)
                    return Failed(false);
                ushort unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = HexDigit(m_text.at(m_pos++));
                    if (digit < 0)
                        return Failed(false);
                    // Builds one UTF-16 unit from the left: 0041 goes 0, 0, 4, 4 * 16 + 1 = 65, an
                    // "A". A character beyond 16 bits comes as two such escapes, whose units end
                    // up side by side as a surrogate pair.
                    unit = ushort(unit * 16 + digit);
                }
                out += QChar(unit);
                break;
            }
            default:
                break; // an unknown escape is dropped with its backslash
            }
        }
    }

    QVariant Number()
    {
        SkipWhitespace();
        static const QString kNumberCharacters = QStringLiteral("0123456789+-.eE");
        const int start = m_pos;
        // Takes the longest run of these characters without checking their order; the conversions
        // below decide whether it is a number.
        while (m_pos < m_text.size() && kNumberCharacters.contains(m_text.at(m_pos)))
            ++m_pos;
        const QString run = m_text.mid(start, m_pos - start);
        bool ok = false;
        // The spelling decides the type: 2.0 gives a double, -3 a qlonglong and 3 a qulonglong,
        // which leaves room for the upper half of the unsigned range. A run that does not convert
        // gives 0 of that type and leaves the success flag alone.
        if (run.contains(QLatin1Char('.'))) {
            const double value = run.toDouble(&ok);
            return ok ? value : 0.0;
        }
        if (run.startsWith(QLatin1Char('-'))) {
            const qlonglong value = run.toLongLong(&ok, 10);
            return ok ? value : qlonglong(0);
        }
        const qulonglong value = run.toULongLong(&ok, 10);
        return ok ? value : qulonglong(0);
    }

    // Moves past the token it returns, but for a string that is just the opening quote and for a
    // number just its first character. On None only whitespace has been passed.
    Token Next()
    {
        SkipWhitespace();
        if (m_pos >= m_text.size())
            return Token::None;
        const ushort c = m_text.at(m_pos).unicode();
        const Token single = SingleCharacterToken(c);
        if (single != Token::None) {
            ++m_pos;
            return single;
        }
        if (WordAhead(QLatin1String("true")))
            return Token::True;
        if (WordAhead(QLatin1String("false")))
            return Token::False;
        if (WordAhead(QLatin1String("null")))
            return Token::Null;
        return Token::None;
    }

    Token LookAhead()
    {
        const int saved = m_pos;
        const Token token = Next();
        m_pos = saved;
        return token;
    }

    // Compares whole UTF-16 units, so a character above 255 never passes for a token.
    static Token SingleCharacterToken(ushort c)
    {
        switch (c) {
        case u'{': return Token::ObjectOpen;
        case u'}': return Token::ObjectClose;
        case u'[': return Token::ArrayOpen;
        case u']': return Token::ArrayClose;
        case u':': return Token::Colon;
        case u',': return Token::Comma;
        case u'"': return Token::String;
        case u'-': return Token::Number;
        default: return c >= u'0' && c <= u'9' ? Token::Number : Token::None;
        }
    }

    bool WordAhead(QLatin1String word)
    {
        // Near the end of the text midRef returns fewer characters, which then compare unequal, so
        // no length check is needed.
        if (m_text.midRef(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    static int HexDigit(QChar c)
    {
        const ushort u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

    void SkipWhitespace()
    {
        while (m_pos < m_text.size()) {
            const ushort c = m_text.at(m_pos).unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_pos;
        }
    }

    // Lets a method record the failure and return its own kind of empty result in one statement.
    template <class T>
    T Failed(T result)
    {
        m_success = false;
        return result;
    }

    const QString& m_text;
    bool& m_success;
    int m_pos = 0;
    int m_depth = 0;
};

QByteArray Quoted(QString text)
{
    // Backslashes go first, because the later replacements add backslashes of their own; done
    // last, this would double those and turn an escaped quote into a backslash followed by a bare
    // quote.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\b'), QLatin1String("\\b"));
    text.replace(QLatin1Char('\f'), QLatin1String("\\f"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return '"' + text.toUtf8() + '"';
}

// %.20g in the "C" locale whatever the process's locale. "inf" and "nan" would not read
// back as numbers, so a value that is not finite fails.
QByteArray Double(double value, bool& success)
{
    if (!std::isfinite(value)) {
        success = false;
        return QByteArray();
    }
    char buffer[64];
    // Twenty significant digits with sign, point, leading zeros and exponent stay far below 64
    // characters, so the conversion cannot run out of room and its error code is not looked at.
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 20);
    QByteArray text(buffer, int(end.ptr - buffer));
    // Keeps a whole double a double when read back: 3.0 is printed as "3", which Number would take
    // for an unsigned integer, so it becomes "3.0".
    if (!text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

// Declared ahead because lists and pairs write their contents through it, while it calls them in
// turn.
QByteArray Write(const QVariant& data, bool& success);

template <class Values>
QByteArray WriteList(const Values& values, bool& success)
{
    QByteArrayList items;
    for (const auto& value : values) {
        // Serves both list types: a QString is wrapped in a QVariant, while an element that
        // already is one is just copied. The numbers 1 and 2 give "[ 1, 2 ]".
        items.append(Write(QVariant(value), success));
        if (!success)
            return QByteArray();
    }
    return "[ " + items.join(", ") + " ]";
}

template <class Pairs>
QByteArray WritePairs(const Pairs& pairs, bool& success)
{
    QByteArrayList items;
    // A map comes out sorted by key; a hash has no fixed order, so equal hashes may give different
    // texts.
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        const QByteArray value = Write(it.value(), success);
        if (!success)
            return QByteArray();
        items.append(Quoted(it.key()) + " : " + value);
    }
    return "{ " + items.join(", ") + " }";
}

QByteArray Write(const QVariant& data, bool& success)
{
    // Only an invalid variant is written as null; one that holds a null QString is valid and gives
    // an empty pair of quotes.
    if (!data.isValid())
        return "null";
    switch (data.userType()) {
    case QMetaType::QVariantList:
        return WriteList(data.toList(), success);
    case QMetaType::QStringList:
        return WriteList(data.toStringList(), success);
    case QMetaType::QVariantMap:
        return WritePairs(data.toMap(), success);
    case QMetaType::QVariantHash:
        return WritePairs(data.toHash(), success);
    case QMetaType::QString:
        return Quoted(data.toString());
    case QMetaType::QByteArray: {
        // with its size: fromUtf8 of a QByteArray alone would stop at the first NUL
        const QByteArray bytes = data.toByteArray();
        return Quoted(QString::fromUtf8(bytes.constData(), bytes.size()));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Double(data.toDouble(), success);
    case QMetaType::Bool:
        return data.toBool() ? "true" : "false";
    // unsigned long is 64 bits here: through qlonglong its upper half would turn negative
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QByteArray::number(data.toULongLong());
    default:
        break;
    }
    // Asks about the type, not the value. The integer types without a case above end here, and
    // numbers are tried before text, so a type that converts to both is written as a number.
    if (data.canConvert<qlonglong>())
        return QByteArray::number(data.toLongLong());
    // long is a meta type separate from qlonglong, so a type may have a conversion to this one
    // alone.
    if (data.canConvert<long>())
        return QByteArray::number(qlonglong(data.value<long>()));
    if (data.canConvert<QString>())
        return Quoted(data.toString());
    success = false;
    return QByteArray();
}

} // namespace

namespace VariantJson {

QVariant parse(const QString& json, bool& success)
{
    success = true;
    // A null string counts as no data and succeeds with an invalid QVariant; an empty string that
    // is not null goes to the reader and fails, as it holds no value.
    if (json.isNull())
        return QVariant();
    return Reader(json, success).Value();
}

QByteArray serialize(const QVariant& data, bool& success)
{
    success = true;
    QByteArray text = Write(data, success);
    if (!success)
        return QByteArray();
    return text;
}

// Failure shows as an empty array, which no success can give, since even an invalid variant is
// written as "null".
QByteArray serialize(const QVariant& data)
{
    bool success = false;
    return serialize(data, success);
}

} // namespace VariantJson
