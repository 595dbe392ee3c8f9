#pragma once

// JSON text for variant values, as the import wizard stores its column mapping. Not a
// general JSON library: the number rules and the writer's spacing shape the stored text.
//
//   JSON                       read as                      written from
//   object                     QVariantMap (last key wins)  QVariantMap, QVariantHash
//   array                      QVariantList                 QVariantList, QStringList
//   string                     QString                      QString, QByteArray (UTF-8),
//                                                           anything else that is a text
//   number with "."            double                       double, float
//   number starting with "-"   qlonglong                    anything that is an integer
//   other number               qulonglong                   qulonglong (and unsigned long)
//   true, false                bool                         bool
//   null                       invalid QVariant             invalid QVariant
//
// A number without a decimal point that is not a valid 64-bit integer reads as 0, so an
// exponent form such as 1e+20 (which the writer gives for some doubles) reads back as 0.

#include <QByteArray>
#include <QVariant>

class QString;

namespace VariantJson {

// The value of the text. success is set true, then false on any error; a failed read gives
// an invalid variant, or an empty map or list when it failed inside an object or an array.
// A null text gives an invalid variant and success; an empty text fails. Text after the
// first value is not looked at. Members of an object need no commas between them, and
// repeated commas are skipped. A \u escape takes four hex digits as one UTF-16 unit.
QVariant parse(const QString& json, bool& success);

// "[ a, b ]", "{ "k" : v, ... }", "null", "true", doubles as %.20g (with ".0" added when
// that has neither "." nor "e"). Control characters other than those of the escapes \b \f
// \n \r \t, NUL included, are written as they are. A value that cannot be written (a
// rectangle, a double that is not finite) fails the whole text: success false and
// a null byte array.
QByteArray serialize(const QVariant& data, bool& success);
QByteArray serialize(const QVariant& data);

} // namespace VariantJson
