/*
 * Lists picture files and imports the ticked ones on a worker thread while the user goes on
 * working. Start copies rows and settings into a run; the worker then signals each question and
 * each picture read, and goes on when Reply brings the answer. Adding to the document, the grid
 * and the message boxes stay on this thread. The import raises ImageAddedEvent, which OnEvent uses
 * to match the picture, leaving the outcome in members that AddRecord counts into the tally.
 * EndOfRun closes a run once, however it ends, and reports from the tally.
 */
#include "modes/images/imagesfromdiskdlg.h"

#include "controls/dialogunits.h"
#include "controls/gridcell.h"
#include "controls/gridctrl.h"
#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsbulksettings.h"
#include "document/images/imagetypes.h"
#include "document/store/documentevents.h"
#include "document/store/imageevents.h"
#include "document/ui/detailsfromimagessetupdlg.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "import/imagesimportoptions.h"
#include "modes/images/imagesfromdiskmaskeddlg.h"
#include "modes/images/importsetupdlgs.h"
#include "imaging/bitmapsources.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
// The low byte is red. This colour is also the only record that a file failed: IsRowFailed
// compares the text colour with it, so do not paint rows in another state with the same value.
constexpr uint32_t kFailedRed = 0x4040FF; // red 255, green 64, blue 64
// The document's import flag of an image kept as a reference to its file.
constexpr int kImportLinked = 1;
constexpr int kRowHeightDlu = 8;
constexpr int kCheckColumnDlu = 8;

const char* const kCaption = "Images From Disk";
const char* const kFileOfCount = "File %1 of %2";
const char* const kUnableToRead = "Unable to read file %1";
const char* const kInvalidNumber = "Invalid image number for %1";
const char* const kFinished = "Finished, %1 imported";
const char* const kStopped = "Stopped, %1 imported";
// The files not read that the end of a run names in its box; the rest are in its details.
constexpr int kNotReadShown = 10;
const char* const kUnreadableBarcodes =
    "The barcode of %1 picture(s) could not be read; they were taken as pictures without a barcode.";

QString Tr(const char* text)
{
    // The free functions of this file have no tr() of their own, so they name the dialog's class
    // as the translation context themselves.
    return QCoreApplication::translate("CImagesFromDiskDlg", text);
}

// "1 picture" or "%1 pictures" with the count.
QString Pictures(int count)
{
    return count == 1 ? Tr("1 picture") : Tr("%1 pictures").arg(count);
}
const char* const kPathTitle = "Path to import images from";
// Serves both as the label of the option and, in RunSummaryText, as the name by which the summary
// refers to that option.
const char* const kTessoluxNaming = "Match to subjects as per Tessolux naming - xxx(subject-id).ext";
const char* const kSelectedTitle = "Images From Disk Selected";
const char* const kSelectedFilter = "Bitmap Files (*.bmp *.png *.jpg *.tif);;All Files (*)";

} // namespace

CImagesFromDiskDlg::CImagesFromDiskDlg(CTheDocument& document, QWidget* parent)
    : QDialog(parent), m_document(document), m_matcher(document)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    // The window is not modal, so the main window can be used while an import runs.
    setModal(false);
    // The controls must exist first, because the two calls that follow find them by object name.
    // The dialog subscribes only after that, since OnEvent uses the controls too.
    BuildControls();
    LoadBoundValues();
    m_document.Subscribe(this);
    UpdateStates();
}

CImagesFromDiskDlg::~CImagesFromDiskDlg()
{
    // The run must end before the members go, because the handlers of the worker's signals use
    // this dialog. Stop waits for the thread, so nothing of the run is left when the destructor
    // goes on.
    Stop();
    m_document.Unsubscribe(this);
}

QAbstractButton* CImagesFromDiskDlg::Control(int id) const
{
    // The name is the decimal id that BuildControls gave the widget. Only buttons are searched, so
    // the id of a label, a progress bar or the grid gives null. The callers in this file use the
    // result unchecked and must pass the id of a button that has been built.
    return findChild<QAbstractButton*>(QString::number(id));
}

void CImagesFromDiskDlg::BuildControls()
{
    // The id is stored as the object name, which is the key that Control() searches for. A control
    // left without it could not be reached by LoadBoundValues, StoreOptions or UpdateStates.
    const auto named = [](QWidget* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    const auto button = [&](const char* text, int id, void (CImagesFromDiskDlg::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        named(b, id);
        // The slot is captured by copy, since this helper has long returned when the button is
        // clicked.
        if (slot)
            connect(b, &QPushButton::clicked, this, [this, slot] { RunCommand([&] { (this->*slot)(); }); });
        return b;
    };
    const auto check = [&](const char* text, int id) {
        auto* c = new QCheckBox(QString::fromUtf8(text), this);
        named(c, id);
        return c;
    };
    const auto radio = [&](const char* text, int id) {
        auto* r = new QRadioButton(QString::fromUtf8(text), this);
        named(r, id);
        return r;
    };

    m_grid = new CGridCtrl(this, IdList);
    named(m_grid, IdList);
    // Column 0 holds the tick and column 1 the path. With no fixed rows, grid row 0 is the first
    // file, so the row numbers kept in m_rowIndex can be used with the grid as they are.
    m_grid->SetColumnCount(2);
    m_grid->SetFixedRowCount(0);
    m_grid->SetFixedColumnCount(0);
    m_grid->SetDefCellHeight(DialogUnitsToPixelsY(kRowHeightDlu));
    m_grid->SetColumnWidth(0, DialogUnitsToPixelsX(kCheckColumnDlu) + 8);
    m_grid->SetFillColumn(1);
    m_grid->m_gridLines = 0;
    // With editing off, the ticks are changed by OnGridNotify, which can refuse it during a run.
    m_grid->m_editable = false;
    m_grid->m_listMode = true;
    m_grid->m_headerSort = false;
    m_grid->m_noFocusFrame = true;
    m_grid->setMinimumSize(DialogUnitsToPixelsX(260), DialogUnitsToPixelsY(90));
    connect(m_grid, &CGridCtrl::Notify, this, [this](const GridNotify& notify) { OnGridNotify(notify); });

    auto* addBox = new QGroupBox(QStringLiteral("Add files"), this);
    auto* addRow = new QHBoxLayout(addBox);
    addRow->addWidget(button("&directory ...", IdDirectory, &CImagesFromDiskDlg::OnDirectory));
    addRow->addWidget(button("using &mask ...", IdMasked, &CImagesFromDiskDlg::OnMasked));
    addRow->addWidget(button("se&lected ...", IdSelected, &CImagesFromDiskDlg::OnSelected));
    addRow->addWidget(button("&Empty list", IdEmptyList, &CImagesFromDiskDlg::EmptyList));
    addRow->addSpacing(12);
    addRow->addWidget(radio("&numeric order", IdNumeric));
    addRow->addWidget(radio("&alphabetic order", IdAlphabetic));
    addRow->addStretch();

    auto* optionsBox = new QGroupBox(QStringLiteral("Options"), this);
    auto* options = new QGridLayout(optionsBox);
    options->addWidget(check("Use E&XIF information (if available)", IdUseExif), 0, 0, 1, 2);
    options->addWidget(check("Use mask files", IdUseMasks), 1, 0, 1, 2);
    options->addWidget(check(kTessoluxNaming, IdTessolux), 2, 0, 1, 2);
    options->addWidget(check("Automatically &create subjects for imported images", IdCreateSubject), 3, 0);
    options->addWidget(button("Setu&p ...", IdSubjectSetup, &CImagesFromDiskDlg::OnSubjectSetup), 3, 1);
    options->addWidget(check("Use image &barcode information", IdUseBarcode), 4, 0, 1, 2);
    auto* modes = new QVBoxLayout;
    modes->setContentsMargins(DialogUnitsToPixelsX(10), 0, 0, 0);
    modes->addWidget(radio("Only lead image has barcode", IdModeLead));
    auto* lead = new QHBoxLayout;
    lead->setContentsMargins(DialogUnitsToPixelsX(10), 0, 0, 0);
    lead->addWidget(check("Import lead image", IdLeadImport));
    lead->addWidget(check("don't match it", IdLeadImportOff));
    lead->addStretch();
    modes->addLayout(lead);
    modes->addWidget(radio("All images have barcode", IdModeAll));
    modes->addWidget(radio("Only images to be matched have barcode", IdModeMatched));
    options->addLayout(modes, 5, 0, 1, 2);

    auto* lastBox = new QGroupBox(QStringLiteral("Last Image"), this);
    auto* last = new QVBoxLayout(lastBox);
    m_preview = new QLabel(this);
    named(m_preview, IdPreview);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFixedSize(DialogUnitsToPixelsX(90), DialogUnitsToPixelsY(80));
    m_preview->setFrameShape(QFrame::StyledPanel);
    last->addWidget(m_preview);

    // The group ids are the values that StoreOptions writes: 0 numeric and 1 alphabetic for the
    // order; 0 lead, 1 all and 2 matched for the barcode mode. The groups look their buttons up by
    // name, so they come after the radio buttons have been made.
    auto* order = new QButtonGroup(this);
    order->addButton(qobject_cast<QRadioButton*>(Control(IdNumeric)), 0);
    order->addButton(qobject_cast<QRadioButton*>(Control(IdAlphabetic)), 1);
    auto* barcodeModes = new QButtonGroup(this);
    barcodeModes->addButton(qobject_cast<QRadioButton*>(Control(IdModeLead)), 0);
    barcodeModes->addButton(qobject_cast<QRadioButton*>(Control(IdModeAll)), 1);
    barcodeModes->addButton(qobject_cast<QRadioButton*>(Control(IdModeMatched)), 2);
    // Qt emits clicked for the user's clicks but not for setChecked. LoadBoundValues can therefore
    // set the boxes one after the other without a half-loaded state being stored back by this
    // handler. A new option box has to be added to this list to be saved.
    for (int id : {IdNumeric, IdAlphabetic, IdUseExif, IdUseMasks, IdTessolux, IdCreateSubject, IdUseBarcode, IdModeLead,
                   IdModeAll, IdModeMatched, IdLeadImport, IdLeadImportOff}) {
        connect(Control(id), &QAbstractButton::clicked, this, [this] {
            StoreOptions();
            UpdateStates();
        });
    }

    m_currentFile = new QLabel(this);
    named(m_currentFile, IdCurrentFile);
    m_currentFile->setMinimumWidth(DialogUnitsToPixelsX(200));
    m_fileProgress = new QProgressBar(this);
    named(m_fileProgress, IdFileProgress);
    m_status = new QLabel(this);
    named(m_status, IdStatus);
    m_overallProgress = new QProgressBar(this);
    named(m_overallProgress, IdOverallProgress);
    m_previousResult = new QLabel(this);
    named(m_previousResult, IdPreviousResult);

    auto* pause = check("Pause &importing", IdPause);
    // The pause box is connected apart from the options: it drives the shared go flag and an
    // event, and is not stored by StoreOptions.
    connect(pause, &QCheckBox::clicked, this, [this] { RunCommand([&] { OnPause(); }); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(button("&Start", IdStart, &CImagesFromDiskDlg::Start));
    buttons->addWidget(button("S&top", IdStop, &CImagesFromDiskDlg::Stop));
    buttons->addWidget(button("Hide", IdHide, &CImagesFromDiskDlg::hide));
    buttons->addWidget(button("Set&up ...", IdSetup, &CImagesFromDiskDlg::OnSetup));
    buttons->addStretch();
    buttons->addWidget(lastBox);

    auto* progress = new QGridLayout;
    progress->addWidget(m_currentFile, 0, 0);
    progress->addWidget(m_fileProgress, 1, 0);
    progress->addWidget(m_status, 2, 0);
    progress->addWidget(m_overallProgress, 3, 0);
    progress->addWidget(m_previousResult, 4, 0);
    progress->addWidget(pause, 5, 0);

    auto* left = new QVBoxLayout;
    left->addWidget(m_grid, 1);
    left->addWidget(addBox);
    left->addWidget(optionsBox);
    left->addLayout(progress);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);
}

void CImagesFromDiskDlg::LoadBoundValues()
{
    // Also called when the go flag changes, so the boxes are brought back in line with the shared
    // settings in the middle of the dialog's life too.
    const ImagesImportOptions& options = GetImagesImportOptions();
    const ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
    // The box shows the opposite of the flag: ImportGo() is true while importing may go on, and
    // the box is then not ticked.
    Control(IdPause)->setChecked(!ImportGo());
    Control(settings.Order == 1 ? IdAlphabetic : IdNumeric)->setChecked(true);
    Control(IdUseExif)->setChecked(options.UseExif);
    Control(IdUseMasks)->setChecked(options.UseMasks);
    Control(IdTessolux)->setChecked(options.MatchTessolux);
    Control(IdCreateSubject)->setChecked(options.CreateSubject);
    Control(IdUseBarcode)->setChecked(options.UseBarcode);
    const int mode = options.BarcodeMode;
    // A mode other than 1 and 2 is shown as the lead mode, so one of the three buttons is ticked
    // whatever the stored number is.
    Control(mode == 1 ? IdModeAll : mode == 2 ? IdModeMatched : IdModeLead)->setChecked(true);
    Control(IdLeadImport)->setChecked(options.BarcodeLeadImport);
    Control(IdLeadImportOff)->setChecked(options.BarcodeLeadImportOff);
}

void CImagesFromDiskDlg::StoreOptions()
{
    // The reference is to the shared options, so the assignments take effect at once. OnEvent
    // reads CreateSubject and BarcodeMode again for each picture, whereas the use of masks is
    // copied when a run starts.
    ImagesImportOptions& options = GetImagesImportOptions();
    GetImagesFromDiskSettings().Order = Control(IdAlphabetic)->isChecked() ? 1 : 0;
    options.UseExif = Control(IdUseExif)->isChecked();
    options.UseMasks = Control(IdUseMasks)->isChecked();
    options.MatchTessolux = Control(IdTessolux)->isChecked();
    options.CreateSubject = Control(IdCreateSubject)->isChecked();
    options.UseBarcode = Control(IdUseBarcode)->isChecked();
    options.BarcodeMode = Control(IdModeAll)->isChecked() ? 1 : Control(IdModeMatched)->isChecked() ? 2 : 0;
    options.BarcodeLeadImport = Control(IdLeadImport)->isChecked();
    options.BarcodeLeadImportOff = Control(IdLeadImportOff)->isChecked();
}

void CImagesFromDiskDlg::UpdateStates()
{
    // Nothing calls this by itself: whatever changes the run, the document's state or a box that
    // others depend on has to call it afterwards.
    const bool idle = !IsRunning();
    const bool open = m_document.HasStore() && m_document.IsOpen();
    const bool barcode = Control(IdUseBarcode)->isChecked();
    const bool leadMode = Control(IdModeLead)->isChecked();
    // A start needs an open job that can be written to. The list can still be filled without one,
    // since the buttons that add files ask only that no run is going on.
    Control(IdStart)->setEnabled(idle && open && !m_document.IsReadOnly());
    Control(IdStop)->setEnabled(!idle);
    Control(IdEmptyList)->setEnabled(idle);
    Control(IdDirectory)->setEnabled(idle);
    Control(IdSelected)->setEnabled(idle);
    Control(IdUseExif)->setEnabled(idle);
    Control(IdUseBarcode)->setEnabled(idle);
    for (int id : {IdModeLead, IdModeAll, IdModeMatched})
        Control(id)->setEnabled(idle && barcode);
    // The boxes depend on each other in steps: the lead box needs barcodes switched on and the
    // lead mode, and "don't match it" needs the lead box ticked as well. Disabling leaves the tick
    // as it is, so StoreOptions goes on saving it and it shows again when the box comes back.
    Control(IdLeadImport)->setEnabled(idle && barcode && leadMode);
    Control(IdLeadImportOff)->setEnabled(idle && barcode && leadMode && Control(IdLeadImport)->isChecked());
    Control(IdCreateSubject)->setEnabled(idle);
    Control(IdSubjectSetup)->setEnabled(idle && Control(IdCreateSubject)->isChecked());
    Control(IdSetup)->setEnabled(idle);
    Control(IdMasked)->setEnabled(idle);
}

void CImagesFromDiskDlg::PaintRow(int row, uint32_t text, uint32_t background)
{
    for (int column = 0; column < 2; ++column) {
        m_grid->SetItemFgColour(row, column, text);
        m_grid->SetItemBkColour(row, column, background);
    }
    m_grid->RedrawRow(row);
}

int CImagesFromDiskDlg::AddFileRow(const QString& path, int number)
{
    // A path that is listed already gets its old row back, so adding a folder twice does not
    // import its files twice. The row is ticked and painted black on white again, which also takes
    // the failed mark off a file that is to be tried once more.
    const QString key = FilePathKey(path);
    int row = m_rowIndex.value(key, -1);
    if (row < 0) {
        row = m_grid->InsertRow(QString());
        // The entries of the other rows are not moved here, so the new row has to come after the
        // existing ones. RemoveRowOfPath does the moving when a row is taken out.
        m_rowIndex.insert(key, row);
        m_grid->SetItemType(row, 0, GVT_CHECKBOX);
        m_grid->SetItemEllipsis(row, 1, kEllipsisPath);
    }
    m_grid->SetItemText(row, 1, path);
    m_grid->SetItemValue(row, 0, true);
    // The image number travels with the row, and Start reads it back through GetRowNumber.
    m_grid->SetRowData(row, number);
    PaintRow(row, kBlack, kWhite);
    return row;
}

void CImagesFromDiskDlg::AddFiles(std::vector<ListedFile> files)
{
    // Only the new files are sorted, among themselves. New rows go below the ones already listed,
    // so a list built in several steps is not in one order as a whole.
    SortListedFiles(files, GetImagesFromDiskSettings().Order);
    // Redrawing is off while the rows are added, so a large folder does not repaint the grid for
    // each file.
    m_grid->SetRedraw(false);
    for (const ListedFile& file : files)
        AddFileRow(file.Path(), file.number);
    m_grid->SetRedraw(true, true);
    UpdateStates();
}

void CImagesFromDiskDlg::AddFolder(const QString& folder)
{
    // The folder is empty when the directory dialog was cancelled.
    if (folder.isEmpty())
        return;
    // The folder is remembered as the place where the next file dialog starts.
    GetImagesFromDiskSettings().Path = folder;
    AddFiles(ListFolderTree(folder));
}

void CImagesFromDiskDlg::OnDirectory()
{
    AddFolder(QFileDialog::getExistingDirectory(this, QString::fromLatin1(kPathTitle), GetImagesFromDiskSettings().Path));
}

void CImagesFromDiskDlg::OnSetup()
{
    CImagesFromDiskSetupDlg(this, m_document.HasStore() && m_document.GetStoreType() == 1).exec();
}

void CImagesFromDiskDlg::OnMasked()
{
    if (CImagesFromDiskMaskedDlg(this).exec() != QDialog::Accepted)
        return;
    // The mask dialog leaves what was entered in the shared settings, and they are read only after
    // it was accepted. A FilenameWidth of 0 reaches the listing as false, a larger one as true.
    const ImagesFromDiskSettings& s = GetImagesFromDiskSettings();
    AddFiles(ListPatternFiles(s.Path, s.FilenamePre, s.FilenamePost, s.FilenameExt, s.FilenameWidth > 0, s.LowerBound,
                              s.UpperBound));
}

void CImagesFromDiskDlg::OnSelected()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, QString::fromLatin1(kSelectedTitle), GetImagesFromDiskSettings().Path, QString::fromLatin1(kSelectedFilter));
    if (paths.isEmpty())
        return;
    // Only the folder of the first file is remembered. Each file is still listed with its own
    // folder, so the loop does not depend on their being the same.
    GetImagesFromDiskSettings().Path = GetPathFolder(paths.first());
    std::vector<ListedFile> files;
    for (const QString& path : paths) {
        const QString name = GetPathFileName(path);
        files.push_back({AddTrailingBackslash(GetPathFolder(path)), name, FileNumberOfName(name)});
    }
    AddFiles(std::move(files));
}

void CImagesFromDiskDlg::EmptyList()
{
    m_grid->DeleteNonFixedRows();
    // The index has to be emptied with the grid. An entry left behind would make AddFileRow write
    // into a row that no longer exists.
    m_rowIndex.clear();
    m_grid->SetRedraw(true, true);
    UpdateStates();
}

void CImagesFromDiskDlg::RemoveRowOfPath(const QString& path)
{
    // A path that is not listed is no error: the mask of a picture, for example, need not have a
    // row of its own.
    const auto found = m_rowIndex.find(FilePathKey(path));
    if (found == m_rowIndex.end())
        return;
    // The row number is taken out first, because erasing makes the iterator invalid.
    const int row = found.value();
    m_rowIndex.erase(found);
    m_grid->DeleteRow(row);
    // The rows below the deleted one have moved up by one, and their entries must follow. With
    // rows 0 to 3 and row 1 deleted, the entries 2 and 3 become 1 and 2, while 0 stays. Without
    // this, later signals would paint or delete the wrong file.
    for (auto it = m_rowIndex.begin(); it != m_rowIndex.end(); ++it) {
        if (it.value() > row)
            --it.value();
    }
    m_grid->viewport()->update();
}

int CImagesFromDiskDlg::GetRowCount() const
{
    return m_grid->GetRowCount();
}

QString CImagesFromDiskDlg::GetRowPath(int row) const
{
    return m_grid->GetItemText(row, 1);
}

bool CImagesFromDiskDlg::IsRowChecked(int row) const
{
    return m_grid->GetItemValue(row, 0).toBool();
}

void CImagesFromDiskDlg::SetRowChecked(int row, bool checked)
{
    m_grid->SetItemValue(row, 0, checked);
    m_grid->RedrawRow(row);
}

bool CImagesFromDiskDlg::IsRowFailed(int row) const
{
    // The failed state lives in the text colour that OnQuestion paints. A missing cell counts as
    // not failed, and adding the file again paints it black and so clears the state.
    const CGridCell* cell = m_grid->GetCell(row, 1);
    return cell && cell->fgColour == kFailedRed;
}

int CImagesFromDiskDlg::GetRowNumber(int row) const
{
    return m_grid->GetRowData(row).toInt();
}

QString CImagesFromDiskDlg::GetStatusText() const
{
    return m_status->text();
}

QString CImagesFromDiskDlg::GetPreviousResultText() const
{
    return m_previousResult->text();
}

void CImagesFromDiskDlg::OnGridNotify(const GridNotify& notify)
{
    // The ticks are frozen during a run, whose list of files was fixed by Start; a change now
    // would have no effect on it. A negative row is a click outside the rows.
    if (IsRunning() || notify.row < 0)
        return;
    // A single click counts only on the tick itself; on the path it takes a double click, so a row
    // can be clicked without changing what is imported.
    if ((notify.code == GVN_CLICK && notify.column == 0) || (notify.code == GVN_DBLCLK && notify.column == 1))
        SetRowChecked(notify.row, !IsRowChecked(notify.row));
}

void CImagesFromDiskDlg::OnPause()
{
    const bool paused = Control(IdPause)->isChecked();
    // The flag is set before the event is fired because listeners look at the flag. This dialog is
    // one of them: on resuming, the event comes back to OnEvent, which adds the picture held in
    // m_pending before FireEvent returns.
    ImportGo() = !paused;
    ImageImportGoEvent event(paused);
    m_document.FireEvent(event);
}

void CImagesFromDiskDlg::OnSubjectSetup()
{
    CDetailsFromImagesSetupDlg dialog(m_document, DetailsKindSubjects, this);
    dialog.exec();
}

void CImagesFromDiskDlg::ClearRunTexts()
{
    m_preview->clear();
    m_status->clear();
    m_previousResult->clear();
    m_overallProgress->setValue(0);
}

void CImagesFromDiskDlg::Start()
{
    if (IsRunning())
        return;
    ClearRunTexts();
    m_currentFile->clear();
    // The matcher and the tally gather their state over the pictures of a run, so both begin anew.
    m_matcher.Start();
    m_tally = RunTally();

    const ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
    // What the run needs from the settings and the grid is copied here, because the user can go on
    // changing them while the worker runs on its own thread.
    ImportRun run;
    run.indexed = m_document.HasIndexedImages(ImageTypeIndividual);
    // In an SQL store pictures are linked whatever the setting says; in the other stores the user
    // decides.
    run.linked = m_document.GetStoreType() == CTheDocument::StoreSql || settings.Reference;
    run.keepPath = settings.KeepPath;
    // The draft budget matters only for linked pictures. A negative size is raised to 0 before the
    // conversion, since -1 as a DWORD would be 4294967295.
    run.draftBudget = run.linked ? DWORD(std::max(0, m_document.GetDraftImageSize(ImageTypeIndividual))) : 0;
    run.processing.Rotate = settings.Rotate;
    run.processing.FlipVertical = settings.FlipVertical;
    run.processing.FlipHorizontal = settings.FlipHorizontal;
    if (!settings.LUT.isEmpty())
        run.processing.LUT = settings.Luts.Find(CObjectID(settings.LUT));
    run.processing.Sharpen = settings.Sharpen;
    // The worker pairs masks only when the option was on at the start of its run.
    run.useMasks = GetImagesImportOptions().UseMasks;
    // The entries follow the order of the grid, which is thus the order of the import. If no row
    // is ticked, the run starts with an empty list.
    for (int row = 0; row < GetRowCount(); ++row) {
        if (IsRowChecked(row))
            run.entries.push_back({GetRowPath(row), GetRowNumber(row)});
    }

    // The listeners are told before the thread exists, so the start is announced ahead of any
    // picture.
    ImageImportStartEvent started;
    m_document.FireEvent(started);

    m_worker = std::make_unique<CImagesFromDiskWorker>(std::move(run));
    // The worker's signals are bound to an object made for this run alone. It lives in this
    // thread, so signals emitted on the worker's thread are queued and handled here. ReleaseWorker
    // can throw away what is still queued for it without losing events meant for the dialog.
    m_receiver = new QObject(this);
    const int runNumber = ++m_runNumber;
    CImagesFromDiskWorker* worker = m_worker.get();
    QObject* receiver = m_receiver;
    connect(worker, &CImagesFromDiskWorker::FileStarted, receiver,
            [this](const QString& path, int position, int count) { OnFileStarted(path, position, count); });
    connect(worker, &CImagesFromDiskWorker::FileProgress, receiver, [this](int percent) { m_fileProgress->setValue(percent); });
    connect(worker, &CImagesFromDiskWorker::Question, receiver,
            [this](const QString& path, int problem, const QString& reason) { OnQuestion(path, problem, reason); });
    connect(worker, &CImagesFromDiskWorker::ImageReady, receiver,
            [this](const ImportedImagePtr& record) { OnImageReady(record); });
    connect(worker, &CImagesFromDiskWorker::FileDone, receiver, [this](const QString&, int position, int count) {
        // The position counts from 0 and the division cuts off: the third file of eight, position
        // 2, gives 3 * 100 / 8 = 37. The test keeps a count of 0 from dividing.
        m_overallProgress->setValue(count > 0 ? (position + 1) * 100 / count : 0);
    });
    connect(worker, &CImagesFromDiskWorker::Failed, receiver, [this](const QString& message) { OnFailed(message); });
    connect(worker, &CImagesFromDiskWorker::RunEnded, receiver,
            [this](bool finished, int imported) { EndOfRun(finished, imported); });
    // A worker that ends without its last signal reaching us still ends the run here.
    connect(worker, &QThread::finished, this, [this, runNumber] {
        if (runNumber == m_runNumber && m_worker)
            EndOfRun(false, m_worker->ImportedCount());
    }, Qt::QueuedConnection);
    // The thread starts only when the signals are connected, or the first ones could be lost.
    worker->start();
    UpdateStates();
}

void CImagesFromDiskDlg::OnFileStarted(const QString& path, int position, int count)
{
    const int row = m_rowIndex.value(FilePathKey(path), -1);
    // A file without a row is still shown in the labels below. White on black marks the file being
    // read; the row is later removed when the picture arrives or painted red when it fails.
    if (row >= 0) {
        PaintRow(row, kWhite, kBlack);
        m_grid->EnsureVisible(row, 1);
    }
    m_currentFile->setText(path);
    // The position counts from 0, so the first of 20 files reads "File 1 of 20".
    m_status->setText(QString::fromLatin1(kFileOfCount).arg(position + 1).arg(count));
}

void CImagesFromDiskDlg::OnQuestion(const QString& path, int problem, const QString& reason)
{
    // Ignore is the answer for a problem that shows no box, so such a file is skipped and the run
    // goes on.
    int answer = IDIGNORE;
    // A file that does not load asks nothing; the run's end says why it was left out.
    if (problem == FileNotLoaded)
        m_tally.notRead.push_back({path, reason});
    // The worker gets no answer while the box is open, so the run stands still at this file until
    // the user has chosen.
    if (problem == FileMissing)
        answer = AfxMessageBox(QString::fromLatin1(kUnableToRead).arg(path), MB_ICONWARNING | MB_ABORTRETRYIGNORE);
    else if (problem == InvalidImageNumber)
        answer = AfxMessageBox(QString::fromLatin1(kInvalidNumber).arg(path), MB_ICONWARNING | MB_OKCANCEL);
    // A missing or unnumbered file skipped is named at the end too, with what was wrong.
    if (problem == FileMissing && answer == IDIGNORE)
        m_tally.notRead.push_back({path, Tr("it is no longer there")});
    else if (problem == InvalidImageNumber && answer == IDOK)
        m_tally.notRead.push_back({path, Tr("its name holds no image number, and the job's images are numbered")});
    // On a retry the row keeps its look, as the file is about to be tried again. With any other
    // answer it turns red and loses its tick, so a later run leaves it out unless the user ticks
    // it or adds it again.
    if (answer != IDRETRY) {
        const int row = m_rowIndex.value(FilePathKey(path), -1);
        if (row >= 0) {
            PaintRow(row, kFailedRed, kWhite);
            SetRowChecked(row, false);
        }
    }
    // A message box handles events while it is open, and one of them may have ended the run. The
    // worker is therefore tested again before it is answered.
    if (m_worker)
        m_worker->Reply(answer);
}

void CImagesFromDiskDlg::OnImageReady(const ImportedImagePtr& record)
{
    // A picture can come without a preview; the previous one then stays on show.
    if (record->preview) {
        const QImage shown = BitmapToQImage(record->preview);
        m_preview->setPixmap(QPixmap::fromImage(shown.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // The row goes as soon as the picture has been read, so what stays in the grid is what was not
    // reached or failed. A mask was used up with its picture, and its row goes too.
    RemoveRowOfPath(record->path);
    if (!record->maskPath.isEmpty())
        RemoveRowOfPath(record->maskPath);
    // While importing is paused the picture is kept and the worker gets no reply, which holds it
    // back. OnEvent adds the picture when importing resumes. One place is enough, because the next
    // picture comes only after the reply to this one.
    if (ImportGo())
        AddRecord(record);
    else
        m_pending = record;
}

namespace {

// The first keys of a list, each once, as a line ends with them.
QString FirstKeys(const QStringList& keys)
{
    constexpr int Shown = 10;
    QString text = keys.mid(0, Shown).join(QStringLiteral(", "));
    // With 13 keys, the text holds the first ten and ends with "and 3 more".
    if (keys.size() > Shown)
        text += Tr(" and %1 more").arg(keys.size() - Shown);
    return text;
}

// "30 pictures carried an id in a barcode; 3 of them name no subject: 3001, 3002, 3003."
QString KeysLine(const CImagesFromDiskDlg::KeysRead& keys, const char* one, const char* many)
{
    QString line = keys.pictures == 1 ? Tr(one) : Tr(many).arg(keys.pictures);
    // The placeholders are filled in two steps. In the plural text the count takes %1 and the list
    // of keys then takes %2; the singular text has no count, so the list takes its %1. A changed
    // or translated text has to keep these numbers.
    if (keys.namingNothing > 0)
        line += (keys.namingNothing == 1 ? Tr("; 1 of them names no subject: %1")
                                         : Tr("; %1 of them name no subject: %2").arg(keys.namingNothing))
                    .arg(FirstKeys(keys.nothing));
    // The same two steps as above. The count is of pictures while the list names each key once, so
    // the list can be shorter than the number before it.
    if (keys.namingSeveral > 0)
        line += (keys.namingSeveral == 1 ? Tr("; 1 of them names more than one subject: %1")
                                         : Tr("; %1 of them name more than one subject: %2").arg(keys.namingSeveral))
                    .arg(FirstKeys(keys.several));
    return line + QLatin1Char('.');
}

} // namespace

QString CImagesFromDiskDlg::RunSummaryText(const RunTally& tally)
{
    QStringList lines;
    lines << Tr("%1 came in.").arg(Pictures(tally.imported));
    QStringList ways;
    // A way that matched nothing is left out. Five by file name and two by barcode leave "5 by
    // file name, 2 by barcode" for the brackets, and with no way at all the line reads "Matched:
    // 0."
    const auto way = [&ways](int count, const char* text) {
        if (count > 0)
            ways << Tr(text).arg(count);
    };
    way(tally.byFileName, "%1 by file name");
    way(tally.byBarcode, "%1 by barcode");
    way(tally.byMetadata, "%1 by metadata (EXIF)");
    way(tally.toNewSubject, "%1 to a new subject made for the picture");
    lines << (ways.isEmpty() ? Tr("Matched: 0.")
                             : Tr("Matched: %1 (%2).").arg(tally.Matched()).arg(ways.join(QStringLiteral(", "))));
    // These pictures are among the matched ones, hence "of them"; they are not a further group to
    // be added to the totals.
    if (tally.toSubjectsWithPicture > 0)
        lines << (tally.toSubjectsWithPicture == 1
                      ? Tr("1 of them went to a subject that had a picture already.")
                      : Tr("%1 of them went to subjects that had a picture already.").arg(tally.toSubjectsWithPicture));
    lines << Tr("Not matched: %1.").arg(tally.unmatched);
    const bool keysRead = tally.fromBarcodes.pictures + tally.fromMetadata.pictures + tally.fromFileNames.pictures > 0;
    // The hint on how ids are found appears only if pictures came in, none was matched and no id
    // was read anywhere. If ids were read but named no subject, the lines about the keys further
    // down explain it instead.
    if (tally.imported > 0 && tally.Matched() == 0 && !keysRead)
        lines << (tally.tessoluxNaming
                      ? Tr("No file name had an id in the form of the naming set, \"%1\": a file named "
                           "\"xxx(7001).jpg\" goes to the subject whose id is 7001.")
                      : Tr("No picture carried an id, and file names are read for one only with \"%1\" on."))
                     .arg(Tr(kTessoluxNaming));
    if (tally.turnedByTag > 0)
        lines << (tally.turnedByTag == 1
                      ? Tr("1 picture was turned upright by its orientation tag (EXIF).")
                      : Tr("%1 pictures were turned upright by their orientation tag (EXIF).").arg(tally.turnedByTag));
    if (tally.ownProfile > 0)
        lines << (tally.ownProfile == 1 ? Tr("1 picture brought its own colour profile.")
                                        : Tr("%1 pictures brought their own colour profile.").arg(tally.ownProfile));
    if (tally.notAdded > 0)
        lines << Tr("Lead pictures read for their barcode and not added: %1.").arg(tally.notAdded);
    if (tally.barcodesNotRead > 0)
        lines << Tr("Barcodes that could not be read: %1; those pictures came in without a barcode.")
                     .arg(tally.barcodesNotRead);
    if (tally.fromBarcodes.pictures > 0)
        lines << KeysLine(tally.fromBarcodes, "1 picture carried an id in a barcode",
                          "%1 pictures carried an id in a barcode");
    if (tally.fromMetadata.pictures > 0)
        lines << KeysLine(tally.fromMetadata, "1 picture carried an id in its metadata (EXIF)",
                          "%1 pictures carried an id in their metadata (EXIF)");
    if (tally.fromFileNames.pictures > 0)
        lines << KeysLine(tally.fromFileNames, "1 picture carried an id in its file name",
                          "%1 pictures carried an id in their file name");
    // This is set by EndOfRun, not counted picture by picture, because it concerns the job's
    // fields and not a single file.
    if (tally.noUniqueField)
        lines << Tr("The job's subjects have no unique field, so an id read from a picture or its file name finds no "
                    "subject by it. The unique field is set in File > Fields ..., page \"Subject Fields\", column "
                    "\"Special\".");
    // The text may come with details attached when the list is long. Its main part goes among the
    // lines here, and its details are attached again to the finished summary at the end, where
    // they belong to the whole box.
    const QString notRead = NotReadText(tally);
    if (!notRead.isEmpty())
        lines << PromptMainText(notRead);
    if (!tally.again.isEmpty())
        lines << (tally.again.size() == 1 ? Tr("1 file the job had already came in again: %1")
                                          : Tr("%1 files the job had already came in again: %2").arg(tally.again.size()))
                     .arg(FirstKeys(tally.again));
    return WithPromptDetails(lines.join(QLatin1Char('\n')), PromptDetails(notRead));
}

QString CImagesFromDiskDlg::NotReadText(const RunTally& tally)
{
    // An empty string means that nothing was left out; the summary tests for it, and EndOfRun does
    // not ask at all when the list is empty.
    if (tally.notRead.empty())
        return QString();
    const auto line = [](const NotRead& file) {
        // A reader that gave no reason still gets a full sentence here.
        const QString reason = file.reason.isEmpty() ? Tr("it cannot be read") : file.reason;
        return Tr("%1: %2.").arg(QDir::toNativeSeparators(file.path), reason);
    };
    const int count = int(tally.notRead.size());
    QStringList shown{count == 1 ? Tr("1 file could not be read and was left out:")
                                 : Tr("%1 files could not be read and were left out:").arg(count)};
    QStringList all;
    for (const NotRead& file : tally.notRead) {
        all << line(file);
        // The heading is already in the list, so comparing with <= lets in exactly kNotReadShown
        // files: before the tenth file the size is 10, before the eleventh it is 11.
        if (shown.size() <= kNotReadShown)
            shown << all.back();
    }
    if (count <= kNotReadShown)
        return shown.join(QLatin1Char('\n'));
    // A long list goes behind the box's details, whole.
    shown << Tr("and %1 more (see the details).").arg(count - kNotReadShown);
    return WithPromptDetails(shown.join(QLatin1Char('\n')), all.join(QLatin1Char('\n')));
}

void CImagesFromDiskDlg::CountKey(const ImportedImageRecord& record, ImportMatcher::Outcome outcome)
{
    const QString& key = record.match.key;
    // A picture without a key is no reading and does not count, so the sums of the three groups
    // tell how many pictures carried an id.
    if (key.isEmpty())
        return;
    KeysRead* keys = nullptr;
    switch (record.match.source) {
    case ImportKeySource::Barcode: keys = &m_tally.fromBarcodes; break;
    case ImportKeySource::Metadata: keys = &m_tally.fromMetadata; break;
    case ImportKeySource::FileName: keys = &m_tally.fromFileNames; break;
    default: return;
    }
    // Pictures are counted each time, keys are listed once. Three pictures with the key 3001 that
    // names no subject raise namingNothing to 3 but leave a single 3001 in the list.
    ++keys->pictures;
    if (outcome == ImportMatcher::KeyNamesNothing) {
        ++keys->namingNothing;
        if (!keys->nothing.contains(key))
            keys->nothing << key;
    } else if (outcome == ImportMatcher::KeyNamesSeveral) {
        ++keys->namingSeveral;
        if (!keys->several.contains(key))
            keys->several << key;
    }
}

void CImagesFromDiskDlg::AddRecord(const ImportedImagePtr& record)
{
    // Such a picture was read for its barcode alone. It is counted and not added, but the reply at
    // the end must still be sent, or the run would stop here.
    if (!record->import)
        ++m_tally.notAdded;
    if (record->import) {
        // The outcome is written by OnEvent during the import below. It is reset first, so that a
        // picture for which no event arrives does not inherit the result of the one before.
        m_matchOutcome = ImportMatcher::NotMatched;
        // The full path is stored only for a linked picture whose path is to be kept; otherwise
        // the document gets the bare file name. The mask's path follows the same choice.
        const bool keep = record->linked && record->keepPath;
        const QString path = keep ? record->path : GetPathFileName(record->path);
        // While this is set, OnEvent takes an added image to be the one from this record and
        // matches it. It is cleared again after the import, so images added by other means are
        // left alone.
        m_current = record;
        m_matchFailure = nullptr;
        RunCommand([&] {
            // The same file again adds another image of it: said at the end.
            for (const CObjectID& image : m_document.FindImageByFileName(AsCString(GetPathFileName(record->path)),
                                                                         ImageTypeIndividual)) {
                // The search goes by file name and also finds files of the same name from other
                // folders. If full paths are kept, only an image with the very same path counts as
                // the same file; if not, the name has to do. The search runs before the import, or
                // it would find the new image itself, and the break lists the file once.
                if (!keep || AsQString(m_document.GetImagePath(image)) == record->path) {
                    m_tally.again << GetPathFileName(record->path);
                    break;
                }
            }
            const int flags = record->linked ? kImportLinked : 0;
            if (record->mask) {
                const QString maskPath = keep ? record->maskPath : GetPathFileName(record->maskPath);
                m_document.ImportImageMasked(record->number, record->image, AsCString(path), record->mask,
                                             AsCString(maskPath), flags, &record->processing);
            } else {
                m_document.ImportImage(record->number, record->image, AsCString(path), flags, &record->processing);
            }
            // The event bus keeps a sink's failure to itself; the add reports it.
            if (m_matchFailure)
                std::rethrow_exception(std::exchange(m_matchFailure, nullptr));
        });
        m_current.reset();
        ++m_tally.imported;
        if (record->TurnedByTag())
            ++m_tally.turnedByTag;
        if (record->ownProfile)
            ++m_tally.ownProfile;
        // The matcher's answer is about the last picture it matched, so it is asked only when this
        // one was matched by a key.
        if (m_matchOutcome == ImportMatcher::MatchedByKey && m_matcher.LastWentToSubjectWithPicture())
            ++m_tally.toSubjectsWithPicture;
        CountKey(*record, m_matchOutcome);
        // The branches are exclusive: an imported picture adds to just one of new subject,
        // unmatched, barcode, metadata and file name. The last branch takes any remaining source,
        // so a new kind of key would be counted as a file name until it gets a branch of its own.
        if (m_matchOutcome == ImportMatcher::MatchedToNewSubject)
            ++m_tally.toNewSubject;
        else if (m_matchOutcome != ImportMatcher::MatchedByKey)
            ++m_tally.unmatched;
        else if (record->match.source == ImportKeySource::Barcode)
            ++m_tally.byBarcode;
        else if (record->match.source == ImportKeySource::Metadata)
            ++m_tally.byMetadata;
        else
            ++m_tally.byFileName;
    }
    // The reply releases the worker for the next file and is sent whether or not the picture was
    // added. The run may have ended meanwhile, so the worker is tested first.
    if (m_worker)
        m_worker->Reply(IDOK);
}

void CImagesFromDiskDlg::OnFailed(const QString& message)
{
    AfxMessageBox(message, MB_ICONERROR);
}

void CImagesFromDiskDlg::ReleaseWorker()
{
    if (!m_worker)
        return;
    // The thread must have ended before its object is destroyed further down, as Qt aborts the
    // program when a running QThread is deleted.
    m_worker->Stop();
    m_worker->wait();
    // What the worker sent and nobody took yet goes with the run: the receiver may be the
    // very one delivering the worker's last signal now, so it goes later.
    if (m_receiver) {
        // The order matters: deleteLater itself works through a posted event, and removing the
        // posted events afterwards would remove that one too, leaving the receiver undeleted until
        // the dialog goes.
        QCoreApplication::removePostedEvents(m_receiver);
        m_receiver->deleteLater();
        m_receiver.clear();
    }
    m_worker.reset();
}

void CImagesFromDiskDlg::EndOfRun(bool finished, int imported)
{
    // The end can be reported by the worker's RunEnded, by the thread's finished signal and by
    // Stop. Whichever comes first does the work and releases the worker; the others find none and
    // return.
    if (!m_worker)
        return;
    // What the worker knows has to be read before ReleaseWorker destroys it.
    const int unreadable = m_worker->UnreadableBarcodeCount();
    m_tally.barcodesNotRead = unreadable;
    const bool keysRead =
        m_tally.fromBarcodes.pictures + m_tally.fromMetadata.pictures + m_tally.fromFileNames.pictures > 0;
    m_tally.tessoluxNaming = GetImagesImportOptions().MatchTessolux;
    // The missing unique field is worth a word only if ids were read or the naming option would
    // look for them. IsOpen is tested before the fields are fetched, because closing the file is
    // one of the ways a run ends.
    m_tally.noUniqueField = (keysRead || GetImagesImportOptions().MatchTessolux) && m_document.IsOpen() &&
                            GetIdFieldId(m_document.GetItemDetailFields()).IsEmpty();
    // The worker goes before the event and the message boxes: both can lead back into this dialog,
    // which must then find the run ended.
    ReleaseWorker();
    // A picture held back by a pause is dropped with the run and is not added on resuming.
    m_pending.reset();
    m_fileProgress->setValue(0);
    m_currentFile->clear();
    m_previousResult->setText(QString::fromLatin1(finished ? kFinished : kStopped).arg(imported));
    m_grid->viewport()->update();
    UpdateStates();
    ImageImportStopEvent stopped(finished);
    m_document.FireEvent(stopped);
    if (finished) {
        // The window goes: the run's outcome is said where the user sees it.
        hide();
        // The box warns if anything needs the user's attention: unread barcodes, unmatched
        // pictures, files left out or files the job had before. Otherwise it only informs.
        const bool warn = unreadable > 0 || m_tally.unmatched > 0 || !m_tally.notRead.empty() || !m_tally.again.isEmpty();
        AfxMessageBox(RunSummaryText(m_tally), warn ? MB_ICONWARNING : MB_ICONINFORMATION);
    } else {
        // A stopped run gets no summary, only what the window cannot show: the unread barcodes and
        // the reasons for the files left out.
        if (unreadable > 0)
            AfxMessageBox(QString::fromLatin1(kUnreadableBarcodes).arg(unreadable), MB_ICONINFORMATION);
        // A stopped run stays in its window, whose red rows do not say why.
        if (!m_tally.notRead.empty())
            AfxMessageBox(NotReadText(m_tally), MB_ICONWARNING);
    }
}

void CImagesFromDiskDlg::Stop()
{
    if (!m_worker)
        return;
    // The count is read after the thread has ended, so a file finished at the last moment is
    // included. ReleaseWorker stops and waits once more, which does no harm on a thread that has
    // already ended.
    const int imported = [this] {
        m_worker->Stop();
        m_worker->wait();
        return m_worker->ImportedCount();
    }();
    // The texts are cleared before EndOfRun, which writes the result of the stopped run; the other
    // way round that line would be wiped at once.
    ClearRunTexts();
    EndOfRun(false, imported);
}

long CImagesFromDiskDlg::OnEvent(EventSource*, Event& event)
{
    if (const auto* added = EventCast<ImageAddedEvent>(event)) {
        // Without a current record the image was not added by this dialog and is not matched here.
        if (m_current) {
            try {
                const ImagesImportOptions& options = GetImagesImportOptions();
                // This runs inside the document's import call in AddRecord, on the same thread, so
                // the outcome is there when that call returns.
                m_matchOutcome = m_matcher.MatchAddedImage(added->image, m_current->match,
                                                           {options.CreateSubject, options.BarcodeMode});
            } catch (...) {
                // The exception is kept and not let out into the event bus; AddRecord throws it
                // again once the import call is back.
                m_matchFailure = std::current_exception();
            }
        }
    } else if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event)) {
        UpdateStates();
    } else if (IsEvent<FileCloseEvent>(event)) {
        // The run ends with the file it imports into. Stop returns only after the thread has
        // ended, so no picture can arrive for the closed job.
        Stop();
        UpdateStates();
    } else if (IsEvent<ImageImportGoEvent>(event)) {
        // The flag may have been changed elsewhere, so the pause box is brought in line with it
        // first.
        LoadBoundValues();
        if (ImportGo() && m_pending)
            AddRecord(std::exchange(m_pending, nullptr));
    }
    return 0;
}

void CImagesFromDiskDlg::closeEvent(QCloseEvent* event)
{
    // Closing the window hides it; the import goes on.
    event->ignore();
    hide();
}
