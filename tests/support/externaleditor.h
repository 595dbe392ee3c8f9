#pragma once

// A stand-in for the user's external image editor: a shell script that paints the first file
// it is given red (with ImageMagick), can note every file it was given, and leaves a note
// that it ran; and the press of Continue in the program's wait box once it has.

#include "document/ui/waitdlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace testeditor {

// The script in the folder; with `recordArguments` it writes the files it is given, one a
// line, into "args" there. It leaves "ran" behind when it has painted.
inline QString WriteEditorScript(const QString& folder, bool recordArguments)
{
    const QDir dir(folder);
    const QString script = dir.filePath(QStringLiteral("editor.sh"));
    QString body = QStringLiteral("#!/bin/sh\n");
    if (recordArguments)
        body += QStringLiteral("for f in \"$@\"; do echo \"$f\" >> '%1'; done\n").arg(dir.filePath(QStringLiteral("args")));
    body += QStringLiteral("convert -size 40x30 xc:red \"$1\"\ntouch '%1'\n").arg(dir.filePath(QStringLiteral("ran")));
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write(body.toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return script;
}

// Presses Continue in the wait box once the editor has run; gives up after a while.
inline void ContinueWhenEdited(const QString& folder)
{
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, folder] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* wait = qobject_cast<CWaitDlg*>(widget);
            if (!wait || !wait->isVisible())
                continue;
            if (QFile::exists(QDir(folder).filePath(QStringLiteral("ran"))) || clock->elapsed() > 20000) {
                emit wait->continued();
                poll->stop();
                poll->deleteLater();
                delete clock;
            }
            return;
        }
    });
    poll->start(20);
}

} // namespace testeditor
