/*
 * Moves sharpening settings to and from two places, the profile and an archive. The profile side
 * reads each value by name and falls back on the defaults, so it copes with a partly filled
 * section. The archive side is positional: marker, schema and fields must be read in the order and
 * widths in which they were written.
 */
#include "document/images/sharpenvalues.h"

#include "foundation/archive.h"
#include "platform/profile.h"

#include <QtEndian>

namespace {

const BYTE kMarker = 0x2A;
const WORD kSchema = 0x0100;

const QString kOn = QStringLiteral("On");
const QString kKernel = QStringLiteral("Kernel");
const QString kStrength = QStringLiteral("Strength");

// A short read raises EndOfFile naming this reader rather than the archive.
template <int N>
void ReadBytes(Archive& ar, BYTE (&bytes)[N])
{
    if (ar.Read(bytes, N) != DWORD(N))
        ARCHIVE_EOF();
}

WORD ReadWord(Archive& ar)
{
    BYTE bytes[2];
    ReadBytes(ar, bytes);
    // The low byte comes first whatever the host's byte order, so the bytes 00 01 give 0x0100.
    return qFromLittleEndian<quint16>(bytes);
}

BYTE ReadByte(Archive& ar)
{
    BYTE bytes[1];
    ReadBytes(ar, bytes);
    return bytes[0];
}

QString SharpenSection(const QString& name)
{
    return QStringLiteral("Sharpen\\") + name;
}

} // namespace

void CSharpenValues::Load(const QString& section)
{
    const CSharpenValues defaults;
    On = GetProfileInt(section, kOn, defaults.On ? 1 : 0) != 0;
    const int kernel = GetProfileInt(section, kKernel, defaults.Kernel);
    Kernel = kernel == 3 || kernel == 5 || kernel == 7 ? WORD(kernel) : defaults.Kernel;
    Strength = WORD(GetProfileInt(section, kStrength, defaults.Strength));
}

void CSharpenValues::Save(const QString& section) const
{
    WriteProfileInt(section, kOn, On ? 1 : 0);
    WriteProfileInt(section, kKernel, Kernel);
    WriteProfileInt(section, kStrength, Strength);
}

void LoadSharpenValues(const QString& name, CSharpenValues& values)
{
    values.Load(SharpenSection(name));
}

void SaveSharpenValues(const QString& name, const CSharpenValues& values)
{
    values.Save(SharpenSection(name));
}

Archive& operator<<(Archive& ar, const CSharpenValues& values)
{
    ar << kMarker;
    ar.WriteSchema(kSchema);
    return ar << BYTE(values.On ? 1 : 0) << values.Kernel << values.Strength;
}

Archive& operator>>(Archive& ar, CSharpenValues& values)
{
    if (ReadByte(ar) != kMarker)
        THROW_BAD_SCHEMA();
    // Just the high byte has to match: 0x0105 >> 8 is 1 and passes, 0x0200 >> 8 is 2 and is
    // refused.
    if (ReadWord(ar) >> 8 != kSchema >> 8)
        THROW_BAD_SCHEMA();
    // The fields go through locals so that a stream ending early raises before anything is
    // assigned and the caller's values stay whole.
    const BYTE on = ReadByte(ar);
    const WORD kernel = ReadWord(ar);
    const WORD strength = ReadWord(ar);
    values.On = on != 0;
    values.Kernel = kernel;
    values.Strength = strength;
    return ar;
}
