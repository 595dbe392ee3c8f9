// Arbitrary compound files opened as designs. The first byte picks the input: the bytes as
// the whole file, or the rest cut into the four parts of a design file ("@Header",
// "@Attributes", "@CutMarks" and the object of "@Images/Default", each behind a 16-bit
// length), so that the reader gets past the compound-file checks. Opening may only fail
// with the program's exceptions, each with a text; a design that opens must hand out and
// draw its versions and save to a new file that opens again.

#include "fuzzsupport.h"
#include "designer/designfile.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "platform/storage/bytestreams.h"

#include "guiapp.h"
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using fuzz::Require;

QByteArray Piece(QByteArray& rest)
{
    if (rest.size() < 2)
        return std::exchange(rest, QByteArray());
    const int length = qFromLittleEndian<quint16>(rest.constData());
    const QByteArray piece = rest.mid(2, length);
    rest = rest.mid(2 + length);
    return piece;
}

void Write(IStorage* storage, const QString& name, const QByteArray& bytes)
{
    StreamPtr stream;
    Require(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream) == S_OK,
            "no stream");
    ULONG written = 0;
    stream->Write(bytes.constData(), ULONG(bytes.size()), &written);
}

QByteArray DesignFile(QByteArray rest)
{
    QByteArray file;
    auto bytes = std::make_shared<CBytes_ILockBytes>(&file);
    StoragePtr root, images;
    const DWORD create = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    Require(StgCreateDocfileOnILockBytes(bytes, create, &root) == S_OK, "no compound file in memory");
    Write(root.get(), designfile::kHeader, Piece(rest));
    Write(root.get(), designfile::kAttributes, Piece(rest));
    const QByteArray cutMarks = Piece(rest);
    if (!cutMarks.isEmpty())
        Write(root.get(), designfile::kCutMarks, cutMarks);
    Require(root->CreateStorage(designfile::kImages, create, &images) == S_OK, "no storage");
    Write(images.get(), QStringLiteral("Default"), rest);
    images.reset();
    Require(root->Commit(STGC_DEFAULT) == S_OK, "no commit");
    root.reset();
    return file;
}

void Draw(const DesignObjectPtr& composite)
{
    ovuImage::ImageObjectPtr object;
    if (!composite || FAILED(ovuImage::QueryInterface(composite, &object)))
        return;
    const ovuImage::OvuFrame page{ovuImage::UNITS_INCH, 0.5, 0.5, 1, 1, 0};
    ovuImage::TOvuMapping mapping;
    QImage canvas(32, 32, QImage::Format_ARGB32);
    canvas.fill(0);
    ovuImage::SetMapping(&mapping, page, canvas.rect());
    QPainter painter(&canvas);
    object->Draw(&painter, mapping, page, ovuImage::ObjectAttributes{1, page}, 0);
}

void Exercise(CDesignTemplate& design)
{
    for (int version = 0; version < 4; ++version) {
        if (!design.HasVersion(version))
            continue;
        if (design.HasOrientationVersions(version)) {
            Draw(design.GetVersionHorizontalObject(version, true));
            Draw(design.GetVersionVerticalObject(version, true));
        } else {
            Draw(design.GetVersionObject(version, true));
        }
    }
    static QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.pit"));
    Require(design.SaveTo(CDesignSource::FromFile(copy)), "an open design does not save");
    Require(OpenDesign(CDesignSource::FromFile(copy), false, true) != nullptr, "a saved design does not open");
}

void Open(const QByteArray& file)
{
    try {
        std::unique_ptr<CDesignTemplate> design = OpenDesign(CDesignSource::FromBytes(file), false, false);
        if (design)
            Exercise(*design);
    } catch (const CMyException& error) {
        Require(*error.what() != '\0', "an error without a text");
    } catch (const Archive::Exception& error) {
        Require(*error.what() != '\0', "an error without a text");
    } catch (const _com_error&) {
        // The imaging engine's failures carry their code only.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), int(size - 1));
    Open(data[0] % 2 ? DesignFile(rest) : rest);
    return 0;
}
