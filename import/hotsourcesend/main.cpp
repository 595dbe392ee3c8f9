// quillmar-hotsource-send: hands a picture to the hot source of a running Quillmar, as a
// capture program does. Every file is read by the program's picture engine first, so a
// damaged one is refused in the words the import from disk uses and nothing is sent. A BMP
// file then goes as it is (any of its depths); any other picture file (a tethered camera's
// JPEG files) goes as a 24-bit bitmap, upright as its EXIF orientation says.
//
//   quillmar-hotsource-send [--server NAME] [--number N] FILE
//
// With --number, "VantrelBitmapNo" announces the image number first. Exit status 0 when the
// hot source took the picture, 1 when it refused it, 2 when it could not be reached or the
// file not read.

#include "import/hotsourcehandover.h"
#include "imaging/bitmapsources.h"
#include "imaging/ovuimage.h"
#include "imaging/pictureorientation.h"
#include "imaging/picturerefusal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTransform>
#include <QLocalSocket>

#include <cstdio>

namespace {

constexpr int kTimeoutMs = 30000;

// Sends one message; the hot source's one-byte answer, or -1 when none came.
int Send(QLocalSocket& socket, const QByteArray& message)
{
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kTimeoutMs))
            return -1;
    }
    if (socket.bytesAvailable() < 1 && !socket.waitForReadyRead(kTimeoutMs))
        return -1;
    char answer = 0;
    return socket.getChar(&answer) ? int(uchar(answer)) : -1;
}

// Sends one message; the exit code it earns: 0 taken, 1 refused (saying what was), 2 no answer.
int Deliver(QLocalSocket& socket, const QByteArray& message, const char* what)
{
    const int answer = Send(socket, message);
    if (answer < 0)
        return 2;
    if (answer == 0) {
        std::fprintf(stderr, "the hot source refused %s\n", what);
        return 1;
    }
    return 0;
}

// The packed bitmap of the picture file; empty, with the words that refuse it, when the
// engine does not read it.
QByteArray BitmapOfFile(const QString& path, QString* refusal)
{
    ovuImage::ImagePtr picture;
    HRESULT hr = ovuImage::CreateImage(&picture);
    if (SUCCEEDED(hr))
        hr = picture->LoadFile(path, 24);
    if (FAILED(hr)) {
        *refusal = ovuImage::TakePictureRefusal(hr, path).sentence;
        return QByteArray();
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray packed = hotsource::PackedBitmapOfBmpFile(file.readAll());
        if (!packed.isEmpty())
            return packed;
    }
    QImage image = BitmapToQImage(picture);
    if (image.isNull()) {
        *refusal = QStringLiteral("The picture file \"%1\" cannot be read.").arg(path);
        return QByteArray();
    }
    // A bitmap carries no orientation: a camera's file held for a portrait goes upright, as
    // its EXIF orientation says.
    const PictureOrientation orientation = OrientationOfExifValue(ReadExifOrientation(path));
    if (!orientation.IsUpright()) {
        image = image.transformed(QTransform().rotate(-90.0 * orientation.leftQuarters))
                    .mirrored(orientation.flipHorizontal, orientation.flipVertical);
    }
    return image.isNull() ? QByteArray() : hotsource::PackBitmap(image);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Hands a picture to the hot source of a running Quillmar."));
    parser.addHelpOption();
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("The hot source's socket."),
                                    QStringLiteral("name"), hotsource::DefaultServerName());
    const QCommandLineOption number(QStringLiteral("number"), QStringLiteral("The picture's image number."),
                                    QStringLiteral("n"));
    parser.addOption(server);
    parser.addOption(number);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The picture file."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    bool numberOk = true;
    const int imageNumber = parser.isSet(number) ? parser.value(number).toInt(&numberOk) : 0;
    if (!numberOk) {
        std::fprintf(stderr, "not an image number: %s\n", qPrintable(parser.value(number)));
        return 2;
    }
    const QString path = parser.positionalArguments().first();
    QString refusal;
    const QByteArray bitmap = BitmapOfFile(path, &refusal);
    if (bitmap.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(refusal));
        return 2;
    }
    QLocalSocket socket;
    socket.connectToServer(parser.value(server));
    if (!socket.waitForConnected(kTimeoutMs)) {
        std::fprintf(stderr, "no hot source at %s: %s\n", qPrintable(parser.value(server)),
                     qPrintable(socket.errorString()));
        return 2;
    }
    if (parser.isSet(number)) {
        if (const int code = Deliver(socket, hotsource::WriteBitmapNoMessage(imageNumber), "the image number"))
            return code;
    }
    return Deliver(socket, hotsource::WriteBitmapMessage(bitmap), "the picture");
}
