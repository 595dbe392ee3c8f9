#pragma once

// A picture file of several pages for the import tests, made by ImageMagick.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>

namespace importtest {

// A file of three pages at `path`: 200 x 100 red, then 300 x 400 green and 400 x 300 blue
// of the same area, joined by ImageMagick from pages written to `scratch`. False when
// ImageMagick made none.
inline bool WriteThreePageTiff(const QString& path, const QString& scratch)
{
    const std::pair<QSize, Qt::GlobalColor> pages[] = {{{200, 100}, Qt::red}, {{300, 400}, Qt::green}, {{400, 300}, Qt::blue}};
    QStringList arguments;
    for (int n = 0; n < 3; ++n) {
        QImage page(pages[n].first, QImage::Format_RGB32);
        page.fill(pages[n].second);
        arguments << QDir(scratch).filePath(QStringLiteral("page%1.png").arg(n));
        if (!page.save(arguments.last()))
            return false;
    }
    arguments << path;
    QProcess convert;
    convert.start(QStringLiteral("convert"), arguments);
    return convert.waitForFinished(60000) && convert.exitStatus() == QProcess::NormalExit && convert.exitCode() == 0;
}

} // namespace importtest
