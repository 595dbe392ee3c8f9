#pragma once

// Pictures in the program's dialogs are drawn in the classic grey 3-D shades; shown here
// they take the current colour scheme's shades instead, so they blend into any theme.

#include <QImage>
#include <QLabel>

class QPalette;

// The picture with dark grey (128, 128, 128) as QPalette::Dark, grey (192, 192, 192) as
// QPalette::Button and light grey (223, 223, 223) as QPalette::Midlight; exact colours only,
// transparency kept.
QImage MapTo3DColors(const QImage& image, const QPalette& palette);

// A static picture control: shows its picture with the greys mapped and maps them again
// when the palette changes.
class CBitmapStatic : public QLabel {
public:
    explicit CBitmapStatic(QWidget* parent = nullptr);

    // A null picture leaves the control without one.
    void SetBitmap(const QImage& image);
    // From a file or a Qt resource path; false (no picture) when it cannot be read.
    bool LoadBitmap(const QString& path);
    const QImage& Bitmap() const { return m_source; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void Refresh();

    QImage m_source;
};
