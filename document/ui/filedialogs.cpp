#include "document/ui/filedialogs.h"

#include "controls/namedcontrol.h"
#include "document/resources/graphicsettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kTextFiles = QStringLiteral("Text Files");     // 577
const QString kAllFiles = QStringLiteral("All Files (*)");   // 576
const QString kGraphicFiles = QStringLiteral("Graphic Files"); // 579
const QString kBitmapFiles = QStringLiteral("Bitmap Files");   // 580
const QString kVectorFiles = QStringLiteral("Vector Files");   // 581

} // namespace

CFileDialogBase::CFileDialogBase(const QString& title, const QString& folder, QWidget* parent,
                                 const QStringList& filters)
    : QFileDialog(parent, title, folder)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setNameFilters(filters);
}

void CFileDialogBase::AddBelow(QWidget* widget)
{
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(widget, grid->rowCount(), 0, 1, grid->columnCount());
    else
        layout()->addWidget(widget);
}

CFileSetupDialogBase::CFileSetupDialogBase(const QString& title, const QString& folder, QWidget* parent,
                                           const QStringList& filters, int setupId, const QString& hint)
    : CFileDialogBase(title, folder, parent, filters)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_setup = Named(new QPushButton(tr("&Setup"), row), setupId);
    layout->addWidget(m_setup);
    layout->addWidget(new QLabel(hint, row), 1);
    AddBelow(row);
    connect(m_setup, &QPushButton::clicked, this, [this] { OnSetup(); });
}

CFileExportOpenDlg::CFileExportOpenDlg(const QString& title, const QString& folder, QWidget* parent)
    : CFileSetupDialogBase(title, folder, parent, {kTextFiles + QStringLiteral(" (*.txt)"), kAllFiles}, IdSetup,
                           tr("Press Setup to edit text export parameters"))
{
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDefaultSuffix(QStringLiteral("txt"));
}

CFileImportOpenDlg::CFileImportOpenDlg(const QString& title, const QString& folder, QWidget* parent)
    : CFileSetupDialogBase(title, folder, parent, {kTextFiles + QStringLiteral(" (*.txt *.csv)"), kAllFiles},
                           IdSetup, tr("Press Setup to edit text import parameters"))
{
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
}

CFileGraphicOpenDlg::CFileGraphicOpenDlg(const QString& title, const QString& folder, QWidget* parent)
    : CFileDialogBase(title, folder, parent,
                      {kGraphicFiles + QStringLiteral(" (*.bmp *.png *.jpg *.tif *.wmf *.emf)"),
                       kBitmapFiles + QStringLiteral(" (*.bmp *.png *.jpg *.tif)"),
                       kVectorFiles + QStringLiteral(" (*.wmf *.emf)"), kAllFiles})
{
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    auto* options = new QWidget(this);
    auto* layout = new QVBoxLayout(options);
    layout->setContentsMargins(0, 0, 0, 0);
    m_reference = Named(
        new QCheckBox(tr("For graphic files open as a &reference only, when printing access &original file"), options),
        IdReference);
    m_keepPath = Named(new QRadioButton(tr("&Remember the actual path of the file"), options), IdKeepPath);
    m_discardPath =
        Named(new QRadioButton(tr("&Discard the path and search for the file when required"), options), IdDiscardPath);
    m_hint = Named(new QLabel(tr("(set the search path(s) for files in File, Options, Paths, Graphics or Images)"),
                              options),
                   IdSearchHint);
    layout->addWidget(m_reference);
    layout->addWidget(m_keepPath);
    layout->addWidget(m_discardPath);
    layout->addWidget(m_hint);
    AddBelow(options);

    const GraphicSettings& settings = GraphicSettings::Current();
    m_reference->setChecked(settings.Reference);
    (settings.KeepPath ? m_keepPath : m_discardPath)->setChecked(true);
    connect(m_reference, &QCheckBox::clicked, this, [this] { UpdateStates(); });
    UpdateStates();
}

// Taken as the dialog goes, after Open and after Cancel alike.
CFileGraphicOpenDlg::~CFileGraphicOpenDlg()
{
    GraphicSettings& settings = GraphicSettings::Current();
    settings.Reference = m_reference->isChecked();
    settings.KeepPath = m_keepPath->isChecked();
}

void CFileGraphicOpenDlg::UpdateStates()
{
    const bool reference = m_reference->isChecked();
    m_keepPath->setEnabled(reference);
    m_discardPath->setEnabled(reference);
    m_hint->setEnabled(reference);
}
