#pragma once

// Pictures of windows and dialogs for a person to look at. They are taken only when
// QUILLMAR_SCREENSHOT_DIR names a folder: the test script sets it for its pass under Xvfb,
// where windows are really drawn.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// The folder asked for, created; empty when no pictures are wanted.
inline QString ScreenshotFolder()
{
    const QString folder = qEnvironmentVariable("QUILLMAR_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

// Saves the picture as <name>.png in the folder when pictures are wanted.
inline void SaveScreenshot(const QImage& picture, const QString& name)
{
    const QString folder = ScreenshotFolder();
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png")))) << name.toStdString();
    }
}

// Pending layout and the scroll areas' queued show-or-hide of their bars are settled first, so
// the picture shows what the user would see rather than the state halfway through showing.
inline void SaveScreenshot(QWidget& widget, const QString& name)
{
    if (!ScreenshotFolder().isEmpty()) {
        QCoreApplication::processEvents();
        SaveScreenshot(widget.grab().toImage(), name);
    }
}

} // namespace testsupport
