#pragma once

// The modeless box shown while the user works in an external program: a line of text and
// a "Continue" button. Continue and Esc (and the window's close button) only report that
// the user is done; the box stays until its owner destroys it.

#include <QDialog>

class QLabel;
class QPushButton;

class CWaitDlg : public QDialog {
    Q_OBJECT

public:
    enum { IDD = 680 };

    explicit CWaitDlg(const QString& text, QWidget* parent = nullptr);

    QLabel* textLabel() const { return m_text; }
    QPushButton* continueButton() const { return m_continue; }

public slots:
    void reject() override;

signals:
    void continued();

private:
    QLabel* m_text = nullptr;
    QPushButton* m_continue = nullptr;
};
