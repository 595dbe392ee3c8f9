#pragma once

// The formatted text of a text object: characters, a character format per character, a
// paragraph format per paragraph, an insertion point with its format, and named ranges
// (labels). Paragraphs end with a carriage return; the text always ends with one, the final
// paragraph mark, which the length counts and no deletion removes.
//
// Positions are UTF-16 units. A count of -1 means "to the end of the text".

#include "imaging/text/textformats.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace ovuImage {

using TextRange = QPair<int, int>; // {start, end}, end exclusive

class TextContent {
public:
    static constexpr QChar kParagraphMark = QChar(u'\r');

    TextContent();

    int Length() const { return m_text.size(); }
    QString Text(int first, int count) const;
    const QString& AllText() const { return m_text; }

    // Replaces the whole text; a closing carriage return is taken as the final mark. The
    // characters take the format of the first character, the paragraphs the format of the
    // first paragraph; labels are dropped.
    void SetText(const QString& text);

    // Inserts at the insertion point with the insertion format and moves the point behind
    // the inserted text. Line feeds and CR LF pairs become paragraph marks.
    void InsertText(const QString& text);
    // Deletes characters, never the final mark.
    void DeleteText(int first, int count);

    int InsertPosition() const { return m_insertPosition; }
    void SetInsertPosition(int position);
    TextCharFormat InsertFormat() const;
    void SetInsertFormat(const TextCharFormat& format); // the members the mask names

    // The format of the first character of the range; the mask tells which of the asked
    // members are the same over the whole range. An empty range reads the character at first.
    TextCharFormat CharFormat(int first, int count, DWORD mask = CFM_FULL) const;
    void SetCharFormat(int first, int count, const TextCharFormat& format);
    const TextCharFormat& FormatAt(int position) const;

    // Ranges within [first, end) over which the members named by mask stay the same
    // (a mask of all bits compares whole records).
    QVector<TextRange> FormatRuns(int first, int end, DWORD mask) const;

    // Paragraphs the range touches (at least the one at first).
    TextParaFormat ParaFormat(int first, int count) const;
    void SetParaFormat(int first, int count, const TextParaFormat& format);

    struct Paragraph {
        int start = 0;
        int end = 0; // the position of its mark
        TextParaFormat format;
    };
    QVector<Paragraph> Paragraphs() const;

    // Labels: names of ranges, kept in place as text is inserted and deleted.
    void MarkRange(const QString& name, int first, int end);
    QStringList LabelNames() const;
    QVector<TextRange> LabelRanges(const QString& name) const;

    bool operator==(const TextContent& other) const;
    bool operator!=(const TextContent& other) const { return !(*this == other); }

private:
    // First and end of a range given as first and count, clamped to the text.
    TextRange Clamp(int first, int count) const;
    int ParagraphStart(int position) const;
    int ParagraphMark(int position) const;

    QString m_text;
    std::vector<TextCharFormat> m_formats;   // one per character
    std::vector<TextParaFormat> m_paragraphs; // one per character; its mark's counts
    int m_insertPosition = 0;
    TextCharFormat m_insertFormat;
    QMap<QString, QVector<TextRange>> m_labels;
};

} // namespace ovuImage
