#pragma once

// Pictures handed to the external image editor the options name (EditImageEXE). The editor
// is started directly on the items' files, never through a shell; the program waits for it
// to end, its window disabled meanwhile, and then reads back the files that changed.

#include "imaging/ovuimage.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

class QWidget;

class CEditImage {
public:
    CEditImage();
    ~CEditImage();
    CEditImage(const CEditImage&) = delete;
    CEditImage& operator=(const CEditImage&) = delete;

    // A picture file the editor changes in place.
    void AddFile(const QString& name, const QString& path);
    // A picture, written to a temporary file for the editor (PNG, transparency kept); false
    // when it cannot be written.
    bool AddImage(const QString& name, const ovuImage::ImagePtr& image);

    // Starts the editor on the items' files and waits for it to end; false when there is no
    // editor or it fails to start. The editor defaults to the options' program.
    bool DoIt(QWidget* parent);
    void SetProgram(const QString& program) { m_program = program; }

    // The item's picture read again when its file changed during the edit; null when it did
    // not change, does not load, or there is no such item.
    ovuImage::ImagePtr GetResult(const QString& name) const;

private:
    struct Item {
        QString name;
        QString path;
        QDateTime modified;
        qint64 size = -1;
    };

    QString m_program;
    QVector<Item> m_items;
    std::unique_ptr<QTemporaryDir> m_temporary;
};
