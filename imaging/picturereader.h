#pragma once

// Qt's image readers with a picture's metadata bounded. Qt's PNG reader inflates every text
// chunk whole, and again at each look at the file (its size, then its pixels): a crafted
// file of a few kilobytes costs seconds and gigabytes. A PNG whose text chunks would inflate
// beyond kMaxPictureTextBytes together is read without its text chunks, which the program
// does not use; a picture then costs what its pixels cost. A chunk that claims more bytes than
// the file has left is cut off with what follows it before any reader sees it: a reader would
// allocate for the claim first. Pictures from outside the program are read through here,
// never through a QImageReader of their own; BMP and PNG files are read by the engine's
// readers here too (checkedreaders.cpp). A reader made here leaves unread a picture larger
// than its file can hold or than the engine takes, before it makes it.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

namespace ovuImage {

// The most text a picture's chunks may inflate to, all together.
constexpr qint64 kMaxPictureTextBytes = qint64(1) << 20;

class BoundedImageReader {
public:
    // The file at the path, its format decided by its content.
    explicit BoundedImageReader(const QString& path);
    // A picture file in memory; the format as QImageReader takes it (empty: by content).
    explicit BoundedImageReader(const QByteArray& bytes, const QByteArray& format = QByteArray());
    BoundedImageReader(const BoundedImageReader&) = delete;
    BoundedImageReader& operator=(const BoundedImageReader&) = delete;

    QImageReader& reader() { return m_reader; }
    QImageReader* operator->() { return &m_reader; }
    // Whether text chunks were left out (beyond the bound).
    bool TextLeftOut() const { return m_leftOut; }
    // Whether the file is too short to hold the picture its header describes
    // (FileCanHoldPicture), or its picture has more pixels than the engine takes; the reader
    // then has nothing to read.
    bool TooShortForPicture() const { return m_tooShort; }
    bool TooManyPixels() const { return m_tooLarge; }
    // The size the file's header claims, where the picture was left unread for it.
    QSize ClaimedSize() const { return m_claimed; }

private:
    void UseBytes(const QByteArray& bytes, const QByteArray& format);
    // Leaves nothing to read where the probe's picture is refused; true then.
    bool LeaveUnread(QImageReader& probe, qint64 fileBytes);

    QByteArray m_bytes;
    QBuffer m_buffer;
    QImageReader m_reader;
    bool m_leftOut = false;
    bool m_tooShort = false;
    bool m_tooLarge = false;
    QSize m_claimed;
};

// A picture file in memory read whole (what QImage::fromData does), bounded as above.
QImage ReadPictureBytes(const QByteArray& bytes);

// Whether a file of the format (as QImageReader names it) and of `fileBytes` bytes can hold a
// picture of the size, by the most pixels a byte of its kind can code: a picture its header
// claims beyond that is refused before it is made. Kinds whose coding has no such bound
// known are allowed 2^17 pixels a byte, far beyond any picture a camera or scanner makes.
bool FileCanHoldPicture(const QByteArray& format, QSize size, qint64 fileBytes);

// The PNG's bytes without its text chunks when they inflate beyond the bound (said in
// `textsLeftOut`), and without the chunk that runs past the end and what follows; null when
// the bytes are no PNG or need neither. The device is read from its start.
QByteArray BoundedPng(QIODevice& device, bool* textsLeftOut);

} // namespace ovuImage
