// Qt's readers of BMP and PNG files replaced, in the whole program, by the engine's. Qt's
// leave the rows of a file cut short to whatever the memory held, make pictures far larger
// than their file can describe, and read a 16-bit transparent colour differently at each
// read. A QImageReader asks the plugins for a format before Qt's built-in readers, so a
// plugin of the program's own (registered where the bounded reader is, picturereader.cpp)
// takes both formats wherever a picture file is read: every look at a file (its size, a
// reduced read for a thumbnail, the mask pairing) sees what the engine's load sees.

#include "imaging/bmpdecoder.h"
#include "imaging/pngdecoder.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageIOPlugin>

namespace ovuImage {

namespace {

class CheckedReader final : public QImageIOHandler {
public:
    explicit CheckedReader(bool bmp) : m_bmp(bmp) {}

    bool canRead() const override
    {
        if (!device())
            return false;
        const QByteArray head = device()->peek(8);
        return m_bmp ? IsBmpStart(head) : IsPngStart(head);
    }

    bool read(QImage* image) override
    {
        if (!canRead())
            return false;
        QImage pixels;
        bool read = false;
        if (m_bmp) {
            // A file is read where it lies, a row band on each core; other devices whole.
            auto* file = qobject_cast<QFile*>(device());
            read = file && file->handle() >= 0 ? DecodeBmp(*file, &pixels).outcome == BmpOutcome::Decoded
                                               : DecodeBmp(device()->readAll(), &pixels).outcome == BmpOutcome::Decoded;
        } else {
            // The density and texts are kept, as Qt's reader keeps them.
            read = DecodePng(device()->readAll(), &pixels, true).outcome == PngOutcome::Decoded;
        }
        if (!read)
            return false;
        *image = std::move(pixels);
        return true;
    }

    QVariant option(ImageOption option) const override
    {
        if (option != Size || !device())
            return QVariant();
        const QSize size = m_bmp ? BmpSize(device()->peek(kBmpHeadBytes), device()->isSequential() ? kBmpHeadBytes
                                                                                                    : device()->size())
                                 : PngSize(device()->peek(24));
        return size.isValid() ? QVariant(size) : QVariant();
    }

    bool supportsOption(ImageOption option) const override { return option == Size; }

private:
    bool m_bmp;
};

} // namespace

class CheckedReaders final : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "checkedreaders.json")

public:
    // Files are taken by what they hold, whatever their name or the format asked for: a PNG
    // file named .bmp is read as a PNG, a JPEG file named .png is left to the others.
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        if (!device || !device->isReadable())
            return format == "bmp" || format == "png" ? CanRead : Capabilities();
        return Kind(device).isEmpty() ? Capabilities() : CanRead;
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        QByteArray kind = device && device->isReadable() ? Kind(device) : QByteArray();
        if (kind.isEmpty())
            kind = format;
        auto* reader = new CheckedReader(kind == "bmp");
        reader->setDevice(device);
        reader->setFormat(kind == "bmp" ? "bmp" : "png");
        return reader;
    }

private:
    static QByteArray Kind(QIODevice* device)
    {
        const QByteArray head = device->peek(8);
        return IsBmpStart(head) ? QByteArray("bmp") : IsPngStart(head) ? QByteArray("png") : QByteArray();
    }
};

} // namespace ovuImage

#include "checkedreaders.moc"
