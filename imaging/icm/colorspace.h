#pragma once

// Colour spaces for colour-managed drawing, held as LittleCMS profiles: the nine built-in RGB
// spaces (made from their primaries, white point and one plain power curve), and ICC
// profiles given as bytes or as a file. A space is shared and never changes; its key tells
// the transform cache which spaces are the same.

#include <QByteArray>
#include <QString>

#include <memory>

class ColorSpace;
using ColorSpacePtr = std::shared_ptr<const ColorSpace>;

// Built-in space ids.
constexpr int kFirstStandardSpace = 1;
constexpr int kLastStandardSpace = 9;
constexpr int kSrgbSpace = 1;

// The display name of a built-in space; empty for any other id.
QString StandardSpaceName(int id);

class ColorSpace {
public:
    ~ColorSpace();
    ColorSpace(const ColorSpace&) = delete;
    ColorSpace& operator=(const ColorSpace&) = delete;

    // A built-in space, 1 to 9, made once per process; another id raises E_INVALIDARG.
    static ColorSpacePtr FromStandard(int id);
    static ColorSpacePtr SRgb() { return FromStandard(kSrgbSpace); }

    // An RGB profile's bytes, opened from memory. A profile that LittleCMS refuses, or that
    // cannot serve as the source of an RGB conversion, gives null and says why in *error.
    static ColorSpacePtr FromProfileBytes(const QByteArray& bytes, QString* error = nullptr);
    // The same for a profile file; a file that does not open is refused too.
    static ColorSpacePtr FromProfileFile(const QString& path, QString* error = nullptr);
    // The sRGB profile of output devices that have none of their own (the standard sRGB
    // curve, unlike the built-in space 1).
    static ColorSpacePtr SRgbDevice();

    // 1 to 9 for a built-in space, else 0.
    int StandardId() const { return m_standardId; }
    // Equal keys mean equal profiles.
    const QByteArray& Key() const { return m_key; }
    // The LittleCMS profile handle (cmsHPROFILE), owned by this object.
    void* Handle() const { return m_profile; }
    // The profile as ICC bytes.
    QByteArray ProfileBytes() const;

private:
    ColorSpace(void* profile, int standardId, QByteArray key);

    void* m_profile;
    int m_standardId;
    QByteArray m_key;
};
