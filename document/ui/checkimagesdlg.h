#pragma once

// "Check images": reads the picture of every individual image of the open job, showing each
// as it goes, and lists the images whose picture is missing or unreadable with what they
// are matched to. The check starts when the dialog is shown and can be stopped; Exit is
// enabled only while no check runs.

#include "foundation/objectid.h"
#include "imaging/ovuimage.h"

#include <QDialog>
#include <QWidget>

class CGridCtrl;
class CTheDocument;
class QLabel;
class QProgressBar;
class QPushButton;

class CCheckImagesDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IdImage = 3474;
    static constexpr int IdProgress = 3475;
    static constexpr int IdGrid = 3476;
    static constexpr int IdStatus = 3477;
    static constexpr int IdStop = 3;

    // The preview of the picture under test, scaled to fit inside a fifteenth's margin.
    class CImageCtl : public QWidget {
    public:
        explicit CImageCtl(QWidget* parent) : QWidget(parent) {}
        void SetPicture(const ovuImage::ImagePtr& picture);
        const QImage& GetPicture() const { return m_picture; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QImage m_picture;
    };

    CCheckImagesDlg(CTheDocument& document, QWidget* parent = nullptr);

    // Walks the job's images; the rows found so far stay when Stop ends it early.
    void RunCheck();
    void Stop() { m_stop = true; }
    bool IsRunning() const { return m_running; }

    CGridCtrl& GetGrid() const { return *m_grid; }
    QLabel& GetStatus() const { return *m_status; }
    QProgressBar& GetProgress() const { return *m_progress; }
    CImageCtl& GetImageCtl() const { return *m_image; }
    QPushButton& GetExitButton() const { return *m_exit; }
    QPushButton& GetStopButton() const { return *m_stopButton; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void AddFailure(const CObjectID& image, HRESULT result);
    QString MatchedTo(const CObjectID& image);

    CTheDocument& m_document;
    CImageCtl* m_image = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    CGridCtrl* m_grid = nullptr;
    QPushButton* m_exit = nullptr;
    QPushButton* m_stopButton = nullptr;
    bool m_stop = false;
    bool m_running = false;
    bool m_started = false;
};
