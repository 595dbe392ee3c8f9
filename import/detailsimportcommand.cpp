/*
 * Takes the user from choosing a text file to the finished import of subject details. The file
 * dialog comes first, then the order set if the settings import orders and the document supports
 * sets; cancelling either ends the command. The import itself runs on the calling thread and
 * handles pending events after its lines, which is why the window is disabled meanwhile. The
 * settings are one shared object, so what Setup changes in the dialog is what the import uses.
 */
#include "import/detailsimportcommand.h"

#include "document/core/document.h"
#include "document/details/detailsbulksettings.h"
#include "document/store/documentguards.h"
#include "document/ui/detailsimportsetupdlg.h"
#include "document/ui/filedialogs.h"
#include "document/ui/ordersetdlgs.h"
#include "foundation/commandids.h"
#include "foundation/localehelpers.h"
#include "platform/oledatetime.h"
#include "import/detailsitemsimport.h"
#include "platform/widetext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

namespace {


class DetailsImportOpenDlg : public CFileImportOpenDlg {
public:
    DetailsImportOpenDlg(CTheDocument& document, const QString& folder, QWidget* parent)
        : CFileImportOpenDlg(QStringLiteral("Text file to import details"), folder, parent), m_document(document)
    {
    }

protected:
    void OnSetup() override
    {
        CItemsDetailsImportSetupDlg setup(GetDetailsImportSettings(), m_document.GetItemDetailFields(), this);
        setup.exec();
    }

private:
    CTheDocument& m_document;
};

// Disables the window for the scope and enables it again unless it was disabled before.
class DisabledWindow {
public:
    explicit DisabledWindow(QWidget* window) : m_window(window), m_wasEnabled(window && window->isEnabled())
    {
        if (m_wasEnabled)
            m_window->setEnabled(false);
    }
    ~DisabledWindow()
    {
        if (m_wasEnabled && m_window)
            m_window->setEnabled(true);
    }
    DisabledWindow(const DisabledWindow&) = delete;
    DisabledWindow& operator=(const DisabledWindow&) = delete;

private:
    // Becomes null if the window is destroyed while events are handled during the import, so the
    // destructor does not touch a dead window.
    QPointer<QWidget> m_window;
    bool m_wasEnabled;
};

} // namespace

void OnDetailsItemsImport(CTheDocument& document, QWidget* parent)
{
    // Held by reference: changes made through the dialog's Setup are seen by the order test below,
    // and the folder stored later is kept.
    DetailsImportSettings& setup = GetDetailsImportSettings();
    QString path;
    {
        DetailsImportOpenDlg dialog(document, setup.Path, parent);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().first();
    }
    CObjectID orderSet;
    if (setup.ImportOrder != 0 && document.SupportsOrderSets()) {
        COrdersSetDlg dialog(document, FormatShortDate(COleDateTime::GetCurrentTime()), parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (dialog.GetChoice() == COrdersSetDlg::NewSet)
            orderSet = document.AddOrderSet(AsCString(dialog.GetNewSetName()));
        else if (dialog.GetChoice() == COrdersSetDlg::Existing)
            orderSet = dialog.GetChosenSetId();
    }
    // Serves twice: as the start folder of the next dialog and as the first place to look for
    // image files named in the text.
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    setup.Path = folder;

    WaitCursor wait;
    auto busy = std::make_unique<QProgressDialog>(QStringLiteral("Importing file ... please wait."), QString(), 0, 0,
                                                  parent);
    busy->setMinimumDuration(1000);
    busy->setWindowModality(Qt::NonModal);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Declared after the early returns, so the window is enabled again however the import ends, by
    // an exception too.
    DisabledWindow disabled(parent ? parent->window() : nullptr);

    // The progress window is removed before the first question so that it does not stand in front
    // of it; resetting it again would do nothing.
    CDetailsItemsImport import(document, setup, folder, orderSet);
    import.beforeQuestion = [&busy] { busy.reset(); };
    import.afterLine = [] { QCoreApplication::processEvents(); };
    import.Run(file);
}

void InstallDetailsImportCommand()
{
    CTheDocument::SetCommandHandler(DocumentCommand::ImportSubjectDetails, OnDetailsItemsImport);
}
