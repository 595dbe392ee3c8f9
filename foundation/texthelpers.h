#pragma once

// Stateless helpers on texts shared by the whole program: XML escaping, the compact
// key-and-value list, code-page conversions, field splitting, trimming, and decimal numbers
// that read a "." whatever the user's decimal point. Wide texts are QString; the CStringW
// forms do the same for code that keeps std::u16string. 8-bit texts are QByteArray
// (CStringA beside CStringW).

#include "platform/wintypes.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <vector>

// Line feeds and carriage returns become character references, the five markup characters
// named entities, other control characters below U+0020 (tab kept) are dropped.
QString XmlEscape(const QString& text);
// The five named entities and the line-break references XmlEscape writes; other numeric
// references stay as they are.
QString XmlUnescape(const QString& text);

// Code pages by their Windows numbers (0 the program's ANSI page, 65001 UTF-8, 1250 to 1258,
// 437, 850, 28591 to 28605, 20127 and the other pages Qt knows as "windows-N", "IBMN" or
// "CPN"). An unknown page gives an empty text. Characters the page lacks become "?".
QByteArray WideToCodePage(const QString& text, UINT codePage);
QString CodePageToWide(const QByteArray& text, UINT codePage);
QByteArray CStringToUtf8(const QString& text);
// False only when the input was not empty and nothing came of it.
bool Utf8ToCString(const QByteArray& utf8, QString& text);
QByteArray ToXmlUtf8(const QString& text);
CStringW QStringToCString(const QString& text);

// The text between the first "<name>" and the first "</name>"; empty when either is
// missing or the closing tag comes first.
QString GetXmlElementText(const QString& text, const QString& name);

// Characters [start, end) with blanks (U+0020 only) trimmed; indexes are clamped.
QString MidTrimmed(const QString& text, int start, int end);
// Without leading and trailing U+0020 blanks (no other white space).
QString TrimSpaces(const QString& text);

// Removes the first field (and its delimiter) from the source and returns it. A field that
// starts with a double quote runs to the quote followed by the delimiter; doubled quotes in
// it become one.
QString ExtractToken(QString& source, QChar delimiter);

// "key=value" entries in key order joined by ","; "=" in keys is "&equals;", values are
// XML-escaped and "," in them is "&comma;". Decoding skips entries that do not split into
// exactly two parts at "=".
QString EncodeKeyValueList(const QMap<QString, QString>& map);
QMap<QString, QString> DecodeKeyValueList(const QString& text);

// The code points of a text, a lone surrogate standing for itself, and the text of code points.
std::vector<uint> CodePoints(const QString& text);
QString FromCodePoints(const std::vector<uint>& points);
// -1, 0 or 1 by code points (not by UTF-16 units, which put U+10000 and up before U+E000).
int CompareCodePoints(const QString& a, const QString& b);

// The number in the text, "." or the C locale's decimal point serving as the decimal
// separator, "d" or "D" as well as "e" or "E" marking the exponent. On failure gives 0 and
// sets errno (ERANGE for text that is not a number); on success clears errno.
double ParseDouble(const QString& text);
double ParseDouble(const QByteArray& text);
double ParseDouble(const char* text);
// The same with a given locale decimal point (ParseDouble passes the C locale's).
double ParseDoubleWithPoint(const QString& text, const QString& localePoint);

// The number at the start of the text as C's atoi reads it: blanks, an optional sign and the
// digits up to the first other character ("12a" is 12); 0 when there are none. Saturates at
// the limits of int.
int ReadLeadingInteger(const QString& text);
int ReadLeadingInteger(const CStringW& text);

// Seven significant digits, the shortest of fixed and exponent form, always with a
// fraction in fixed form ("12.0", "0.5", "100.0").
QString FormatDouble(double value);

// The same helpers for std::u16string texts.
CStringW XmlEscape(const CStringW& text);
CStringW XmlUnescape(const CStringW& text);
CStringA WideToCodePage(const CStringW& text, UINT codePage);
CStringW CodePageToWide(const CStringA& text, UINT codePage);
CStringA CStringToUtf8(const CStringW& text);
bool Utf8ToCString(const CStringA& utf8, CStringW& text);
CStringA ToXmlUtf8(const CStringW& text);
CStringW MidTrimmed(const CStringW& text, int start, int end);
CStringW TrimSpaces(const CStringW& text);
CStringW ExtractToken(CStringW& source, char16_t delimiter);
double ParseDouble(const CStringW& text);
double ParseDouble(const CStringA& text);
