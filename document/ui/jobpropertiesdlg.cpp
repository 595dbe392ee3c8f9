/*
 * Edits the properties of a job file on two tab pages held by one sheet. The sheet keeps the
 * properties, fills both pages from them, and on OK lets each page store into a copy that replaces
 * the original only when the whole of it is valid. The general page cannot fail; the sizes page
 * reads numbers from text and can refuse. The button for the default preview size is the
 * exception, as it changes the program's options at once.
 */
#include "document/ui/jobpropertiesdlg.h"

#include "controls/namedcontrol.h"
#include "controls/numberbox.h"
#include "document/core/workspaces.h"
#include "document/ui/propertysheet.h"
#include "document/ui/workspacesdlg.h"

#include "foundation/options.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <climits>

namespace {

const QString kTitle = QStringLiteral("File Properties");   // 1395
const QString kNoWorkspace = QStringLiteral("[default]");   // 1418
// A size in KB whose count of bytes still fits the program's default size.
constexpr int kLargestSize = INT_MAX / 1024;

QLineEdit* SizeEdit(int id)
{
    auto* edit = Named(new QLineEdit, id);
    edit->setMaxLength(10);
    // Wide enough for the ten digits that the length limit admits, with some pixels for the frame.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    return edit;
}

} // namespace

// General

CPropertiesGeneralPpg::CPropertiesGeneralPpg(QWidget* parent) : QWidget(parent)
{
    auto* page = new QVBoxLayout(this);

    m_sequential = Named(new QRadioButton(QStringLiteral("&Sequentially numbered")), IdSequential);
    m_indexed = Named(new QRadioButton(QStringLiteral("&Indexed")), IdIndexed);
    AddChoiceGroup(page, QStringLiteral("Images in file are"), {m_sequential, m_indexed});

    m_lastImage = Named(new QRadioButton(QStringLiteral("the &last image")), IdLastImage);
    m_firstImage = Named(new QRadioButton(QStringLiteral("the &first image")), IdFirstImage);
    AddChoiceGroup(page, QStringLiteral("Default primary image is"), {m_lastImage, m_firstImage});

    auto* workspaceBox = Named(new QGroupBox(QStringLiteral("Workspace")), 3537);
    page->addWidget(workspaceBox);
    auto* workspace = new QHBoxLayout(workspaceBox);
    m_workspace = Named(new QLabel, IdWorkspace);
    m_change = Named(new QPushButton(QStringLiteral("&Change")), IdChange);
    workspace->addWidget(m_workspace, 1);
    workspace->addWidget(m_change);
    page->addStretch(1);
    connect(m_change, &QPushButton::clicked, this, [this] { OnChange(); });
}

// An empty code shows as the default workspace and a known code as its description. A code that is
// not in the workspace list stays visible with a question mark, so "AB" becomes "AB?", and it is
// kept when the page is stored.
void CPropertiesGeneralPpg::ShowWorkspace()
{
    const QString code = AsQString(m_workspaceCode);
    if (code.isEmpty())
        m_workspace->setText(kNoWorkspace);
    else if (const CWorkspace* workspace = GetWorkspaces().Find(code))
        m_workspace->setText(workspace->description);
    else
        m_workspace->setText(code + QLatin1Char('?'));
}

void CPropertiesGeneralPpg::OnChange()
{
    // The dialog works on a local copy, so a cancelled choice leaves the code and the label alone.
    QString code = AsQString(m_workspaceCode);
    CWorkspaceSelectDlg dialog(GetWorkspaces(), code, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_workspaceCode = AsCString(code);
    ShowWorkspace();
}

void CPropertiesGeneralPpg::Fill(const CJobFileProperties& properties)
{
    (properties.indexed ? m_indexed : m_sequential)->setChecked(true);
    (properties.primaryFirst ? m_firstImage : m_lastImage)->setChecked(true);
    // The code is held beside the label, because the label shows a description from which the code
    // could not be read back.
    m_workspaceCode = properties.workspaceCode;
    ShowWorkspace();
}

void CPropertiesGeneralPpg::Store(CJobFileProperties& properties) const
{
    properties.indexed = m_indexed->isChecked();
    properties.primaryFirst = m_firstImage->isChecked();
    properties.workspaceCode = m_workspaceCode;
}

// Bitmap sizes

CPropertiesSizesPpg::CPropertiesSizesPpg(QWidget* parent) : QWidget(parent)
{
    auto* page = new QVBoxLayout(this);

    QVBoxLayout* imported = AddPageGroup(page, QStringLiteral("For images imported and stored in file"));
    m_keepOriginal = Named(new QRadioButton(QStringLiteral("keep &original size")), IdKeepOriginal);
    imported->addWidget(m_keepOriginal);
    auto* adjustRow = new QHBoxLayout;
    m_adjust = Named(new QRadioButton(QStringLiteral("&adjust to:")), IdAdjust);
    m_importSize = SizeEdit(IdImportSize);
    adjustRow->addWidget(m_adjust);
    adjustRow->addWidget(m_importSize);
    adjustRow->addWidget(new QLabel(QStringLiteral("KB")));
    adjustRow->addStretch(1);
    imported->addLayout(adjustRow);

    QVBoxLayout* preview = AddPageGroup(page, QStringLiteral("Stored size of bitmap used for previewing"));
    auto* previewRow = new QHBoxLayout;
    auto* previewLabel = new QLabel(QStringLiteral("adjust &to:"));
    m_previewSize = SizeEdit(IdPreviewSize);
    previewLabel->setBuddy(m_previewSize);
    auto* setDefault = Named(new QPushButton(QStringLiteral("Set as &default")), IdSetDefault);
    previewRow->addWidget(previewLabel);
    previewRow->addWidget(m_previewSize);
    previewRow->addWidget(new QLabel(QStringLiteral("KB")));
    previewRow->addStretch(1);
    previewRow->addWidget(setDefault);
    preview->addLayout(previewRow);
    page->addStretch(1);

    // The import size can be edited only while "adjust to" is checked, so a toggle of either
    // button brings the box up to date.
    connect(m_keepOriginal, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(m_adjust, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(setDefault, &QPushButton::clicked, this, [this] { OnSetDefault(); });
}

void CPropertiesSizesPpg::Fill(const CJobFileProperties& properties)
{
    // An import size of 0 means that the original size is kept. The box then shows 1024 as a
    // starting value, which is not stored unless the user switches to adjusting.
    m_importSize->setText(QString::number(properties.importSize == 0 ? 1024 : properties.importSize));
    (properties.importSize != 0 ? m_adjust : m_keepOriginal)->setChecked(true);
    m_previewSize->setText(QString::number(properties.previewSize));
    // A radio button signals only a change of its state, so filling the page with the same choice
    // again would not update the box by itself.
    UpdateControls();
}

void CPropertiesSizesPpg::UpdateControls()
{
    m_importSize->setEnabled(m_adjust->isChecked());
}

// The box decides which name is passed on with the number. Both sizes share the range from 0 to
// the largest size whose bytes fit an int.
bool CPropertiesSizesPpg::ReadSize(QLineEdit* edit, int& size)
{
    const QString name = edit == m_importSize ? QStringLiteral("Imported image size (KB)")
                                              : QStringLiteral("Preview bitmap size (KB)");
    return ReadWholeNumberBox(edit, size, name, 0, kLargestSize);
}

void CPropertiesSizesPpg::OnSetDefault()
{
    int size = 0;
    // The upper limit keeps the product within an int: the largest size, 2097151 KB, gives
    // 2147482624 bytes. A refused number leaves the option unchanged.
    if (ReadSize(m_previewSize, size))
        GetOptions().DefaultDraftSize = size * 1024;
}

bool CPropertiesSizesPpg::Store(CJobFileProperties& properties)
{
    int preview = 0;
    int import = 0;
    // The import size is read only when adjusting is chosen, so leftover text in the disabled box
    // cannot block OK. Both numbers are read before anything is written, which leaves the
    // properties untouched on failure.
    if (!ReadSize(m_previewSize, preview) || (m_adjust->isChecked() && !ReadSize(m_importSize, import)))
        return false;
    properties.previewSize = preview;
    // Since 0 stands for the original size, adjusting to 0 is stored the same way as keeping it,
    // and the page shows it as such when filled again.
    properties.importSize = m_adjust->isChecked() ? import : 0;
    return true;
}

// The sheet

CPropertiesDlg::CPropertiesDlg(const CJobFileProperties& properties, QWidget* parent)
    : CPropertySheet(kTitle, parent), m_properties(properties)
{
    // No page marks itself modified, so Apply stays disabled.
    m_general = new CPropertiesGeneralPpg;
    m_sizes = new CPropertiesSizesPpg;
    m_tabs->addTab(m_general, QStringLiteral("General"));
    m_tabs->addTab(m_sizes, QStringLiteral("Bitmap sizes"));

    m_general->Fill(m_properties);
    m_sizes->Fill(m_properties);
}

void CPropertiesDlg::accept()
{
    // The general page has already written into this copy when the sizes page refuses, so working
    // on the member directly would leave it half changed.
    CJobFileProperties edited = m_properties;
    m_general->Store(edited);
    if (!m_sizes->Store(edited)) {
        // Brings the page with the refused number to the front, as the user may have pressed OK
        // from the other one.
        m_tabs->setCurrentWidget(m_sizes);
        return;
    }
    m_properties = edited;
    QDialog::accept();
}
