#pragma once

// "Purge Images" (744): which individual images the purge removes, unmatched ones only or
// also the matched ones that are neither primary nor posed. And the purge command that asks
// for it.

#include <QDialog>

class CTheDocument;
class QRadioButton;

class CImagesPurgeDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { IDD = 744, IdUnmatched = 3657, IdUnnecessary = 3658 };

    // Opens on the purge choice of the options.
    explicit CImagesPurgeDlg(QWidget* parent = nullptr);
    QRadioButton* Radio(int id) const;

public slots:
    // Stores the choice.
    void accept() override;
};

// The purge command: the choice, then "are you sure", then the images go; the image files
// stay. False when the user cancelled.
bool RunImagesPurge(CTheDocument& document, QWidget* parent);
