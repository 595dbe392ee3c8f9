/*
 * Lets the user pick a workspace by code and maintain the list of workspaces. Both dialogs show a
 * CWorkspacesTable, whose row 0 is the heading, so workspace n of a list sits in grid row n + 1.
 * The select dialog keeps a code field and the grid's focus row in step and hands back the chosen
 * code. The maintenance dialog edits m_rows, its own copy of the list, alongside the grid, and
 * accept checks that copy before replacing the caller's workspaces. Template folders pass between
 * the dialogs as one tab-separated string.
 */
#include "document/ui/workspacesdlg.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/namedcontrol.h"
#include "document/details/defaultdetailssetup.h"
#include "document/ui/aspectratiosdlg.h"
#include "document/ui/detailsfieldsdlg.h"
#include "document/ui/gridrows.h"
#include "controls/okcancel.h"
#include "document/ui/textlisteditor.h"
#include "foundation/pathsettings.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kWorkspacesTitle = QStringLiteral("Workspaces");
const QString kSelectTitle = QStringLiteral("Select Workspace");
const QString kTemplatesTitle = QStringLiteral("Template Paths");
const QString kBlankCode = QStringLiteral("Blank code not allowed.");        // 1650
const QString kDuplicateCode = QStringLiteral("Duplicate codes not allowed."); // 1648

constexpr double kHeadingRowHeight = 9;     // vertical dialog units
constexpr double kFixedColumnWidth = 6.5;   // horizontal dialog units
constexpr int kCodeColumn = 1;
constexpr int kDescriptionColumn = 2;
const QChar kTab = QLatin1Char('\t');

} // namespace

// The table

CWorkspacesTable::CWorkspacesTable(bool editable, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = Named(new CGridCtrl(this, CWorkspacesDlg::IdGrid), CWorkspacesDlg::IdGrid);
    // The same table serves both dialogs: cells can be edited in the maintenance dialog, while the
    // select dialog uses it as a plain list.
    m_grid->m_editable = editable;
    m_grid->m_listMode = !editable;
    m_grid->m_singleRowSelection = true;
    m_grid->m_headerSort = false;
    // The three columns are the fixed one, the code and the description. The titles go into row 0,
    // which is why workspaces start at row 1.
    SetUpTitledGrid(*m_grid, 3, kHeadingRowHeight, kFixedColumnWidth);
    m_grid->SetItemText(0, kCodeColumn, QStringLiteral("Code"));
    m_grid->SetItemText(0, kDescriptionColumn, QStringLiteral("Description"));
    m_grid->SetFillColumn(kDescriptionColumn);
    m_grid->setMinimumSize(DialogUnitsToPixelsX(200), DialogUnitsToPixelsY(80));
    // The code takes a fifth of the minimum width; the description is the fill column and takes up
    // the rest.
    m_grid->SetColumnWidth(kCodeColumn, m_grid->minimumWidth() / 5);
    layout->addWidget(m_grid);
}

void CWorkspacesTable::AddRow(const CWorkspace& workspace)
{
    const int row = m_grid->InsertRow(QString());
    m_grid->SetItemText(row, kCodeColumn, workspace.code);
    m_grid->SetItemText(row, kDescriptionColumn, workspace.description);
}

// The heading row does not count as a focus row, so a result above 0 is a workspace row and -1
// means none.
int CWorkspacesTable::FocusRow() const
{
    const int row = m_grid->GetFocusCell().row;
    return row >= 1 && row < m_grid->GetRowCount() ? row : -1;
}

void CWorkspacesTable::FocusOn(int row, int column)
{
    // Selection and focus are separate in the grid. Both are set, because the user sees the
    // selection while the dialogs work from the focus cell.
    m_grid->SelectRow(row, true);
    m_grid->SetFocusCell(row, column);
    m_grid->EnsureVisible(row, column);
    m_grid->viewport()->update();
}

// Select Workspace

CWorkspaceSelectDlg::CWorkspaceSelectDlg(const CWorkspaces& workspaces, QString& code, QWidget* parent)
    : QDialog(parent), m_workspaces(workspaces), m_result(code)
{
    setWindowTitle(kSelectTitle);
    auto* layout = new QVBoxLayout(this);
    auto* codeRow = new QHBoxLayout;
    auto* label = new QLabel(tr("&Code"), this);
    m_code = Named(new QLineEdit(this), IdCode);
    label->setBuddy(m_code);
    codeRow->addWidget(label);
    codeRow->addWidget(m_code, 1);
    layout->addLayout(codeRow);
    m_table = new CWorkspacesTable(false, this);
    layout->addWidget(m_table, 1);
    for (const CWorkspace& workspace : workspaces.List())
        m_table->AddRow(workspace);

    auto* buttons = MakeOkCancel(this, &m_ok);
    auto* none = Named(buttons->addButton(tr("&No workspace"), QDialogButtonBox::ResetRole), IdNoWorkspace);
    // This accepts with an empty code. It calls the base class directly, because this class's
    // accept returns early when no row has the focus.
    connect(none, &QPushButton::clicked, this, [this] {
        m_result.clear();
        QDialog::accept();
    });
    layout->addWidget(buttons);

    // textEdited fires for typing but not for setText, so codes written into the field by
    // OnGridNotify do not come back here. For the same reason the constructor calls OnCodeEdited
    // itself after setting the initial text.
    connect(m_code, &QLineEdit::textEdited, this, [this] { OnCodeEdited(); });
    connect(Grid(), &CGridCtrl::Notify, this, &CWorkspaceSelectDlg::OnGridNotify);
    m_code->setText(code);
    OnCodeEdited();
}

// Only a whole code selects its row; a prefix selects nothing.
void CWorkspaceSelectDlg::OnCodeEdited()
{
    const QString typed = m_code->text();
    CGridCtrl* grid = Grid();
    // Without the blocker, the focus changes below would reach OnGridNotify, which would overwrite
    // what the user is typing with the row's code, or clear it when nothing matches. UpdateOk is
    // therefore called directly on both ways out.
    const QSignalBlocker blocker(grid);
    for (int row = 1; row < grid->GetRowCount(); ++row) {
        // Case is ignored: typing "ab" finds "AB" but not "ABC". An empty field matches no row,
        // even one with an empty code.
        if (!typed.isEmpty() && grid->GetItemText(row, kCodeColumn).compare(typed, Qt::CaseInsensitive) == 0) {
            m_table->FocusOn(row, kCodeColumn);
            UpdateOk();
            return;
        }
    }
    // The focus cell has to go along with the selection, since UpdateOk and accept judge by the
    // focus row.
    grid->SetSelectedRange(GridCellRange());
    grid->SetFocusCell(-1, -1);
    grid->viewport()->update();
    UpdateOk();
}

void CWorkspaceSelectDlg::OnGridNotify(const GridNotify& notify)
{
    if (notify.code == GVN_ROWSCHANGED || notify.code == GVN_SELCHANGED) {
        const int row = m_table->FocusRow();
        // The field follows the grid here, and is emptied when the focus is on no workspace.
        m_code->setText(row > 0 ? Grid()->GetItemText(row, kCodeColumn) : QString());
        UpdateOk();
    } else if (notify.code == GVN_DBLCLK && m_table->FocusRow() > 0) {
        accept();
    }
}

void CWorkspaceSelectDlg::UpdateOk()
{
    m_ok->setEnabled(m_table->FocusRow() > 0);
}

void CWorkspaceSelectDlg::accept()
{
    const int row = m_table->FocusRow();
    // With no workspace in focus the dialog stays open and the result is left untouched.
    if (row < 1)
        return;
    // The code is taken from the grid, not from the field, so the result has the stored spelling:
    // "ab" typed for "AB" gives "AB".
    m_result = Grid()->GetItemText(row, kCodeColumn);
    QDialog::accept();
}

// Template Paths

CTemplatePathsDlg::CTemplatePathsDlg(QString& templates, QWidget* parent) : QDialog(parent), m_templates(templates)
{
    setWindowTitle(kTemplatesTitle);
    auto* layout = new QVBoxLayout(this);
    m_editor = new CTextListEditor({IdGrid, IdUp, IdDown, IdNew, IdRemove, IdBrowse}, this);
    QStringList folders;
    // Splitting an empty string would give one empty entry and so a blank row; the test makes it
    // an empty list instead.
    if (!templates.isEmpty()) {
        for (const QString& folder : templates.split(kTab))
            folders << folder.trimmed();
    }
    m_editor->SetTexts(folders);
    layout->addWidget(m_editor, 1);
    layout->addWidget(MakeOkCancel(this));
    resize(DialogUnitsToPixelsX(260), DialogUnitsToPixelsY(140));
}

void CTemplatePathsDlg::accept()
{
    // The caller's string is written on OK alone. Texts includes empty rows, so "a", "", "b"
    // becomes "a", two tabs and "b", and splits into three rows again next time.
    m_templates = m_editor->Texts().join(kTab);
    QDialog::accept();
}

// Workspaces

CWorkspacesDlg::CWorkspacesDlg(CWorkspaces& workspaces, QWidget* parent)
    : QDialog(parent), m_workspaces(workspaces), m_rows(workspaces.List())
{
    // m_rows was copied from the caller's list, so Cancel discards all edits. From here on,
    // m_rows[n] and grid row n + 1 must describe the same workspace; each handler that adds,
    // removes or moves a row changes both.
    setWindowTitle(kWorkspacesTitle);
    auto* layout = new QVBoxLayout(this);
    m_enabled = Named(new QCheckBox(tr("&Enable workspaces functionality (prompt for workspace on File, New)"), this),
                      IdEnabled);
    m_enabled->setChecked(workspaces.enabled);
    layout->addWidget(m_enabled);

    auto* tableRow = new QHBoxLayout;
    m_table = new CWorkspacesTable(true, this);
    tableRow->addWidget(m_table, 1);
    auto* buttons = new QVBoxLayout;
    const auto button = [&](int id, const QString& text) {
        auto* pushButton = Named(new QPushButton(text, this), id);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    QPushButton* up = button(IdUp, QString());
    up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    QPushButton* down = button(IdDown, QString());
    down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    QPushButton* add = button(IdNew, tr("&New"));
    QPushButton* remove = button(IdRemove, tr("&Remove"));
    buttons->addStretch(1);
    tableRow->addLayout(buttons);
    layout->addLayout(tableRow, 1);

    auto* settings = new QGroupBox(this);
    auto* grid = new QGridLayout(settings);
    const struct {
        const char* label;
        int box;
        int set;
        int flag;
    } rows[] = {
        {"Aspect ratio && head &guides:", IdDefaultAspectRatios, IdSetAspectRatios, CWorkspace::DefaultAspectRatios},
        {"Details &fields:", IdDefaultDetailFields, IdSetDetailFields, CWorkspace::DefaultDetailFields},
        {"&Templates:", IdDefaultTemplates, IdSetTemplates, CWorkspace::DefaultTemplates},
    };
    int line = 0;
    for (const auto& row : rows) {
        auto* box = Named(new QCheckBox(tr("use default"), settings), row.box);
        auto* set = Named(new QPushButton(tr("Set"), settings), row.set);
        auto* label = new QLabel(tr(row.label), settings);
        label->setBuddy(box);
        grid->addWidget(label, line, 0);
        grid->addWidget(box, line, 1);
        grid->addWidget(set, line, 2);
        // The connected lambdas outlive the local rows table, so they capture the flag by value.
        const int flag = row.flag;
        // clicked reports the user's clicks but not setChecked, so UpdateControls can set the
        // boxes without writing flags back into a workspace.
        connect(box, &QCheckBox::clicked, this, [this, flag](bool checked) { OnDefaultClicked(flag, checked); });
        connect(set, &QPushButton::clicked, this, [this, flag] { OnSet(flag); });
        ++line;
    }
    layout->addWidget(settings);
    layout->addWidget(MakeOkCancel(this));

    // The rows are added before Notify is connected, so filling the table does not run
    // OnGridNotify; UpdateControls runs once at the end.
    for (const CWorkspace& workspace : m_rows)
        m_table->AddRow(workspace);

    connect(up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(down, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(add, &QPushButton::clicked, this, &CWorkspacesDlg::OnNew);
    connect(remove, &QPushButton::clicked, this, &CWorkspacesDlg::OnRemove);
    connect(Grid(), &CGridCtrl::Notify, this, &CWorkspacesDlg::OnGridNotify);
    UpdateControls();
}

QWidget* CWorkspacesDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// The pointer leads into m_rows and must not be kept across adding, removing or moving rows.
CWorkspace* CWorkspacesDlg::FocusWorkspace()
{
    const int row = m_table->FocusRow();
    // Grid row 1 is m_rows[0], because the heading takes row 0.
    return row > 0 ? &m_rows[std::size_t(row - 1)] : nullptr;
}

void CWorkspacesDlg::UpdateControls()
{
    const int row = m_table->FocusRow();
    const CWorkspace* workspace = FocusWorkspace();
    // Row 1 is the first workspace and cannot go up. With three workspaces the grid has four rows,
    // so row 3 cannot go down, as 3 + 1 is not below 4.
    Control(IdUp)->setEnabled(row > 1);
    Control(IdDown)->setEnabled(row > 0 && row + 1 < Grid()->GetRowCount());
    Control(IdRemove)->setEnabled(workspace != nullptr);
    const std::pair<int, int> pairs[] = {{IdDefaultAspectRatios, IdSetAspectRatios},
                                         {IdDefaultDetailFields, IdSetDetailFields},
                                         {IdDefaultTemplates, IdSetTemplates}};
    // These must stay in the same order as pairs, since the loop below uses one index for both.
    const int flags[] = {CWorkspace::DefaultAspectRatios, CWorkspace::DefaultDetailFields,
                         CWorkspace::DefaultTemplates};
    for (int n = 0; n < 3; ++n) {
        auto* box = static_cast<QCheckBox*>(Control(pairs[n].first));
        // Set is available only while the workspace has its own value, that is, with the flag
        // clear. Without a focus workspace the box is cleared and both controls are disabled.
        const bool useDefault = workspace && (workspace->flags & flags[n]);
        box->setChecked(useDefault);
        box->setEnabled(workspace != nullptr);
        Control(pairs[n].second)->setEnabled(workspace && !useDefault);
    }
}

void CWorkspacesDlg::OnGridNotify(const GridNotify& notify)
{
    switch (notify.code) {
    // A finished edit has to be copied into m_rows, because accept checks and stores that and does
    // not read the grid. The bounds keep out the heading row and any row without an entry: with
    // two workspaces, rows 1 and 2 pass.
    case GVN_ENDLABELEDIT:
        // The edited cell is the row's code or description.
        if (notify.row > 0 && notify.row <= int(m_rows.size())) {
            CWorkspace& workspace = m_rows[std::size_t(notify.row - 1)];
            const QString text = Grid()->GetItemText(notify.row, notify.column);
            if (notify.column == kCodeColumn)
                workspace.code = text;
            else if (notify.column == kDescriptionColumn)
                workspace.description = text;
        }
        break;
    case GVN_SELCHANGED:
    case GVN_ROWSCHANGED:
        UpdateControls();
        break;
    default:
        break;
    }
}

void CWorkspacesDlg::OnDefaultClicked(int flag, bool checked)
{
    // Just this flag's bit changes and the others are kept. The refresh afterwards switches the
    // matching Set button.
    if (CWorkspace* workspace = FocusWorkspace())
        workspace->flags = checked ? (workspace->flags | flag) : (workspace->flags & ~flag);
    UpdateControls();
}

void CWorkspacesDlg::OnSet(int flag)
{
    CWorkspace* workspace = FocusWorkspace();
    if (!workspace)
        return;
    switch (flag) {
    case CWorkspace::DefaultAspectRatios: {
        // Each case edits a copy and assigns it back only on acceptance, so cancelling the inner
        // dialog leaves the workspace as it was.
        CAspectRatioList copy = workspace->aspectRatios;
        if (RunAspectRatiosDlg(copy, this))
            workspace->aspectRatios = copy;
        break;
    }
    case CWorkspace::DefaultDetailFields: {
        CDetailsFieldsDlg dialog(this);
        dialog.SetSetup(workspace->detailFields);
        if (dialog.exec() == QDialog::Accepted)
            workspace->detailFields = dialog.GetSetup();
        break;
    }
    case CWorkspace::DefaultTemplates: {
        QString templates = workspace->templates;
        // The dialog writes its result into the local string it was given, which is why templates
        // is read after exec.
        CTemplatePathsDlg dialog(templates, this);
        if (dialog.exec() == QDialog::Accepted)
            workspace->templates = templates;
        break;
    }
    default:
        break;
    }
}

void CWorkspacesDlg::OnNew()
{
    // An open edit is ended before the rows change, while its row number still fits its entry in
    // m_rows.
    Grid()->EndEditing();
    CWorkspace workspace;
    // The new workspace gets its own copy of the current defaults, so Set has these values to
    // start from rather than nothing.
    workspace.aspectRatios = GetDefaultAspectRatios();
    workspace.detailFields = GetJobFileDefaultDetailsSetup();
    workspace.templates = SearchPaths(SearchPathList::Designs).join(kTab);
    // The entry goes into m_rows before the grid row exists, so a notification in between cannot
    // find a row with no entry behind it.
    m_rows.push_back(workspace);
    m_table->AddRow(workspace);
    // The new row is the last one. It needs the focus before EditFocusCell, which starts the user
    // on the code.
    const int row = Grid()->GetRowCount() - 1;
    m_table->FocusOn(row, kCodeColumn);
    Grid()->setFocus();
    Grid()->EditFocusCell();
    UpdateControls();
}

void CWorkspacesDlg::OnRemove()
{
    Grid()->EndEditing();
    const int row = m_table->FocusRow();
    if (row < 1)
        return;
    m_rows.erase(m_rows.begin() + (row - 1));
    Grid()->DeleteRow(row);
    // The focus goes to the row that moved up, or else to the one before. Of three workspaces,
    // removing row 2 focuses row 2 again, while removing row 3 focuses row 2. Removing the last
    // remaining one leaves the heading alone and clears the focus.
    if (row < Grid()->GetRowCount())
        m_table->FocusOn(row, kCodeColumn);
    else if (row > 1)
        m_table->FocusOn(row - 1, kCodeColumn);
    else
        Grid()->SetFocusCell(-1, -1);
    Grid()->viewport()->update();
    UpdateControls();
}

void CWorkspacesDlg::OnMove(int by)
{
    Grid()->EndEditing();
    const int row = m_table->FocusRow();
    const int target = row + by;
    // A target of 0 would swap a workspace with the heading, so row 1 cannot move up.
    if (row < 1 || target < 1 || target >= Grid()->GetRowCount())
        return;
    // Both stores are swapped together; otherwise later edits would land in the wrong workspace.
    std::swap(m_rows[std::size_t(row - 1)], m_rows[std::size_t(target - 1)]);
    Grid()->SwapRows(row, target);
    // The focus follows the moved workspace and keeps its column, or falls back to the code when
    // the focus is on the fixed column or on none.
    m_table->FocusOn(target, Grid()->GetFocusCell().column < 1 ? kCodeColumn : Grid()->GetFocusCell().column);
    UpdateControls();
}

void CWorkspacesDlg::accept()
{
    // Ending the edit first lets its text reach m_rows through OnGridNotify before the codes are
    // checked.
    Grid()->EndEditing();
    for (std::size_t n = 0; n < m_rows.size(); ++n) {
        const QString& code = m_rows[n].code;
        QString message;
        if (code.isEmpty()) {
            message = kBlankCode;
        } else {
            // Comparing with earlier entries alone covers each pair once and puts the message on
            // the later one: for "A", "B", "a" the third is reported and row 3 gets the focus.
            for (std::size_t earlier = 0; earlier < n; ++earlier) {
                if (m_rows[earlier].code.compare(code, Qt::CaseInsensitive) == 0)
                    message = kDuplicateCode;
            }
        }
        if (!message.isEmpty()) {
            PromptMessageBox(message, kWorkspacesTitle, MB_OK | MB_ICONEXCLAMATION);
            m_table->FocusOn(int(n) + 1, kCodeColumn);
            Grid()->setFocus();
            UpdateControls();
            return;
        }
    }
    // The caller's object is changed from here on, after all codes have passed, so a rejected OK
    // leaves it alone. Refilling it from m_rows carries over removals and the new order as well as
    // edits.
    m_workspaces.enabled = m_enabled->isChecked();
    m_workspaces.Clear();
    for (const CWorkspace& workspace : m_rows)
        m_workspaces.Add(workspace);
    QDialog::accept();
}
