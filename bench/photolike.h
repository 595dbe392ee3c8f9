#pragma once

// A picture the size of a camera's (6000 x 4000): soft shapes and gradients with grain in
// every pixel, so that its JPEG file costs as much to decode as a photograph (about 10 MB at
// quality 92). The seed makes each picture its own; other sizes are drawn the same way.

#include "childprocess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSize>
#include <QStringList>

#include <atomic>
#include <cstdint>

namespace benchphoto {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

inline QImage PhotoLike(std::uint32_t seed = 0, QSize size = QSize(kWidth, kHeight))
{
    QImage small(qMax(1, size.width() / 10), qMax(1, size.height() / 10), QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, qRgb((x * 7 + y * 3 + int(seed)) & 0xFF, (x * y / 97 + int(seed) * 5) & 0xFF,
                                      ((x ^ y) * 3) & 0xFF));
    QImage image = small.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::uint32_t state = 12345 + seed;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> 27) - 16;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain / 2, 255),
                           qBound(0, qBlue(p) - grain, 255));
        }
    }
    return image;
}

// Photo-like JPEG files (quality 92) in a folder of the temporary folder that lasts from run
// to run: a file already there at full size is kept, the others are made on every core.
// list names the file of their paths for xargs -0.
struct PhotoFiles {
    QString folder;
    QStringList paths;
    QString list;
    bool ok = false;
};

inline PhotoFiles MakePhotoFiles(const QString& folderName, int count, std::uint32_t firstSeed = 0,
                                 QSize size = QSize(kWidth, kHeight))
{
    PhotoFiles f;
    f.folder = QDir::temp().filePath(folderName);
    if (!QDir().mkpath(f.folder))
        return f;
    for (int i = 0; i < count; ++i)
        f.paths << QDir(f.folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    std::atomic<int> failures{0};
    benchchild::OnAllCores(count, [&](int i) {
        if (QFile::exists(f.paths[i]) && QImageReader(f.paths[i]).size() == size)
            return;
        // Written under another name first, so that a run stopped half-way leaves no part file.
        const QString part = f.paths[i] + QStringLiteral(".part");
        QImageWriter writer(part, "jpg");
        writer.setQuality(92);
        if (!writer.write(PhotoLike(firstSeed + std::uint32_t(i), size)) || !QFile::rename(part, f.paths[i]))
            ++failures;
    });
    f.list = QDir(f.folder).filePath(QStringLiteral("list"));
    f.ok = failures == 0 && benchchild::WriteFileList(f.paths, f.list);
    return f;
}

} // namespace benchphoto
