#pragma once

// Pictures edited in the external image editor the options name (EditImageEXE). The caller
// registers files edited in place, or pictures written to temporary TIFF files for the
// edit; DoIt starts the editor on all of them and waits until the user says the editing is
// finished; the caller then takes back, picture by picture, what changed. Built per edit,
// run once: its destruction deletes the temporary files.

#include "imaging/ovuimage.h"

#include "foundation/objectid.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <map>

class CTheDocument;
class QWidget;

class CEditImage {
public:
    CEditImage();
    ~CEditImage();
    CEditImage(const CEditImage&) = delete;
    CEditImage& operator=(const CEditImage&) = delete;

    // True when the options name an editor.
    static bool IsEditorSet();

    // Registers an existing file, edited in place and never deleted.
    void AddFile(const QString& key, const QString& path);
    // Writes the picture to a new temporary TIFF file that belongs to the entry and
    // registers it; false when the file could not be made or written (the entry stays, as
    // the editor is still handed its path).
    bool AddImage(const QString& key, const ovuImage::ImagePtr& image);

    // Keys compare case-sensitively; GetKeys answers them in key order.
    bool Contains(const QString& key) const;
    QStringList GetKeys() const;

    // Starts the editor on every registered file and waits, the parent disabled, until the
    // user presses Continue (or Esc) in the wait box: the editor is not followed, since a
    // single-instance editor hands the files to its running copy and ends at once. False,
    // after an error box, when the editor cannot be started.
    bool DoIt(QWidget* parent);

    // The entry's file loaded anew when its modification time changed during the edit;
    // null when it did not change, does not load, or the key is not registered.
    ovuImage::ImagePtr GetEditedImage(const QString& key) const;

private:
    // What is kept of a file's status: an edit shows in its modification time, which is
    // null while the file is missing.
    struct Entry {
        bool temporary = false;
        QString path;
        QDateTime modifiedBefore;
        QDateTime modifiedAfter;
    };

    std::map<QString, Entry> m_entries;
    bool m_finished = false; // the editor ran and the user has finished
};

// The images edited in the external editor: a linked image's own file, any other image's
// final picture through a temporary file. What the editor changed replaces the image's
// pictures and counts as a retouch. A linked image whose file cannot be found stops the
// edit, after a warning, before the editor starts. False when nothing was taken back.
bool EditImages(CTheDocument& document, const QList<CObjectID>& images, QWidget* parent);
