#pragma once

// The import options panel (504), a bar in the Images mode: pause and resume importing,
// follow imported images, and where incoming pictures go (to the end, inserted or replacing
// from the selected image, in order or reversed). The placement can change only while
// importing is paused; inserting and replacing start from exactly one selected image.

#include "foundation/event.h"
#include "modes/images/importcontrols.h"

#include <QWidget>

class CTheDocument;
class QAbstractButton;

class CImagesImportPanelDlg : public QWidget, public EventSink, public ImportControls {
    Q_OBJECT

public:
    enum : int {
        IDD = 504,
        IdToEnd = 1808,
        IdInsert = 1809,
        IdReplace = 1810,
        IdReverse = 1811,
        IdFollow = 3007,
        IdIncoming = 3010,
    };

    explicit CImagesImportPanelDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CImagesImportPanelDlg() override;

    QAbstractButton* Control(int id) const;
    QWidget* IncomingBox() const;
    void UpdateControls();
    void OnPause();
    void OnFollow();
    void OnIntakeChanged();

    long OnEvent(EventSource* source, Event& event) override;

private:
    int ModeRadio() const;

    CTheDocument& m_document;
};
