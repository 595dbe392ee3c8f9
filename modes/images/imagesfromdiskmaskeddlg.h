#pragma once

// "Import From Disk Masked" (625): the folder and the file-name pattern (prefix, width of the
// image number, suffix, extension) of the import from disk's add by pattern, and the first
// and last image number to add. OK stores them in the import-from-disk settings.

#include <QDialog>

class QLabel;
class QLineEdit;

class CImagesFromDiskMaskedDlg : public QDialog {
    Q_OBJECT

public:
    enum : int {
        IDD = 625,
        IdExample = 1701,
        IdPrefix = 1704,
        IdWidth = 1705,
        IdSuffix = 1706,
        IdExtension = 1707,
        IdPath = 1804,
        IdBrowse = 1805,
        IdFrom = 1806,
        IdTo = 1807,
    };

    explicit CImagesFromDiskMaskedDlg(QWidget* parent = nullptr);

    QLineEdit* Edit(int id) const;
    QString ExampleText() const;

    // The example name: the prefix, the number 3 with at least `width` digits (or "<xxx>"
    // for width 0), the suffix, "." and the extension.
    static QString ExampleFileName(const QString& prefix, int width, const QString& suffix, const QString& extension);

public slots:
    void accept() override;

private:
    void UpdateExample();
    void OnBrowse();

    QLabel* m_example = nullptr;
};
