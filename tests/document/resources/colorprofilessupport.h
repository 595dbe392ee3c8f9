#pragma once

// What the colour-profile tests share: profile bytes (a real ICC profile made by
// LittleCMS, and patterned bytes of any length), a source and a sink of profile pieces,
// and the default-colour-space settings of the program.

#include "document/core/document.h"
#include "platform/profile.h"

#include <lcms2.h>

#include <QByteArray>
#include <QObject>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <vector>

namespace icctest {

// The sRGB profile LittleCMS writes. The library is loaded when first needed, so the test
// folder's link line stays as it is.
inline QByteArray SrgbProfile()
{
    static const QByteArray bytes = [] {
        void* library = dlopen("liblcms2.so.2", RTLD_NOW);
        if (!library)
            return QByteArray();
        auto create = reinterpret_cast<cmsHPROFILE (*)()>(dlsym(library, "cmsCreate_sRGBProfile"));
        auto save = reinterpret_cast<cmsBool (*)(cmsHPROFILE, void*, cmsUInt32Number*)>(
            dlsym(library, "cmsSaveProfileToMem"));
        auto close = reinterpret_cast<cmsBool (*)(cmsHPROFILE)>(dlsym(library, "cmsCloseProfile"));
        if (!create || !save || !close)
            return QByteArray();
        cmsHPROFILE profile = create();
        cmsUInt32Number size = 0;
        QByteArray saved;
        if (profile && save(profile, nullptr, &size)) {
            saved.resize(int(size));
            if (!save(profile, saved.data(), &size))
                saved.clear();
        }
        if (profile)
            close(profile);
        return saved;
    }();
    return bytes;
}

// Bytes that differ from their neighbours, so a lost or moved piece shows.
inline QByteArray Pattern(int size, int seed = 1)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

// Delivers the bytes in pieces as large as the room allows; `fail` makes it fail after the
// first piece.
class Source : public CTheDocument::ColorProfileStreamIn {
public:
    explicit Source(QByteArray bytes, bool fail = false) : m_bytes(std::move(bytes)), m_fail(fail) {}
    bool Read(BYTE* buffer, DWORD& count) override
    {
        if (m_fail && m_position > 0)
            return false;
        const int n = qMin(int(count), m_bytes.size() - m_position);
        std::copy_n(m_bytes.constData() + m_position, n, reinterpret_cast<char*>(buffer));
        m_position += n;
        count = DWORD(n);
        if (m_fail && n == 0)
            return false;
        return true;
    }

private:
    QByteArray m_bytes;
    bool m_fail;
    int m_position = 0;
};

// Takes the pieces and remembers their sizes; stops after `stopAfter` pieces when asked.
class Sink : public CTheDocument::ColorProfileStreamOut {
public:
    explicit Sink(int stopAfter = -1) : m_stopAfter(stopAfter) {}
    bool Write(const BYTE* data, DWORD count) override
    {
        bytes.append(reinterpret_cast<const char*>(data), int(count));
        pieces.push_back(int(count));
        return m_stopAfter < 0 || int(pieces.size()) < m_stopAfter;
    }

    QByteArray bytes;
    std::vector<int> pieces;

private:
    int m_stopAfter;
};

// The embedded profile of an image type; empty when the store gives none.
inline QByteArray ReadProfile(CTheDocument& document, int imageType)
{
    Sink sink;
    if (!document.ReadColorProfile(sink, imageType))
        return QByteArray();
    return sink.bytes;
}

// The program's default colour space of new jobs, as the settings hold it.
inline void SetDefaultStandardSpace(int id)
{
    WriteProfileInt(QStringLiteral("Color Management"), QStringLiteral("BitmapSpace"), 0);
    WriteProfileInt(QStringLiteral("Color Management"), QStringLiteral("BitmapSpaceStd"), id);
}
inline void SetDefaultProfileFile(const QString& path)
{
    WriteProfileInt(QStringLiteral("Color Management"), QStringLiteral("BitmapSpace"), 1);
    WriteProfileString(QStringLiteral("Color Management"), QStringLiteral("BitmapSpaceIccFile"), path);
}
inline void SetDefaultPrinterSpace()
{
    WriteProfileInt(QStringLiteral("Color Management"), QStringLiteral("BitmapSpace"), -1);
}
inline void SetColorManagementEnabled(bool enabled)
{
    WriteProfileInt(QStringLiteral("Color Management"), QStringLiteral("Enabled"), enabled ? 1 : 0);
}

// Counts the store's icmChanged signals while it lives.
class IcmSignals {
public:
    explicit IcmSignals(CTheDocument& document)
        : m_connection(QObject::connect(&document.Impl(), &CTheDocumentImpl::icmChanged, [this] { ++count; }))
    {
    }
    ~IcmSignals() { QObject::disconnect(m_connection); }
    IcmSignals(const IcmSignals&) = delete;
    IcmSignals& operator=(const IcmSignals&) = delete;

    int count = 0;

private:
    QMetaObject::Connection m_connection;
};

} // namespace icctest
