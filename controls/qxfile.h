#pragma once

// A file that, opened in text mode, reads a lone carriage return as a line end. Qt's text
// mode drops every carriage return, which would join the lines of files written with
// carriage returns only; this file turns each carriage return not followed by a line feed
// into a line feed before Qt sees it. A carriage return before a line feed is left for Qt
// to drop, also when the two arrive in different reads.

#include <QFile>

class QxFile : public QFile {
public:
    explicit QxFile(const QString& name);
    ~QxFile() override;

    // Remembers the mode for the reads, then opens as QFile does.
    bool open(OpenMode mode) override;

protected:
    // Reads as QFile does and answers its count unchanged, translated in text mode.
    qint64 readData(char* data, qint64 maxSize) override;

private:
    // The byte after the last one read, without moving the file or Qt's buffer; 0 when
    // nothing can be read, and on a pipe, which cannot be peeked.
    char PeekNextByte();

    OpenMode m_openMode;
};
