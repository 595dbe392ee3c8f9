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
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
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
    const char* name;
    const char* popup;
};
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
    const std::string text = std::string(verb) + ' ' + commands.name + " Version";
    const auto known = std::find(texts.begin(), texts.end(), text);
    return (known != texts.end() ? *known : texts.emplace_back(text)).c_str();
}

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
const QString kOpenTitle = QStringLiteral("Open job");                            // 562
const QString kSaveTitle = QStringLiteral("Save job");                            // 563

const CommandTable& Menus()
{
    static const CommandTable menus = {
        {"&Design",
         {
             CommandRow(DesignCommand::New),
             CommandRow(DesignCommand::Open),
             CommandRow(DesignCommand::Save),
             CommandRow(DesignCommand::SaveAs),
             CommandRow(DesignCommand::CloseCompact),
             CommandSeparator(),
             CommandRow(DesignCommand::Properties),
             CommandRow(DesignCommand::Options),
         }},
        {"&Edit",
         {
             CommandRow(ID_EDIT_UNDO),
             CommandRow(ID_EDIT_REDO),
             CommandSeparator(),
             CommandRow(ID_EDIT_CUT),
             CommandRow(ID_EDIT_COPY),
             CommandRow(ID_EDIT_PASTE),
             CommandRow(ID_EDIT_CLEAR),
             CommandSeparator(),
             {0, "Object &effects",
              {
                  CommandRow(ID_EFFECTS_SET),
                  CommandRow(ID_EFFECTS_COPY),
                  CommandRow(ID_EFFECTS_PASTE),
              }},
             {0, "&Insert object",
              {
                  CommandRow(ID_INSERT_HOLE),
                  CommandRow(ID_INSERT_GRID),
                  CommandRow(ID_INSERT_GRAPHIC),
                  CommandRow(ID_INSERT_TEXT),
                  CommandRow(ID_INSERT_CURVED_TEXT),
                  CommandRow(ID_INSERT_BARCODE),
                  CommandRow(ID_INSERT_BARCODE_2D),
                  CommandRow(ID_INSERT_LABELED_IMAGE),
                  CommandRow(ID_INSERT_FILL),
              }},
         }},
        {"&Layout",
         {
             CommandRow(ID_SHOW_RULERS),
             CommandRow(ID_SHOW_CUT_MARKS),
             CommandRow(ID_SHOW_GRID),
             CommandRow(ID_SNAP_TO_GRID),
             CommandRow(ID_EDIT_CUT_MARKS),
             CommandSeparator(),
             CommandRow(ID_OBJECT_UP),
             CommandRow(ID_OBJECT_DOWN),
             CommandRow(ID_OBJECT_TOP),
             CommandRow(ID_OBJECT_BOTTOM),
             CommandSeparator(),
             {0, "&Align",
              {
                  CommandRow(ID_ALIGN_LEFT),
                  CommandRow(ID_ALIGN_RIGHT),
                  CommandRow(ID_ALIGN_TOP),
                  CommandRow(ID_ALIGN_BOTTOM),
                  CommandRow(ID_ALIGN_CENTER_X),
                  CommandRow(ID_ALIGN_CENTER_Y),
              }},
             CommandRow(ID_SAME_WIDTH),
             CommandRow(ID_SAME_HEIGHT),
             CommandRow(ID_SAME_SIZE),
             CommandRow(ID_SAME_ANGLE),
         }},
        {"&Versions",
         {
             CommandRow(DesignCommand::PrintableVersion),
             CommandSeparator(),
             VersionPopup(kVersionCommands[0]),
             VersionPopup(kVersionCommands[1]),
             VersionPopup(kVersionCommands[2]),
             CommandSeparator(),
             CommandRow(DesignCommand::SplitOrientations),
             CommandRow(DesignCommand::JoinOrientations),
             CommandRow(DesignCommand::HorizontalVersion),
             CommandRow(DesignCommand::VerticalVersion),
         }},
    };
    return menus;
}

CDesignTemplate* AsTemplate(CDesign* design)
{
    return dynamic_cast<CDesignTemplate*>(design);
}

// The tool bars: caption, and per button its command, tool tip and picture (0: a separator).
// A button without a tip takes it from its command's row.
struct BarButton {
    int id;
    const char* tip;
};
struct Bar {
    const char* caption;
    std::vector<BarButton> buttons;
};

const std::vector<Bar>& Bars()
{
    static const std::vector<Bar> bars = {
        // The design's own commands: their rows carry their tips.
        {"Main", {{DesignCommand::New, nullptr}, {DesignCommand::Open, nullptr}, {DesignCommand::Save, nullptr}}},
        {"Components",
         {{ID_INSERT_HOLE, "Hole (for image)"},
          {ID_INSERT_GRID, "Grid (to place items)"},
          {0, nullptr},
          {ID_INSERT_GRAPHIC, "Graphic"},
          {ID_INSERT_FILL, "Fill"},
          {ID_INSERT_TEXT, "Text"},
          {ID_INSERT_CURVED_TEXT, "Curved text"},
          {ID_INSERT_BARCODE, "Barcode"},
          {ID_INSERT_BARCODE_2D, "2D Barcode"},
          {0, nullptr},
          {ID_INSERT_LABELED_IMAGE, "Labeled image"}}},
        {"Tools",
         {{ID_SHOW_RULERS, "Show rulers"},
          {ID_SHOW_CUT_MARKS, "Show cut marks"},
          {ID_SHOW_GRID, "Show grid"},
          {ID_SNAP_TO_GRID, "Snap to grid"},
          {0, nullptr},
          {ID_OBJECT_UP, "Up"},
          {ID_OBJECT_DOWN, "Down"},
          {ID_OBJECT_TOP, "To top"},
          {ID_OBJECT_BOTTOM, "To bottom"},
          {0, nullptr},
          {ID_ALIGN_LEFT, "Align left"},
          {ID_ALIGN_CENTER_X, "Center vertically"},
          {ID_ALIGN_RIGHT, "Align right"},
          {0, nullptr},
          {ID_ALIGN_TOP, "Align top"},
          {ID_ALIGN_CENTER_Y, "Center horizontally"},
          {ID_ALIGN_BOTTOM, "Align bottom"},
          {0, nullptr},
          {ID_SAME_WIDTH, "Same width"},
          {ID_SAME_HEIGHT, "Same height"},
          {ID_SAME_SIZE, "Same size"},
          {ID_SAME_ANGLE, "Same angle"}}},
        {"Layout",
         {{ID_SET_MASK, "Set mask"},
          {0, nullptr},
          {ID_IMAGE_FILL, "Set image fill to fill the area"},
          {ID_IMAGE_FIT, "Set image fill to fit in area"},
          {ID_IMAGE_STRETCH, "Set image fill to stretch in area"}}},
    };
    return bars;
}

// The button pictures, drawn on a 16 by 16 grid.
void DrawButton(QPainter& p, int id)
{
    const QColor ink(50, 50, 50);
    const QColor blue(48, 100, 200);
    const QColor paper(250, 250, 250);
    p.setPen(QPen(ink, 1));
    const auto box = [&](QRectF r, const QBrush& fill) {
        p.setBrush(fill);
        p.drawRect(r);
    };
    const auto line = [&](double x1, double y1, double x2, double y2, QColor c, double width = 1.5) {
        p.setPen(QPen(c, width));
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
        p.setPen(QPen(ink, 1));
    };
    const auto text = [&](QRectF r, const QString& t, int size, bool bold = true) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(size);
        font.setBold(bold);
        p.setFont(font);
        p.drawText(r, Qt::AlignCenter, t);
    };
    switch (id) {
    case DesignCommand::New:
        box({3.5, 1.5, 9, 13}, paper);
        line(8, 5, 8, 11, blue);
        line(5, 8, 11, 8, blue);
        break;
    case DesignCommand::Open:
        box({1.5, 4.5, 13, 9}, QColor(240, 196, 64));
        box({1.5, 2.5, 5, 2}, QColor(240, 196, 64));
        break;
    case DesignCommand::Save:
        box({1.5, 1.5, 13, 13}, blue);
        box({4.5, 1.5, 7, 5}, paper);
        box({3.5, 9.5, 9, 5}, paper);
        break;
    case ID_INSERT_HOLE: // hole
        box({1.5, 2.5, 13, 11}, QColor(200, 200, 200));
        p.setBrush(paper);
        p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
        break;
    case ID_INSERT_GRID: // grid of items
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                box({1.5 + c * 7.0, 1.5 + r * 7.0, 5, 5}, QColor(180, 200, 240));
        break;
    case ID_INSERT_GRAPHIC: // graphic
        box({1.5, 2.5, 13, 11}, QColor(200, 230, 250));
        p.setBrush(QColor(56, 160, 64));
        p.drawPolygon(QPolygonF({{2, 13}, {7, 6}, {11, 11}, {14, 8}, {14, 13}}));
        break;
    case ID_INSERT_FILL: // fill
        p.setPen(Qt::NoPen);
        {
            QLinearGradient gradient(0, 0, 16, 16);
            gradient.setColorAt(0, QColor(240, 120, 60));
            gradient.setColorAt(1, QColor(60, 120, 240));
            p.setBrush(gradient);
        }
        p.drawRect(QRectF(1, 1, 14, 14));
        break;
    case ID_INSERT_TEXT: text({0, 0, 16, 16}, QStringLiteral("A"), 14); break;
    case ID_INSERT_CURVED_TEXT: { // curved text
        QPainterPath path;
        path.moveTo(1, 13);
        path.quadTo(8, 0, 15, 13);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(blue, 1.5));
        p.drawPath(path);
        p.setPen(ink);
        text({0, 5, 16, 11}, QStringLiteral("a"), 10);
        break;
    }
    case ID_INSERT_BARCODE: // barcode
        for (int x : {2, 4, 5, 8, 10, 11, 13})
            line(x + 0.5, 2, x + 0.5, 14, ink, x == 4 || x == 10 ? 1.0 : 1.5);
        break;
    case ID_INSERT_BARCODE_2D: // 2D barcode
        box({1.5, 1.5, 13, 13}, paper);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (const QRectF& r : {QRectF(3, 3, 4, 4), QRectF(9, 3, 4, 4), QRectF(3, 9, 4, 4), QRectF(10, 10, 2, 2),
                                QRectF(8, 12, 2, 2), QRectF(12, 8, 2, 2)})
            p.drawRect(r);
        break;
    case ID_INSERT_LABELED_IMAGE: // labeled image
        box({1.5, 1.5, 13, 9}, QColor(200, 230, 250));
        text({0, 10, 16, 6}, QStringLiteral("abc"), 6, false);
        break;
    case ID_SHOW_RULERS:
        box({0.5, 5.5, 15, 5}, QColor(250, 230, 150));
        for (int x = 2; x < 15; x += 3)
            line(x + 0.5, 5.5, x + 0.5, 8, ink, 1);
        break;
    case ID_SHOW_CUT_MARKS:
        for (const auto& [x, y, dx, dy] : std::vector<std::array<double, 4>>{{4, 4, -1, -1}, {12, 4, 1, -1}, {4, 12, -1, 1}, {12, 12, 1, 1}}) {
            line(x, y, x + dx * 4, y, QColor(210, 48, 40), 1.2);
            line(x, y, x, y + dy * 4, QColor(210, 48, 40), 1.2);
        }
        break;
    case ID_SHOW_GRID:
    case ID_SNAP_TO_GRID:
        for (int k = 1; k < 16; k += 5) {
            line(k + 0.5, 0, k + 0.5, 16, QColor(140, 140, 140), 1);
            line(0, k + 0.5, 16, k + 0.5, QColor(140, 140, 140), 1);
        }
        if (id == ID_SNAP_TO_GRID)
            box({4, 4, 5, 5}, blue);
        break;
    case ID_OBJECT_UP:
    case ID_OBJECT_DOWN:
    case ID_OBJECT_TOP:
    case ID_OBJECT_BOTTOM: {
        const bool up = id == ID_OBJECT_UP || id == ID_OBJECT_TOP;
        box({1.5, 5.5, 8, 8}, up ? QColor(200, 200, 200) : blue);
        box({5.5, 1.5, 8, 8}, up ? blue : QColor(200, 200, 200));
        p.setPen(ink);
        text({8, 6, 8, 10}, up ? QStringLiteral("\u2191") : QStringLiteral("\u2193"), 10);
        if (id == ID_OBJECT_TOP || id == ID_OBJECT_BOTTOM)
            line(9, id == ID_OBJECT_TOP ? 7 : 15.5, 16, id == ID_OBJECT_TOP ? 7 : 15.5, ink, 1);
        break;
    }
    case ID_ALIGN_LEFT:
    case ID_ALIGN_CENTER_X:
    case ID_ALIGN_RIGHT:
    case ID_ALIGN_TOP:
    case ID_ALIGN_CENTER_Y:
    case ID_ALIGN_BOTTOM: {
        // Two bars against the line they align to; the vertical alignments are the
        // horizontal ones turned on the diagonal.
        const bool across = id == ID_ALIGN_LEFT || id == ID_ALIGN_CENTER_X || id == ID_ALIGN_RIGHT;
        const bool start = id == ID_ALIGN_LEFT || id == ID_ALIGN_TOP;
        const bool end = id == ID_ALIGN_RIGHT || id == ID_ALIGN_BOTTOM;
        const auto place = [&](double length) { return start ? 2.5 : end ? 13.5 - length : 8 - length / 2; };
        const auto bar = [&](double at, double length) {
            box(across ? QRectF(place(length), at, length, 3) : QRectF(at, place(length), 3, length), blue);
        };
        bar(3.5, 10);
        bar(9.5, 6);
        const double edge = start ? 1.5 : end ? 14.5 : 8;
        if (across)
            line(edge, 0, edge, 16, ink, 1);
        else
            line(0, edge, 16, edge, ink, 1);
        break;
    }
    case ID_SAME_WIDTH: text({0, 0, 16, 16}, QStringLiteral("\u2194"), 14); break;
    case ID_SAME_HEIGHT: text({0, 0, 16, 16}, QStringLiteral("\u2195"), 14); break;
    case ID_SAME_SIZE:
        box({2.5, 2.5, 11, 11}, Qt::NoBrush);
        text({0, 0, 16, 16}, QStringLiteral("\u2922"), 10);
        break;
    case ID_SAME_ANGLE: text({0, 0, 16, 16}, QStringLiteral("\u2220"), 14); break;
    case ID_SET_MASK:
        box({1.5, 1.5, 13, 13}, ink);
        p.setBrush(paper);
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        break;
    case ID_IMAGE_FILL:
    case ID_IMAGE_FIT:
    case ID_IMAGE_STRETCH: {
        box({1.5, 3.5, 13, 9}, paper);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(56, 160, 64));
        const QRectF picture = id == ID_IMAGE_FILL ? QRectF(1, 1, 14, 14)
                               : id == ID_IMAGE_FIT ? QRectF(5, 4, 6, 8)
                                                    : QRectF(2, 4, 12, 8);
        p.drawEllipse(picture.intersected(QRectF(2, 4, 12, 8)));
        break;
    }
    default:
        break;
    }
}

QIcon ButtonIcon(int id)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    DrawButton(painter, id);
    painter.end();
    return QIcon(picture);
}

// The remembered folder of design files (kept in the path settings) and the filter last
// used to open any kind.
QString& LastDesignFolder()
{
    return LastFolder(LastUsedFolder::DesignFiles);
}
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
    dialog.setDefaultSuffix(suffix);
    if (type == -1 && !LastDesignFilter().isEmpty())
        dialog.selectNameFilter(LastDesignFilter());
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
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
    if (parent)
        parent->repaint();
    return OpenDesign(source, true, true);
}

} // namespace

bool SetFrameTitleSuffix(QWidget* window, const QString& text)
{
    if (!window)
        return false;
    const QString base = QCoreApplication::applicationName();
    window->setWindowTitle(text.isEmpty() ? base : base + QStringLiteral(" - ") + text);
    return true;
}


const ModeDescription& DesignerMode()
{
    // The File menu's keys make, open and save designs here.
    static const ModeDescription mode = DescribeMode<CDesignerFrame>(7, 33201, "&Template designer\tF10", 6).RemapKeys(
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
    m_effects = std::make_unique<CDesignEffectsCommands>(*m_view);
    auto* rebar = new QWidget(this);
    auto* bands = new QHBoxLayout;
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(2);
    for (const Bar& description : Bars()) {
        auto* bar = new QToolBar(QString::fromLatin1(description.caption), rebar);
        bar->setIconSize(QSize(16, 16));
        for (const BarButton& button : description.buttons) {
            if (button.id == 0) {
                bar->addSeparator();
                continue;
            }
            const CommandHandler* row = button.tip ? nullptr : OwnRows().Find(button.id);
            const char* tip = !row ? button.tip : row->button ? row->button : row->text;
            QAction* action = bar->addAction(ButtonIcon(button.id), QString::fromLatin1(tip));
            action->setData(button.id);
            const CommandHandler* marked = Row(button.id);
            action->setCheckable(marked && marked->checked);
            connect(action, &QAction::triggered, this, [this, id = button.id] {
                OnCommand(id);
                UpdateToolBar();
            });
        }
        bands->addWidget(bar);
        m_bars << bar;
    }
    bands->addStretch(1);
    m_toolsDialogBar = new CDesignToolsDlg(rebar);
    auto* rows = new QVBoxLayout(rebar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addLayout(bands);
    rows->addWidget(m_toolsDialogBar);

    m_view = view.release();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rebar);
    layout->addWidget(m_view, 1);
    UpdateToolBar();
}

CDesignerFrame::~CDesignerFrame()
{
    // The file is closed as the frame goes, so that it is not left marked open.
    if (CDesignTemplate* design = AsTemplate(GetDesign()))
        RunCommand([&] { design->Close(); });
    m_view->SetDesign(nullptr);
    m_toolsDialogBar->SetDesignProxy(nullptr);
    SetDesignProxy(nullptr);
}

QList<QToolBar*> CDesignerFrame::ToolBars() const
{
    return m_bars;
}

void CDesignerFrame::SetDesign(std::unique_ptr<CDesign> design)
{
    auto proxy = std::make_shared<CDesignProxy>(std::move(design));
    if (CDesign* shown = proxy->design.get(); shown && shown->HasOrientationVersions(DESIGN_PRINTABLE))
        proxy->orientation = 1;
    SetDesignProxy(proxy);
    m_toolsDialogBar->SetDesignProxy(proxy);
    m_view->SetDesign(proxy);
    UpdateToolBar();
}

CommandTable CDesignerFrame::Commands() const
{
    // The frame's own items take theirs as the menus are made.
    CommandTable table = Menus();
    TakeRowTexts(table, m_effects->Rows());
    TakeRowTexts(table, m_view->Rows());
    return table;
}

MenuRules CDesignerFrame::CommandRules()
{
    // The keys the texts show are the main window's key table's business.
    MenuRules rules;
    rules.keysFromText = false;
    rules.checked = [this](int id) {
        const CommandHandler* row = Row(id);
        return row && row->checked ? std::optional<bool>(row->checked()) : std::nullopt;
    };
    rules.marksWhenBuilt = true;
    return rules;
}

QList<QMenu*> CDesignerFrame::CreateMenus(QWidget* parent)
{
    const QList<QMenu*> menus = CModeFrame::CreateMenus(parent);
    for (QMenu* menu : menus)
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateEnabling(menu); });
    return menus;
}

// The items follow the frame's answers also where no main window asks for them.
void CDesignerFrame::UpdateEnabling(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->menu())
            UpdateEnabling(action->menu());
        else if (!action->isSeparator())
            action->setEnabled(OnUpdateCommand(action->data().toInt()).value_or(false));
    }
}

void CDesignerFrame::UpdateToolBar()
{
    for (QToolBar* bar : m_bars)
        UpdateToolButtons(*bar, [this](int id) { return OnUpdateCommand(id).value_or(false); }, CommandRules());
}

const CommandHandler* CDesignerFrame::Row(int id)
{
    const CommandHandler* row = OwnRows().Find(id);
    if (!row)
        row = m_effects->Rows().Find(id);
    return row ? row : m_view->Rows().Find(id);
}

bool CDesignerFrame::IsChecked(int id)
{
    const CommandHandler* row = Row(id);
    return row && row->checked && row->checked();
}

std::vector<CommandHandler> CDesignerFrame::VersionRows()
{
    const auto design = [this] { return AsTemplate(GetDesign()); };
    const auto split = [this, design] { return design() && IsCurrentVersionSplit(); };
    const auto orientations = [this, design] { return design() && CanUseOrientationVersions(); };
    const auto run = [](std::function<void()> work) { return [work] { RunCommand(work); }; };
    const auto orientation = [this, orientations](int shown) {
        return [this, orientations, shown] { return orientations() && GetOrientation() == shown; };
    };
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
        rows.push_back({commands.open, VersionText("&Open", commands), run([this, version] { OpenVersion(version); }),
                        exists, [this, design, version] { return design() && GetVersion() == version; }});
        rows.push_back({commands.make, VersionText("&Make", commands), run([this, version] { MakeVersion(version); }),
                        [allowed, exists] { return allowed() && !exists(); }});
        rows.push_back({commands.discard, VersionText("&Discard", commands),
                        run([this, version] { DiscardVersion(version); }),
                        [allowed, exists] { return allowed() && exists(); }});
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
    std::vector<CommandHandler> rows = {
        CommandHandler{DesignCommand::New, "&New\tCtrl+N", [this] { RunCommand([&] { OnNew(); }); }}.Button(
            "New template design"),
        CommandHandler{DesignCommand::Open, "&Open\tCtrl+O", [this] { OnOpen(); }}.Button("Open template design"),
        CommandHandler{DesignCommand::Save, "&Save\tCtrl+S", [this] { OnSave(false); }, open}.Button(
            "Save template design"),
        {DesignCommand::SaveAs, "Save &As ...", [this] { OnSave(true); }, open},
        {DesignCommand::CloseCompact, "Close && &compact", [this] { RunCommand([&] { OnCloseCompact(); }); },
         [open, design] { return open() && !design()->IsNewFile(); }},
        {DesignCommand::Properties, "&Properties ...",
         [this, design] {
             RunCommand([&] {
                 if (CDesignTemplate* shown = design()) {
                     CDesignPropertiesDlg dialog(*shown, this);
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
    const QString path = design->GetSourcePath();
    design->Close();
    SetDesign(nullptr);
    SetFrameTitleSuffix(window(), QString());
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

void CDesignerFrame::OnModeActivate()
{
    ShowTitle();
    UpdateToolBar();
    m_view->setFocus();
}

long CDesignerFrame::OnEvent(EventSource*, Event& event)
{
    if (IsEvent<ImageCtlSelectionChange>(event) || IsEvent<ImageCtlSet>(event) || IsEvent<DesignFileSaveEvent>(event))
        UpdateToolBar();
    return 0;
}
