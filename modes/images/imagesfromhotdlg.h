#pragma once

// "Images From Hot Source" (505): the modeless window of the hot source. Its boxes switch
// the clipboard and the capture programs ("Vantrel bitmap devices") on and off, it shows the
// last picture taken, pauses importing, and opens the setup of the hot-source processing.
// Hidden, it goes on taking pictures.

#include "foundation/event.h"
#include "modes/images/importcontrols.h"

#include <QDialog>
#include <QImage>

class CHotSourceIntake;
class CTheDocument;
class QAbstractButton;
class QLabel;

class CImagesFromHotDlg : public QDialog, public EventSink, public ImportControls {
    Q_OBJECT

public:
    // Its own controls beside the ones every import window has.
    enum : int { IDD = 505, IdClipboard = 3013, IdDevices = 3014, IdIndexedNote = 3015 };

    CImagesFromHotDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CImagesFromHotDlg() override;

    CHotSourceIntake& Intake() const { return *m_intake; }
    QAbstractButton* Control(int id) const;
    QLabel* IndexedNote() const { return m_indexedNote; }
    // Says how many senders' pictures were refused while importing was paused; hidden at none.
    QLabel* RefusedNote() const { return m_refusedNote; }
    // Says which picture a sender handed over was refused as damaged, and why; hidden at none.
    QLabel* DamagedNote() const { return m_damagedNote; }
    // While importing is paused, says how many pictures wait; hidden otherwise.
    QLabel* WaitingNote() const { return m_waitingNote; }
    // The last thumbnail shown; null before the first picture.
    QImage LastThumbnail() const;

    void OnSourceChanged();
    void OnPause();
    void OnSetup();
    void UpdateIndexedNote();
    void UpdateWaitingNote();

    long OnEvent(EventSource* source, Event& event) override;

private:
    class CImageCtl;

    CTheDocument& m_document;
    CHotSourceIntake* m_intake = nullptr;
    CImageCtl* m_preview = nullptr;
    QLabel* m_indexedNote = nullptr;
    QLabel* m_refusedNote = nullptr;
    QLabel* m_damagedNote = nullptr;
    QLabel* m_waitingNote = nullptr;
};
