#pragma once

// "Image Preview": the size of the previews an SQL job uses for one kind of image, chosen
// among the sizes the job keeps, or its thumbnails.

#include <QDialog>
#include <QList>

class QDialogButtonBox;
class QListWidget;
class QListWidgetItem;

class CImagePreviewDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { IdSizes = 4019 };

    // `current` in KB, 0 for thumbnails; `sizes` the job's sizes in KB, in its order.
    CImagePreviewDlg(int current, const QList<int>& sizes, QWidget* parent = nullptr);

    // After OK: the size chosen in KB, 0 for thumbnails.
    int Result() const { return m_result; }
    QListWidget* SizeList() const { return m_list; }

    void accept() override;

private:
    void UpdateOk();

    QListWidget* m_list = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    int m_result = 0;
};
