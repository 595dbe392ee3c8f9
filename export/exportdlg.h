#pragma once

// The export run's window: the subject being exported with the last subject's picture,
// "Subject n of m" with the run's progress, and Abort, which stops the run between
// subjects. The run starts once the window is shown and the window closes itself after it.

#include "document/images/imagetypes.h"
#include "export/exportrun.h"

#include <QDialog>
#include <QImage>

#include <QStringList>

#include <optional>

class CExportTo;
class CTheDocument;
class QLabel;
class QProgressBar;
class QPushButton;

class CExportDlg : public QDialog {
    Q_OBJECT

public:
    // The run of the plan; with a view the plan is made when the run starts.
    CExportDlg(CTheDocument& document, CExportTo& writer, const ExportRunPlan& plan, QWidget* parent = nullptr);
    CExportDlg(CTheDocument& document, CExportTo& writer, const ExportRunView& view, QWidget* parent = nullptr);

    // After the run: true when every subject was written; the window then ends accepted.
    bool Completed() const { return m_completed; }
    // What the run did, for the words said after it.
    int SubjectsDone() const { return m_subjectsDone; }
    int SubjectCount() const { return m_subjectCount; }
    int PicturesWritten() const { return m_picturesWritten; }
    bool Stopped() const { return m_stop; }
    // What the run did and what it left out, and why.
    QString Summary() const;

    QLabel* FileText() const { return m_file; }
    QLabel* StatusText() const { return m_status; }
    QProgressBar* SubjectBar() const { return m_subjectBar; }
    QProgressBar* RunBar() const { return m_runBar; }
    QLabel* Preview() const { return m_preview; }
    QPushButton* AbortButton() const { return m_abort; }

    // The preview's cut of a subject's picture by its crop; null when the crop leaves nothing.
    static QImage PreviewCut(const QImage& picture, const CCropScale& crop);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Run();
    void ShowSubject(const CObjectID& subject);

    CTheDocument& m_document;
    CExportTo& m_writer;
    ExportRunView m_view;
    std::optional<ExportRunPlan> m_plan;
    QLabel* m_file;
    QProgressBar* m_subjectBar;
    QLabel* m_status;
    QProgressBar* m_runBar;
    QLabel* m_previous;
    QLabel* m_preview;
    QPushButton* m_abort;
    bool m_stop = false;
    bool m_started = false;
    bool m_running = false;
    bool m_completed = false;
    int m_subjectsDone = 0;
    int m_subjectCount = 0;
    int m_picturesWritten = 0;
    QStringList m_leftOutMasks; // once each
};
