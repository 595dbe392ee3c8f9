#include "modes/details/detailsexportpath.h"

#include "document/ui/detailsexportsetupdlg.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QPushButton>

namespace {

DetailsExportChooser& Chooser()
{
    static DetailsExportChooser chooser;
    return chooser;
}

} // namespace

DetailsExportChooser SetDetailsExportChooser(DetailsExportChooser chooser)
{
    DetailsExportChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

QString ChooseDetailsExportPath(CTheDocument& document, int kind, const QString& folder, QWidget* parent)
{
    if (Chooser())
        return Chooser()(document, kind, folder);
    QFileDialog dialog(parent, QStringLiteral("Text file to export details"), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Text files (*.txt *.csv)"), QStringLiteral("All files (*)")});
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* setup = new QPushButton(QStringLiteral("Setup..."), &dialog);
        grid->addWidget(setup, grid->rowCount(), 0);
        QObject::connect(setup, &QPushButton::clicked, &dialog, [&document, kind, &dialog] {
            CDetailsExportSetupDlg setupDialog(document, kind, &dialog);
            setupDialog.exec();
        });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
