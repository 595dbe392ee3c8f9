/*
 * Runs the designer mode: a frame with tool bars and a tools strip above the image view, all
 * working on one design. A design enters through SetDesign(), which wraps it in a proxy that the
 * frame, the strip and the view share. Commands are described by rows holding text, action,
 * enabling and check mark; a lookup tries the frame's own rows, then those of the effects, then
 * those of the view. New, Open and Close & compact first go through SavePrompt(), which may call
 * the whole step off. The rows ask for the current design each time they are evaluated, so they
 * stay right when it is replaced.
 */
#include "modes/designer/designerframe.h"

#include "designer/designfile.h"
#include "document/store/busyindicator.h"
#include "foundation/myexception.h"
#include "foundation/pathsettings.h"
#include "modes/designer/designeffectscmd.h"
#include "modes/designer/designerdialogs.h"
#include "modes/designer/designimageview.h"
#include "modes/designer/designtoolsbar.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <list>
#include <string>

namespace {

// Each of the three extra versions has four commands: make, discard, open and the toggle
// that makes it when it is missing and discards it when it is there; the Versions menu
// holds them in a popup of the version's own.
struct VersionCommands {
    int version;
    int make, discard, open, toggle;
    // The name goes into the texts of the four commands, while popup is the caption of the submenu
    // and has its own access key.
    const char* name;
    const char* popup;
};
// Menus() picks these entries by index 0 to 2, whereas VersionRows() loops over the table. A
// further entry would get its command rows by itself, but its popup has to be added in Menus().
constexpr VersionCommands kVersionCommands[] = {
    {DESIGN_PREVIEW, DesignCommand::MakePreview, DesignCommand::DiscardPreview, DesignCommand::OpenPreview,
     DesignCommand::TogglePreview, "Preview", "Pre&view Version"},
    {DESIGN_CUSTOMER, DesignCommand::MakeCustomer, DesignCommand::DiscardCustomer, DesignCommand::OpenCustomer,
     DesignCommand::ToggleCustomer, "Customer", "C&ustomer Version"},
    {DESIGN_CUSTOMIZE, DesignCommand::MakeCustomize, DesignCommand::DiscardCustomize, DesignCommand::OpenCustomize,
     DesignCommand::ToggleCustomize, "Customize", "Customi&ze Version"},
};

// The popup of an extra version in the Versions menu; its rows carry the texts.
CommandItem VersionPopup(const VersionCommands& commands)
{
    return {0,
            commands.popup,
            {CommandRow(commands.open), CommandSeparator(), CommandRow(commands.make), CommandRow(commands.discard),
             CommandRow(commands.toggle)}};
}

// The text of a version command: the verb and the version's name ("&Open Preview Version").
const char* VersionText(const char* verb, const VersionCommands& commands)
{
    // The texts last as long as the rows that hold them, which may be made more than once.
    static std::list<std::string> texts;
    // A list never moves its elements, so the pointers handed out stay good while texts are added;
    // a vector could move them. "&Has" with Preview gives "&Has Preview Version". Looking for a
    // known text first keeps the list at twelve entries (four verbs, three versions) however often
    // the rows are made.
    const std::string text = std::string(verb) + ' ' + commands.name + " Version";
    const auto known = std::find(texts.begin(), texts.end(), text);
    return (known != texts.end() ? *known : texts.emplace_back(text)).c_str();
}

// The design itself decides for the three extra versions. Other values, such as the printable
// version, are not restricted.
bool AllowsVersion(CDesign& design, int version)
{
    switch (version) {
    case DESIGN_PREVIEW: return design.AllowsPreviewVersion();
    case DESIGN_CUSTOMER: return design.AllowsCustomerVersion();
    case DESIGN_CUSTOMIZE: return design.AllowsCustomizeVersion();
    default: return true;
    }
}

const QString kNotSaved = QStringLiteral("Template design has not been saved. Save?"); // 1072
const QString kCannotOpen = QStringLiteral("Cannot open template file!");
const QString kCompacting = QStringLiteral("Compacting file ... please wait."); // 899
// The dialogs name what they open and save: a design, not the job.
const QString kOpenTitle = QStringLiteral("Open template design");
const QString kSaveTitle = QStringLiteral("Save template design");

// Top menus and popups have their captions here, while the commands are plain ids that get their
// texts from the rows. The table is built at the first call, and Commands() hands out a copy.
const CommandTable& Menus()
{
    static const CommandTable menus = {
        {"&Design",
         {
             DesignCommand::New, DesignCommand::Open, DesignCommand::Save, DesignCommand::SaveAs,
             DesignCommand::CloseCompact,
             CommandSeparator(),
             DesignCommand::Properties, DesignCommand::Options
         }},
        {"&Edit",
         {
             ID_EDIT_UNDO, ID_EDIT_REDO,
             CommandSeparator(),
             ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR,
             CommandSeparator(),
             {0, "Object &effects",
              {
                  ID_EFFECTS_SET, ID_EFFECTS_COPY, ID_EFFECTS_PASTE
              }},
             {0, "&Insert object",
              {
                  ID_INSERT_HOLE, ID_INSERT_GRID, ID_INSERT_GRAPHIC, ID_INSERT_TEXT, ID_INSERT_CURVED_TEXT,
                  ID_INSERT_BARCODE, ID_INSERT_BARCODE_2D, ID_INSERT_LABELED_IMAGE, ID_INSERT_FILL
              }},
         }},
        {"&Layout",
         {
             ID_SHOW_RULERS, ID_SHOW_CUT_MARKS, ID_SHOW_GRID, ID_SNAP_TO_GRID, ID_EDIT_CUT_MARKS,
             CommandSeparator(),
             ID_OBJECT_UP, ID_OBJECT_DOWN, ID_OBJECT_TOP, ID_OBJECT_BOTTOM,
             CommandSeparator(),
             {0, "&Align",
              {
                  ID_ALIGN_LEFT, ID_ALIGN_RIGHT, ID_ALIGN_TOP, ID_ALIGN_BOTTOM, ID_ALIGN_CENTER_X, ID_ALIGN_CENTER_Y
              }},
             ID_SAME_WIDTH, ID_SAME_HEIGHT, ID_SAME_SIZE, ID_SAME_ANGLE
         }},
        {"&Versions",
         {
             DesignCommand::PrintableVersion, CommandSeparator(),
             VersionPopup(kVersionCommands[0]),
             VersionPopup(kVersionCommands[1]),
             VersionPopup(kVersionCommands[2]),
             CommandSeparator(),
             DesignCommand::SplitOrientations, DesignCommand::JoinOrientations, DesignCommand::HorizontalVersion,
             DesignCommand::VerticalVersion
         }},
    };
    return menus;
}

// Gives null both when there is no design and when the design is not a template, so callers need a
// single check. The pointer owns nothing and must not be used after SetDesign() has replaced the
// design.
CDesignTemplate* AsTemplate(CDesign* design)
{
    return dynamic_cast<CDesignTemplate*>(design);
}

// The tool bars: their captions and buttons, named by command; the rows of the frame, its
// effects and its view give them their texts and pictures. The Main bar holds the file
// buttons alone.
struct Bar {
    const char* caption;
    std::vector<CommandItem> buttons;
};

// The order of this list is the order of the bars from left to right, since the constructor adds
// them one by one to a single row.
const std::vector<Bar>& Bars()
{
    static const std::vector<Bar> bars = {
        {"Main", {}},
        {"Components",
         {ID_INSERT_HOLE, ID_INSERT_GRID,
          CommandSeparator(),
          ID_INSERT_GRAPHIC, ID_INSERT_FILL, ID_INSERT_TEXT, ID_INSERT_CURVED_TEXT, ID_INSERT_BARCODE,
          ID_INSERT_BARCODE_2D,
          CommandSeparator(),
          ID_INSERT_LABELED_IMAGE}},
        {"Tools",
         {ID_SHOW_RULERS, ID_SHOW_CUT_MARKS, ID_SHOW_GRID, ID_SNAP_TO_GRID,
          CommandSeparator(),
          ID_OBJECT_UP, ID_OBJECT_DOWN, ID_OBJECT_TOP, ID_OBJECT_BOTTOM,
          CommandSeparator(),
          ID_ALIGN_LEFT, ID_ALIGN_CENTER_X, ID_ALIGN_RIGHT,
          CommandSeparator(),
          ID_ALIGN_TOP, ID_ALIGN_CENTER_Y, ID_ALIGN_BOTTOM,
          CommandSeparator(),
          ID_SAME_WIDTH, ID_SAME_HEIGHT, ID_SAME_SIZE, ID_SAME_ANGLE}},
        {"Layout",
         {ID_SET_MASK, CommandSeparator(), ID_IMAGE_FILL, ID_IMAGE_FIT, ID_IMAGE_STRETCH}},
    };
    return bars;
}

// The remembered folder of design files (kept in the path settings) and the filter last
// used to open any kind.
QString& LastDesignFolder()
{
    return LastFolder(LastUsedFolder::DesignFiles);
}
// Unlike the folder, the filter is a plain static and is forgotten when the program ends.
QString& LastDesignFilter()
{
    static QString filter;
    return filter;
}

// Asks for a design file: any kind (-1) offers all templates, sheet layouts and items.
bool ChooseDesignFile(QWidget* parent, const QString& title, int type, bool save, CDesignSource& out)
{
    const QString all = QStringLiteral("All templates (*.pst *.pit)");            // 768
    const QString sheets = QStringLiteral("Item sheet layout templates (*.pst)"); // 777
    const QString items = QStringLiteral("Item templates (*.pit)");               // 770
    QStringList filters;
    QString suffix;
    // A type without a branch here is offered "All Files" alone and gets no suffix.
    if (type == -1) {
        filters << all << sheets << items;
    } else if (type == DESIGN_PACK_PLATE || type == DESIGN_PACK_PLATE_SIZED) {
        filters << items;
        suffix = QStringLiteral("pit");
    } else if (type == DESIGN_SHEET_LAYOUT) {
        filters << sheets;
        suffix = QStringLiteral("pst");
    }
    filters << QStringLiteral("All Files (*)"); // 576
    QFileDialog dialog(parent, title, LastDesignFolder());
    dialog.setNameFilters(filters);
    // Qt adds the suffix to a name typed without one, so "card" saved as an item becomes
    // "card.pit". For the type -1 the suffix is empty and nothing is added.
    dialog.setDefaultSuffix(suffix);
    // The remembered filter is used and updated for the type -1 alone, because the lists for a
    // single type need not contain it.
    if (type == -1 && !LastDesignFilter().isEmpty())
        dialog.selectNameFilter(LastDesignFilter());
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // On Cancel, out and the remembered folder and filter stay as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    if (type == -1)
        LastDesignFilter() = dialog.selectedNameFilter();
    const QString path = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
    LastDesignFolder() = QFileInfo(path).absolutePath();
    out = CDesignSource::FromFile(path);
    return true;
}

// The design of a file the user chose, opened for writing; null when none was chosen.
std::unique_ptr<CDesignTemplate> OpenDesignWithDialog(QWidget* parent)
{
    CDesignSource source;
    if (!ChooseDesignFile(parent, kOpenTitle, -1, false, source))
        return nullptr;
    // repaint() draws at once, where update() would wait for the event loop, so the area the file
    // dialog covered is restored before the file is read.
    if (parent)
        parent->repaint();
    return OpenDesign(source, true, true);
}

} // namespace

// An empty text leaves the bare application name, without the dash. The result is false only when
// there is no window to name.
bool SetFrameTitleSuffix(QWidget* window, const QString& text)
{
    if (!window)
        return false;
    const QString base = QCoreApplication::applicationName();
    window->setWindowTitle(text.isEmpty() ? base : base + QStringLiteral(" - ") + text);
    return true;
}


// The rows in OwnCommands() show the same three keys in their texts, but those are for display:
// CommandRules() turns off taking keys from them. A key changed here must be changed there as
// well.
const ModeDescription& DesignerMode()
{
    // The File menu's keys make, open and save designs here.
    static const ModeDescription mode = DescribeMode<CDesignerFrame>(7, DesignCommand::ShowMode, "&Template designer\tF10", 6).RemapKeys(
        {{"Ctrl+N", CDesignerFrame::CmdNew}, {"Ctrl+O", CDesignerFrame::CmdOpen}, {"Ctrl+S", CDesignerFrame::CmdSave}});
    return mode;
}

CDesignerFrame::CDesignerFrame(const ModeContext& context, QWidget* parent)
    : CModeFrame(parent, context.router)
{
    // The view and the effects carry the rows the buttons are marked from; the view joins the
    // frame below the bars, where the frame's order of focus has it.
    auto view = std::make_unique<CDesignImageView>(nullptr);
    m_view = view.get();
    // The effects work on the view, so the view has to exist before them.
    m_effects = std::make_unique<CDesignEffectsCommands>(*m_view);
    // Both sets of rows must be named before MakeToolBar() runs below, because the bars list bare
    // command ids and take texts and pictures from these rows.
    NameCommandsFrom(m_effects->Rows());
    NameCommandsFrom(m_view->Rows());
    auto* rebar = new QWidget(this);
    auto* bands = new QHBoxLayout;
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(2);
    for (const Bar& bar : Bars())
        bands->addWidget(MakeToolBar(bar.buttons, QString::fromLatin1(bar.caption)));
    bands->addStretch(1);
    m_toolsDialogBar = new CDesignToolsDlg(rebar);
    auto* rows = new QVBoxLayout(rebar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addLayout(bands);
    rows->addWidget(m_toolsDialogBar);

    // The pointer is the same as before; what changes is the owner. Up to here the unique_ptr
    // would free the view if a step threw, and from addWidget() below the frame is its parent and
    // deletes it.
    m_view = view.release();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rebar);
    layout->addWidget(m_view, 1);
    UpdateToolBar();
}

// SavePrompt() is not called here, so the question about unsaved changes has to be settled before
// the frame is destroyed.
CDesignerFrame::~CDesignerFrame()
{
    // The file is closed as the frame goes, so that it is not left marked open.
    if (CDesignTemplate* design = AsTemplate(GetDesign()))
        RunCommand([&] { design->Close(); });
    // The design is closed while it is still attached; after that the view, the strip and the
    // frame each let go of the proxy they share.
    m_view->SetDesign(nullptr);
    m_toolsDialogBar->SetDesignProxy(nullptr);
    SetDesignProxy(nullptr);
}

// Takes ownership of the design. Null is allowed and leaves a proxy without a design, which is how
// OnCloseCompact() empties the frame. A new proxy is made each time, so the old design is not
// swapped out under somebody who still holds its proxy.
void CDesignerFrame::SetDesign(std::unique_ptr<CDesign> design)
{
    auto proxy = std::make_shared<CDesignProxy>(std::move(design));
    // A design whose printable version is split by orientation starts with 1, the horizontal one;
    // otherwise the proxy keeps its own starting value.
    if (CDesign* shown = proxy->design.get(); shown && shown->HasOrientationVersions(DESIGN_PRINTABLE))
        proxy->orientation = 1;
    // The frame, the strip and the view must get the same proxy, or they would show and edit
    // different designs. The frame comes first because the command rows ask it for the current
    // design.
    SetDesignProxy(proxy);
    m_toolsDialogBar->SetDesignProxy(proxy);
    m_view->SetDesign(proxy);
    UpdateToolBar();
}

CommandTable CDesignerFrame::Commands() const
{
    return Menus();
}

std::vector<CommandItem> CDesignerFrame::FileButtons() const
{
    return {CmdNew, CmdOpen, CmdSave};
}

MenuRules CDesignerFrame::CommandRules()
{
    // The keys the texts show are the main window's key table's business.
    MenuRules rules;
    rules.keysFromText = false;
    // An empty optional says that the command has no check mark at all, which differs from false,
    // a mark that is off. The handler holds this frame, so the rules must not be used after it is
    // gone.
    rules.checked = [this](int id) {
        const CommandHandler* row = Row(id);
        return row && row->checked ? std::optional<bool>(row->checked()) : std::nullopt;
    };
    rules.marksWhenBuilt = true;
    return rules;
}

// The first match wins, so a row of the frame hides one with the same id in the effects or the
// view. Null means that none of the three knows the id.
const CommandHandler* CDesignerFrame::Row(int id)
{
    const CommandHandler* row = OwnRows().Find(id);
    if (!row)
        row = m_effects->Rows().Find(id);
    return row ? row : m_view->Rows().Find(id);
}

// Here an unknown id, a row without a check mark and a mark that is off all give false;
// CommandRules() keeps the last apart from the others.
bool CDesignerFrame::IsChecked(int id)
{
    const CommandHandler* row = Row(id);
    return row && row->checked && row->checked();
}

std::vector<CommandHandler> CDesignerFrame::VersionRows()
{
    // The rows outlive this call, so the helpers are captured by value, and the design is fetched
    // anew at each use instead of being kept as a pointer that SetDesign() could leave dangling.
    const auto design = [this] { return AsTemplate(GetDesign()); };
    const auto split = [this, design] { return design() && IsCurrentVersionSplit(); };
    const auto orientations = [this, design] { return design() && CanUseOrientationVersions(); };
    const auto run = [](std::function<void()> work) { return [work] { RunCommand(work); }; };
    // Makes the check for one orientation, 1 for horizontal and 2 for vertical, matching the
    // values given to ShowOrientation().
    const auto orientation = [this, orientations](int shown) {
        return [this, orientations, shown] { return orientations() && GetOrientation() == shown; };
    };
    // The parts of a row are id, text, action, enabling and check mark. Where orientations can be
    // used, exactly one of split and join is enabled, and the horizontal and vertical commands are
    // enabled only while the version is split.
    std::vector<CommandHandler> rows = {
        {DesignCommand::PrintableVersion, "&Printable Version", run([this] { OpenVersion(DESIGN_PRINTABLE); }),
         [design] { return design() != nullptr; },
         [this, design] { return design() && GetVersion() == DESIGN_PRINTABLE; }},
        {DesignCommand::SplitOrientations, "&Different Orientation Versions", run([this] { SplitOrientations(); }),
         [orientations, split] { return orientations() && !split(); }},
        {DesignCommand::JoinOrientations, "&Same Orientation Version", run([this] { JoinOrientations(); }),
         [orientations, split] { return orientations() && split(); }},
        {DesignCommand::HorizontalVersion, "&Horizontal Version", run([this] { ShowOrientation(1); }),
         [orientations, split] { return orientations() && split(); }, orientation(1)},
        {DesignCommand::VerticalVersion, "V&ertical Version", run([this] { ShowOrientation(2); }),
         [orientations, split] { return orientations() && split(); }, orientation(2)},
    };
    // An extra version is made and discarded where the design allows it; the toggle makes a
    // missing one and discards one that is there.
    for (const VersionCommands& commands : kVersionCommands) {
        const int version = commands.version;
        const auto allowed = [design, version] { return design() && AllowsVersion(*design(), version); };
        const auto exists = [design, version] { return design() && design()->HasVersion(version); };
        // With an allowed but missing preview, Make and the toggle are enabled, and Open and
        // Discard are grey. Once it is made, Open and Discard come on, Make goes grey and the
        // toggle is ticked. Open asks only whether the version exists, so one that the design does
        // not allow can still be shown but not discarded.
        rows.push_back({commands.open, VersionText("&Open", commands), run([this, version] { OpenVersion(version); }),
                        exists, [this, design, version] { return design() && GetVersion() == version; }});
        rows.push_back({commands.make, VersionText("&Make", commands), run([this, version] { MakeVersion(version); }),
                        [allowed, exists] { return allowed() && !exists(); }});
        rows.push_back({commands.discard, VersionText("&Discard", commands),
                        run([this, version] { DiscardVersion(version); }),
                        [allowed, exists] { return allowed() && exists(); }});
        // Whether the version exists is asked at the click, not when the row is made, so the same
        // row makes it one time and discards it the next.
        rows.push_back({commands.toggle, VersionText("&Has", commands), run([this, version, exists] {
                            if (exists())
                                DiscardVersion(version);
                            else
                                MakeVersion(version);
                        }),
                        allowed, exists});
    }
    return rows;
}

std::vector<CommandHandler> CDesignerFrame::OwnCommands()
{
    const auto design = [this] { return AsTemplate(GetDesign()); };
    const auto open = [design] { return design() && design()->IsOpen(); };
    // OnOpen() and OnSave() call RunCommand() themselves and are named directly; the other actions
    // here are wrapped in it on the spot.
    std::vector<CommandHandler> rows = {
        CommandHandler{DesignCommand::New, "&New\tCtrl+N", [this] { RunCommand([&] { OnNew(); }); }}
            .Button("New template design")
            .Picture(":/designer/design_new"),
        CommandHandler{DesignCommand::Open, "&Open\tCtrl+O", [this] { OnOpen(); }}
            .Button("Open template design")
            .Picture(":/designer/design_open"),
        CommandHandler{DesignCommand::Save, "&Save\tCtrl+S", [this] { OnSave(false); }, open}
            .Button("Save template design")
            .Picture(":/designer/design_save"),
        {DesignCommand::SaveAs, "Save &As ...", [this] { OnSave(true); }, open},
        {DesignCommand::CloseCompact, "Close && &compact", [this] { RunCommand([&] { OnCloseCompact(); }); },
         [open, design] { return open() && !design()->IsNewFile(); }},
        {DesignCommand::Properties, "&Properties ...",
         [this, design] {
             RunCommand([&] {
                 if (CDesignTemplate* shown = design()) {
                     CDesignPropertiesDlg dialog(*shown, this);
                     // The dialog writes its fields without comparing them, so OK marks the design
                     // as modified even if no text was changed. SavePrompt() relies on this flag.
                     if (dialog.exec() == QDialog::Accepted)
                         shown->SetModifiedFlag(true);
                 }
             });
         },
         [design] { return design() != nullptr; }},
        {DesignCommand::Options, "Designer Opt&ions ...",
         [this] {
             RunCommand([&] {
                 if (ShowDesignerOptions(this)) {
                     // OK has just changed the grid settings, so the layout is worked out again
                     // first and the selection is refreshed on top of the new layout.
                     m_view->Control().RecalcLayout(true);
                     m_view->Control().RefreshSelection();
                 }
             });
         },
         {}},
    };
    for (CommandHandler& row : VersionRows())
        rows.push_back(std::move(row));
    return rows;
}

std::vector<CModeFrame::CommandPane> CDesignerFrame::CommandPanes()
{
    return {PaneOf(*m_effects), PaneOf(*m_view)};
}

// Both questions come before anything is replaced, so cancelling either leaves the current design
// in place. The title is cleared at the end because a new design has no file yet.
void CDesignerFrame::OnNew()
{
    if (!SavePrompt())
        return;
    CDesignNewDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetDesign(NewDesign(dialog.kind));
    SetFrameTitleSuffix(window(), QString());
}

void CDesignerFrame::OnOpen()
{
    RunCommand([&] {
        if (!SavePrompt())
            return;
        std::unique_ptr<CDesignTemplate> design;
        try {
            design = OpenDesignWithDialog(this);
        } catch (const CMyException& e) {
            // Only an invalid file gets the message below; other errors travel on to RunCommand().
            // In both cases SetDesign() is not reached and the design shown before stays.
            if (e.code != E_FILE_INVALID)
                throw;
            AfxMessageBox(kCannotOpen, MB_ICONERROR);
            return;
        }
        if (!design)
            return;
        SetDesign(std::move(design));
        ShowTitle();
    });
}

// A plain save of a design that has no source yet goes on to the file dialog, just like Save As.
// The result is false without a template, after Cancel and when the work does not finish;
// SavePrompt() uses it to decide whether its caller may go on.
bool CDesignerFrame::OnSave(bool as)
{
    CDesignTemplate* design = AsTemplate(GetDesign());
    if (!design)
        return false;
    bool saved = false;
    RunCommand([&] {
        if (!as && design->GetSource().kind != CDesignSource::None) {
            saved = design->Save();
            return;
        }
        CDesignSource target;
        if (ChooseDesignFile(this, kSaveTitle, design->GetType(), true, target))
            saved = design->SaveTo(target);
    });
    // The title follows the file also after a failure.
    ShowTitle();
    UpdateToolBar();
    return saved;
}

void CDesignerFrame::OnCloseCompact()
{
    if (!SavePrompt())
        return;
    CDesignTemplate* design = AsTemplate(GetDesign());
    if (!design)
        return;
    // The path is copied first because SetDesign(nullptr) below may free the design it is read
    // from. The design is closed before compacting, so that the file is not worked on while the
    // designer has it open.
    const QString path = design->GetSourcePath();
    design->Close();
    SetDesign(nullptr);
    SetFrameTitleSuffix(window(), QString());
    // Override cursors form a stack, so this call needs exactly one restore on both ways out, the
    // normal one and the one through the catch. The busy indicator lives inside the try block and
    // is gone before either restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const std::unique_ptr<CProgress> busy = BeginBusy(kCompacting);
        CompactDesignFile(path);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void CDesignerFrame::ShowTitle()
{
    CDesignTemplate* design = AsTemplate(GetDesign());
    SetFrameTitleSuffix(window(), design ? design->GetSourcePath() : QString());
}

// True means that the caller may drop the current design. "No" gives true and loses the changes,
// "Yes" gives the result of the save, so a cancelled file dialog also stops the caller, and Cancel
// gives false. An unmodified design raises no question.
bool CDesignerFrame::SavePrompt()
{
    CDesignTemplate* design = AsTemplate(GetDesign());
    if (!design || !design->IsModified())
        return true;
    switch (AfxMessageBox(kNotSaved, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDNO:
        return true;
    case IDYES:
        return OnSave(false);
    default:
        return false;
    }
}

// The title sits on the top-level window, not on this frame, so it is set again when the mode
// comes up. The focus goes to the view so that keys reach the canvas.
void CDesignerFrame::OnModeActivate()
{
    ShowTitle();
    UpdateToolBar();
    m_view->setFocus();
}

// A new selection, a newly set design and a save can each change which commands are enabled or
// ticked, so the bars are brought up to date. Other events are ignored, and the result is 0 either
// way.
long CDesignerFrame::OnEvent(EventSource*, Event& event)
{
    if (IsEvent<ImageCtlSelectionChange>(event) || IsEvent<ImageCtlSet>(event) || IsEvent<DesignFileSaveEvent>(event))
        UpdateToolBar();
    return 0;
}
