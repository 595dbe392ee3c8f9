#pragma once

// Small Windows metafiles made byte by byte: one filled rectangle over the whole picture.

#include <QByteArray>
#include <QtEndian>

namespace picturetest {

inline void PutU16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline void PutU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A placeable WMF whose box is width x height units at unitsPerInch, filled with the
// colour (0x00BBGGRR).
inline QByteArray FilledWmf(quint16 width, quint16 height, quint16 unitsPerInch, quint32 colorRef)
{
    QByteArray records;
    const auto record = [&records](quint16 function, std::initializer_list<quint16> params) {
        PutU32(records, quint32(3 + params.size()));
        PutU16(records, function);
        for (quint16 p : params)
            PutU16(records, p);
    };
    record(0x02FC, {0, quint16(colorRef & 0xFFFF), quint16(colorRef >> 16), 0}); // CreateBrushIndirect
    record(0x012D, {0});                                                           // SelectObject
    record(0x041B, {height, width, 0, 0});                                         // Rectangle
    record(0x0000, {});                                                            // end
    QByteArray out;
    PutU32(out, 0x9AC6CDD7);
    PutU16(out, 0);
    for (quint16 v : {quint16(0), quint16(0), width, height})
        PutU16(out, v);
    PutU16(out, unitsPerInch);
    PutU32(out, 0);
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(out.constData() + 2 * i);
    PutU16(out, checksum);
    PutU16(out, 1);      // in memory
    PutU16(out, 9);      // header words
    PutU16(out, 0x0300); // version
    PutU32(out, quint32(9 + records.size() / 2));
    PutU16(out, 1); // objects
    PutU32(out, 7); // longest record
    PutU16(out, 0);
    return out + records;
}

// An EMF whose frame is width x height pixels at 96 dpi, filled with the colour.
inline QByteArray FilledEmf(int width, int height, quint32 colorRef)
{
    QByteArray records;
    const auto record = [&records](quint32 type, std::initializer_list<quint32> params) {
        PutU32(records, type);
        PutU32(records, quint32(8 + 4 * params.size()));
        for (quint32 p : params)
            PutU32(records, p);
    };
    record(39, {1, 0, colorRef, 0});                                    // CreateBrushIndirect
    record(37, {1});                                                    // SelectObject
    record(43, {0, 0, quint32(width - 1), quint32(height - 1)});        // Rectangle
    record(14, {0, 16, 20});                                            // end
    QByteArray out;
    PutU32(out, 1);
    PutU32(out, 88);
    for (int v : {0, 0, width - 1, height - 1})
        PutU32(out, quint32(v));
    for (int v : {0, 0, width * 2540 / 96, height * 2540 / 96})
        PutU32(out, quint32(v));
    PutU32(out, 0x464D4520);
    PutU32(out, 0x10000);
    PutU32(out, quint32(88 + records.size()));
    PutU32(out, 5); // records
    PutU16(out, 2); // handles
    PutU16(out, 0);
    for (int i = 0; i < 3; ++i)
        PutU32(out, 0); // no description, no palette
    for (int v : {1024, 768, 271, 203})
        PutU32(out, quint32(v)); // device pixels and millimetres
    return out + records;
}

inline QByteArray FilledSvg(int width, int height, const char* colour)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                          "<rect width=\"%1\" height=\"%2\" fill=\"%3\"/></svg>")
        .arg(width)
        .arg(height)
        .arg(QLatin1String(colour))
        .toUtf8();
}

} // namespace picturetest
