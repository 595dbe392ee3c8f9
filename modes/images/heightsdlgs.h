#pragma once

// The two small windows of heights: the heights bar above the images while the heights tool
// is chosen ("Detect" finds head and feet of the selected images), and the dialog of the
// job's height-indicator settings.

#include "document/store/peopletypes.h"
#include "foundation/event.h"
#include "modes/images/imagepanelstate.h"

#include <QDialog>
#include <QWidget>

class CTheDocument;
class QLineEdit;
class QPushButton;

class CHeightSettingsDlg : public QDialog {
    Q_OBJECT

public:
    CHeightSettingsDlg(const HeightSettings& settings, QWidget* parent = nullptr);
    // The edited copy, read after OK.
    const HeightSettings& GetSettings() const { return m_settings; }

    QLineEdit* CodeEdit(int n) const { return n == 1 ? m_code1 : m_code2; }
    QLineEdit* HeightEdit(int n) const { return n == 1 ? m_height1 : m_height2; }

    void accept() override;

private:
    HeightSettings m_settings;
    QLineEdit* m_code1 = nullptr;
    QLineEdit* m_height1 = nullptr;
    QLineEdit* m_code2 = nullptr;
    QLineEdit* m_height2 = nullptr;
};

class CImageHeightsDlg : public QWidget, public EventSink {
    Q_OBJECT

public:
    explicit CImageHeightsDlg(CTheDocument& document, QWidget* parent = nullptr);
    QPushButton* DetectButton() const { return m_detect; }
    long OnEvent(EventSource* source, Event& event) override;

signals:
    // "Detect" was pressed.
    void detect();

private:
    void UpdateButton();

    CTheDocument& m_document;
    QPushButton* m_detect = nullptr;
    ImagePanelState m_state;
};
