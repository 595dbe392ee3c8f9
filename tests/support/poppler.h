#pragma once

// Poppler's tools (pdfinfo, pdftotext, pdftoppm), run on the PDF files tests make.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace testsupport {

// Output of one of poppler's tools; a test failure when it is missing or fails.
inline QString RunPoppler(const QString& name, const QStringList& arguments)
{
    const QString tool = QStandardPaths::findExecutable(name);
    EXPECT_FALSE(tool.isEmpty()) << name.toStdString() << " (poppler-utils) is missing";
    QProcess process;
    process.start(tool, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace testsupport
