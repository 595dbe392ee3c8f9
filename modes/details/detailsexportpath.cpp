#include "modes/details/detailsexportpath.h"

#include "document/ui/detailsexportsetupdlg.h"
#include "document/ui/filedialogs.h"

namespace {

// The export's save dialog, whose Setup opens the set-up of the kind being exported.
class DetailsExportFileDlg : public CFileExportOpenDlg {
public:
    DetailsExportFileDlg(CTheDocument& document, int kind, const QString& folder, QWidget* parent)
        : CFileExportOpenDlg(QStringLiteral("Text file to export details"), folder, parent)
        , m_document(document)
        , m_kind(kind)
    {
    }

protected:
    void OnSetup() override
    {
        CDetailsExportSetupDlg setup(m_document, m_kind, this);
        setup.exec();
    }

private:
    CTheDocument& m_document;
    int m_kind;
};

} // namespace

QString ChooseDetailsExportPath(CTheDocument& document, int kind, const QString& folder, QWidget* parent)
{
    DetailsExportFileDlg dialog(document, kind, folder, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
