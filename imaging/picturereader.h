#pragma once

// Qt's image readers with a picture's metadata bounded. Qt's PNG reader inflates every text
// chunk whole, and again at each look at the file (its size, then its pixels): a crafted
// file of a few kilobytes costs seconds and gigabytes. A PNG whose text chunks would inflate
// beyond kMaxPictureTextBytes together is read without its text chunks, which the program
// does not use; a picture then costs what its pixels cost. A chunk that claims more bytes than
// the file has left is cut off with what follows it before any reader sees it: a reader would
// allocate for the claim first. Pictures from outside the program are read through here,
// never through a QImageReader of their own; BMP and PNG files are read by the engine's
// readers here too (checkedreaders.cpp).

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

private:
    void UseBytes(const QByteArray& bytes, const QByteArray& format);

    QByteArray m_bytes;
    QBuffer m_buffer;
    QImageReader m_reader;
    bool m_leftOut = false;
};

// A picture file in memory read whole (what QImage::fromData does), bounded as above.
QImage ReadPictureBytes(const QByteArray& bytes);

// The PNG's bytes without its text chunks when they inflate beyond the bound (said in
// `textsLeftOut`), and without the chunk that runs past the end and what follows; null when
// the bytes are no PNG or need neither. The device is read from its start.
QByteArray BoundedPng(QIODevice& device, bool* textsLeftOut);

} // namespace ovuImage
