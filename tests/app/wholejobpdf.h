#pragma once

// The PDF files of the whole-job test read back by poppler's tools: the text of each page
// and each page as a picture.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include "support/poppler.h"

#include <gtest/gtest.h>

namespace apptest {

using testsupport::RunPoppler;

// True once the file ends as a PDF file does: a queue writes its file a while.
inline bool IsWholePdf(const QString& file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly) || pdf.size() < 8)
        return false;
    pdf.seek(std::max<qint64>(0, pdf.size() - 32));
    return pdf.readAll().contains("%%EOF");
}

inline int PdfPageCount(const QString& file)
{
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunPoppler(QStringLiteral("pdfinfo"), {file}));
    return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

// The text of every page, with the blanks of each line squeezed.
inline QStringList PdfPageTexts(const QString& file)
{
    QStringList pages = RunPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.pop_back();
    for (QString& page : pages) {
        QStringList lines;
        for (const QString& line : page.split(QLatin1Char('\n')))
            if (!line.simplified().isEmpty())
                lines << line.simplified();
        page = lines.join(QLatin1Char('\n'));
    }
    return pages;
}

// Every page drawn at the resolution, in page order.
inline std::vector<QImage> PdfPageImages(const QString& file, int dpi, const QString& folder)
{
    const QString prefix = QDir(folder).filePath(QStringLiteral("page"));
    RunPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), file, prefix});
    QStringList names = QDir(folder).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    std::vector<QImage> pages;
    for (const QString& name : names)
        pages.emplace_back(QDir(folder).filePath(name));
    return pages;
}

} // namespace apptest
