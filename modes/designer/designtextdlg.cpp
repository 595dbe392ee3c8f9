/*
 * Runs a dialog that edits a text object in place, or a curved text through a flat copy. Attaching
 * comes before exec: it saves the object's state to a byte array and sets the edited text's scale
 * to 1. exec then builds the tool bar and gives the object to the editor control. Tools and typed
 * values write to the selected characters, or to the insert format when nothing is selected, and
 * selection changes flow back through RefreshToolBar. accept puts the saved scale back and copies
 * curved text out; reject reloads the saved state.
 */
#include "modes/designer/designtextdlg.h"

#include "controls/numberbox.h"
#include "controls/okcancel.h"
#include "controls/textimagectrl.h"
#include "foundation/comerror.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "modes/common/colorref.h"
#include "platform/prompt.h"
#include "resources/qtresources.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

using namespace ovuImage;

namespace {

constexpr DWORD kAllMembers = 0xFFFFFFFF;
const QColor kEditorBackground(0xBD, 0xCB, 0xBD);

// The dialog's last size while the program runs (empty until the user first resizes it).
QSize g_lastSize;

// Turns a failed interface query into an exception, so callers use the result without a test.
// Where an interface may be absent, the code calls QueryInterface itself.
template <class To, class From>
std::shared_ptr<To> Query(const std::shared_ptr<From>& object)
{
    std::shared_ptr<To> result;
    ThrowIfFailed(QueryInterface(object, &result));
    return result;
}

// Reads one range at a time. The fetched count is tested as well as the result, because a COM
// enumerator ends with S_FALSE, which SUCCEEDED accepts. A null enumerator gives an empty list,
// and a failing Next ends the list without an exception.
QVector<TextRange> AllRanges(const EnumTextRangePtr& ranges)
{
    QVector<TextRange> all;
    TextRange range;
    ULONG fetched = 0;
    while (ranges && SUCCEEDED(ranges->Next(1, &range, &fetched)) && fetched == 1)
        all << range;
    return all;
}

// A number as "%g" writes it (of the significant digits), with the user's decimal mark.
QString G(double value, int digits = 6)
{
    // asprintf writes "." whatever the locale, so the mark is swapped afterwards. LeadingNumber
    // reads such texts back when the user edits or steps them.
    return QString::asprintf("%.*g", digits, value).replace(QLatin1Char('.'), UserLocale().decimalPoint());
}

// The leading number of a text such as "12%" or " 0,5\"", read as the user meant it (a "."
// or "," not followed by exactly three digits is the decimal mark); nothing without one.
std::optional<double> LeadingNumber(const QString& text)
{
    // At least one digit is needed, so "%" or "." alone gives nothing. For "12%" the capture is
    // "12"; the unit after it is ignored. The capture may hold several marks, and ParseTypedReal
    // decides whether they make a number.
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?[\\d.,]*\\d[\\d.,]*)"));
    const QRegularExpressionMatch match = number.match(text);
    double value = 0;
    if (!match.hasMatch() || !ParseTypedReal(match.captured(1), value))
        return std::nullopt;
    return value;
}

// The tool bar's character effect buttons: the effect each switches and the mask that
// names it.
struct EffectButton {
    int id;
    const char* tip;
    const char* picture;
    DWORD mask;
    DWORD effect;
};
constexpr EffectButton kEffectButtons[] = {
    {ID_TEXT_BOLD, "Bold", ":/designer/text_bold", CFM_BOLD, CFE_BOLD},
    {ID_TEXT_ITALIC, "Italic", ":/designer/text_italic", CFM_ITALIC, CFE_ITALIC},
    {ID_TEXT_UNDERLINE, "Underline", ":/designer/text_underline", CFM_UNDERLINE, CFE_UNDERLINE}};

QIcon Swatch(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(color);
    // With the one pixel pen the square covers pixels 1 to 14, which leaves a transparent border
    // of one pixel on each side of the 16 pixel icon.
    painter.drawRect(1, 1, 13, 13);
    return QIcon(pixmap);
}

// The faces the list offers: scalable fonts (TrueType, OpenType, Type 1) that are not
// symbol fonts, each once.
QStringList TextFaces()
{
    QFontDatabase fonts;
    QStringList faces;
    for (const QString& family : fonts.families()) {
        if (fonts.isPrivateFamily(family) || !fonts.isScalable(family))
            continue;
        const QList<QFontDatabase::WritingSystem> systems = fonts.writingSystems(family);
        // Only a family whose single writing system is Symbol is dropped; one that lists Symbol
        // beside others stays.
        if (systems.size() == 1 && systems.first() == QFontDatabase::Symbol)
            continue;
        if (!faces.contains(family))
            faces << family;
    }
    return faces;
}

// The character formats of the first `length` characters, run by run, and the format
// typed text gets; the two texts hold the same characters.
void CopyCharacterFormats(ITextContent& from, ITextContent& to, LONG length)
{
    EnumTextRangePtr runs;
    ThrowIfFailed(from.EnumFormatRuns(0, length, kAllMembers, &runs));
    // A range holds its start and its end, not a length: the run {3, 8} is passed on as position 3
    // and length 5. The target must already hold the characters, so both callers insert the text
    // first.
    for (const TextRange& run : AllRanges(runs)) {
        TextCharFormat format;
        format.mask = kAllMembers;
        ThrowIfFailed(from.GetCharFormat(run.first, run.second - run.first, &format));
        ThrowIfFailed(to.SetCharFormat(run.first, run.second - run.first, format));
    }
    TextCharFormat insert;
    insert.mask = kAllMembers;
    ThrowIfFailed(from.GetInsertFormat(&insert));
    // The mask is also an output of the format getters: they leave set the members they could
    // report. It is filled again so that the whole insert format is applied.
    insert.mask = kAllMembers;
    ThrowIfFailed(to.SetInsertFormat(insert));
}

// The text of the object without its closing paragraph mark; its length with the mark.
template <class Text>
QString AllText(Text& text, LONG* length)
{
    ThrowIfFailed(text.GetLength(length));
    QString characters;
    // For "abc" the length is 4 and three characters are asked for. The max keeps a length of 0
    // from becoming a request for -1.
    ThrowIfFailed(text.GetText(0, std::max<LONG>(0, *length - 1), &characters));
    return characters;
}

// The size frame and scale of one text object given to another.
template <class From, class To>
void CopySizeAndScale(From& from, To& to)
{
    TextSizeFrame frame;
    ThrowIfFailed(from.GetSizeFrame(&frame));
    ThrowIfFailed(to.SetSizeFrame(frame));
    double scale = 1;
    ThrowIfFailed(from.GetScale(&scale));
    ThrowIfFailed(to.SetScale(scale));
}

} // namespace

// Shows a stored size in the units of the frame, or as a plain number without one. With units 2
// and a factor of 0.5, a size of 1 shows as 50%. TypedTextSize is the inverse, so a change to the
// scaling here must be made there too.
QString FormatTextSize(double size, const TextSizeFrame* frame)
{
    if (!frame)
        return G(size, 7);
    const double length = frame->factor * size;
    switch (frame->units) {
    case 2: return G(length * 100) + QLatin1Char('%');
    case 3: return G(length) + QChar(u'"');
    case 4: return G(length) + QStringLiteral("mm");
    case 5: return G(length) + QStringLiteral("tw");
    default: return G(length, 7);
    }
}

// Turns a shown number back into a stored size: 50 typed with units 2 and a factor of 0.5 gives 50
// / (0.5 * 100) = 1. The limit of 0.1 is tested twice, on the typed number and on the converted
// one, since the factor can move a value across it.
std::optional<double> TypedTextSize(double typed, const TextSizeFrame* frame)
{
    if (typed < 0.1)
        return std::nullopt;
    double size = typed;
    if (frame)
        size = frame->units == 2 ? typed / (frame->factor * 100) : typed / frame->factor;
    // Written as a negated comparison so that NaN is refused as well; isfinite refuses the
    // infinity that a factor of zero would give.
    if (!(size >= 0.1) || !std::isfinite(size))
        return std::nullopt;
    return size;
}

void CTextToolButton::SetIndeterminate(bool on)
{
    if (m_indeterminate != on) {
        m_indeterminate = on;
        update();
    }
}

void CTextToolButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    if (m_indeterminate) {
        QPainter painter(this);
        // Painted after the base class, so the half transparent hatch lies over the picture and
        // marks a value that is mixed or unknown.
        painter.fillRect(rect().adjusted(1, 1, -1, -1), QBrush(QColor(128, 128, 128, 110), Qt::Dense4Pattern));
    }
}

// An edit with an up-down: the text is the dialog's, the arrows and keys report steps (up
// positive).
class CDesignEditTextDlg::StepEdit : public QAbstractSpinBox {
public:
    // The base class has no value of its own here. stepBy hands the steps to onStep, validate
    // accepts whatever is typed, and both arrows stay on while the edit is enabled, so the limits
    // have to be kept by the dialog's handlers. Edit() exists because lineEdit() is protected in
    // QAbstractSpinBox.
    explicit StepEdit(QWidget* parent) : QAbstractSpinBox(parent)
    {
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        setKeyboardTracking(true);
    }
    QLineEdit* Edit() const { return lineEdit(); }
    void stepBy(int steps) override
    {
        if (onStep)
            onStep(steps);
    }
    std::function<void(int)> onStep;

protected:
    StepEnabled stepEnabled() const override
    {
        return isEnabled() ? (StepUpEnabled | StepDownEnabled) : StepNone;
    }
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
};

CDesignEditTextDlg::CDesignEditTextDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Text"));
    setSizeGripEnabled(true);
    toolBar = new QToolBar(this);
    toolBar->setIconSize(QSize(16, 16));
    editor = new COvuTextImageCtrl(this);
    editor->m_backgroundColor = kEditorBackground;
    editor->setMinimumSize(360, 160);

    auto* buttons = MakeOkCancel(this, &okButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->addWidget(toolBar);
    layout->addWidget(editor, 1);
    layout->addWidget(buttons);

    fontList = new QComboBox(this);
    fontList->setEditable(true);
    fontList->setInsertPolicy(QComboBox::NoInsert);
    fontList->setMinimumContentsLength(18);
    auto* size = new StepEdit(this);
    size->setMinimumWidth(72);
    // The dialog keeps the inner line edit, not the StepEdit. Code that places, hides or disables
    // the whole control therefore goes through parentWidget().
    sizeEdit = size->Edit();
    auto* opacity = new StepEdit(this);
    opacity->setMinimumWidth(64);
    opacityEdit = opacity->Edit();
    opacity->setToolTip(QStringLiteral("Opacity"));
    size->setToolTip(QStringLiteral("Size"));
    colorButton = new QToolButton(this);
    colorButton->setToolTip(QStringLiteral("Color"));
    colorButton->setIcon(Swatch(Qt::black));
    kerningLabel = new QLabel(QStringLiteral(" Kerning "), this);
    auto* kerning = new StepEdit(this);
    kerning->setMinimumWidth(64);
    kerningEdit = kerning->Edit();

    connect(fontList, &QComboBox::textActivated, this, [this](const QString&) {
        RunCommand([this] { OnFontChosen(fontList->currentIndex()); });
    });
    // textEdited comes only from the user's typing, not from setText. RefreshToolBar can thus
    // rewrite the edits without its text being applied to the selection as if it had been typed.
    connect(sizeEdit, &QLineEdit::textEdited, this, [this] { RunCommand([this] { OnSizeTyped(); }); });
    size->onStep = [this](int steps) { RunCommand([this, steps] { OnSizeStep(0.1 * steps); }); };
    connect(opacityEdit, &QLineEdit::textEdited, this, [this] { RunCommand([this] { OnOpacityTyped(); }); });
    opacity->onStep = [this](int steps) { RunCommand([this, steps] { OnOpacityStep(steps); }); };
    // Kerning steps change only the text of the edit, so they need no RunCommand; accept writes
    // the number to the object.
    kerning->onStep = [this](int steps) { OnKerningStep(steps); };
    connect(colorButton, &QToolButton::clicked, this, [this] { RunCommand([this] { OnColor(); }); });
    connect(editor, &COvuTextImageCtrlSignals::selChanged, this, [this] { RunCommand([this] { RefreshToolBar(); }); });
}

CDesignEditTextDlg::~CDesignEditTextDlg() = default;

void CDesignEditTextDlg::AttachText(const ImageObjectPtr& text, long hideFlags)
{
    m_text = Query<ITextObjectEx>(text);
    // The result is not checked: this interface is optional, and the fitting tool tests m_layout
    // before it uses it.
    QueryInterface(text, &m_layout);
    m_object = text;
    m_curvedObject.reset();
    m_curved.reset();
    m_curvedMode = false;
    m_hideFlags = hideFlags;
    // The state must be saved before the scale is set to 1, or reject would bring back the editing
    // scale instead of the object's own.
    Snapshot(text);
    ThrowIfFailed(m_text->GetScale(&m_savedScale));
    ThrowIfFailed(m_text->SetScale(1.0));
}

// The curved object itself is what gets saved for Restore, while m_object and m_text refer to a
// flat copy that the editor works on. The curved object stays untouched until accept copies the
// result out.
void CDesignEditTextDlg::AttachCurvedText(const ImageObjectPtr& curved, long hideFlags)
{
    m_curved = Query<ICurvedTextObject>(curved);
    m_curvedObject = curved;
    Snapshot(curved);
    m_object = CopyCurvedTextIn(curved);
    m_text = Query<ITextObjectEx>(m_object);
    QueryInterface(m_object, &m_layout);
    // These tools are hidden because the dialog fixes auto size and vertical alignment itself just
    // below. The auto size flag also makes SizeFrame report the frame although auto size is on, so
    // sizes still show in the frame's units.
    m_hideFlags = hideFlags | TEXT_HIDE_AUTO_SIZE | TEXT_HIDE_FITTING | TEXT_HIDE_VERTICAL_ALIGNMENT;
    m_curvedMode = true;
    ThrowIfFailed(m_text->SetAutoSize(true));
    ThrowIfFailed(m_text->SetVerticalAlignment(TEXT_VALIGN_CENTER));
    ThrowIfFailed(m_curved->GetScale(&m_savedScale));
    ThrowIfFailed(m_text->SetScale(1.0));
}

// Makes a flat text object with the curved text's characters, size frame, scale, formats, labels
// and alignment. The characters go in first, because formats and label ranges are given as
// positions in them.
ImageObjectPtr CDesignEditTextDlg::CopyCurvedTextIn(const ImageObjectPtr& curved)
{
    ImageObjectPtr made;
    std::shared_ptr<ITextObjectLayout> text;
    if (FAILED(CreateImageObject(KIND_TEXT, &made)) || FAILED(QueryInterface(made, &text)))
        ThrowComError(E_NOINTERFACE);
    const auto source = Query<ITextContent>(curved);
    const auto curve = Query<ICurvedTextObject>(curved);

    LONG length = 0;
    const QString characters = AllText(*source, &length);
    ThrowIfFailed(text->SetText(characters, characters.size()));

    ThrowIfFailed(text->SetAutoSize(false));
    CopySizeAndScale(*curve, *text);

    CopyCharacterFormats(*source, *text, length);

    const auto fields = Query<ITextFields>(curved);
    QStringList names;
    ThrowIfFailed(fields->GetLabelNames(&names));
    for (const QString& name : names) {
        EnumTextRangePtr ranges;
        ThrowIfFailed(fields->EnumLabelRanges(name, &ranges));
        for (const TextRange& range : AllRanges(ranges))
            ThrowIfFailed(text->MarkRange(name, range.first, range.second));
    }

    LONG alignment = PFA_CENTER;
    ThrowIfFailed(curve->GetAlignment(&alignment));
    TextParaFormat para;
    para.mask = PFM_ALIGNMENT;
    para.alignment = DWORD(alignment);
    ThrowIfFailed(text->SetParaFormat(0, -1, para));
    return made;
}

// Replaces the curved text's characters and then gives it the edited copy's frame, scale, formats
// and alignment. It copies the scale the edited text has at that moment, so accept must put the
// saved scale back before calling it.
void CDesignEditTextDlg::CopyCurvedTextOut(const ImageObjectPtr& curved, const ImageObjectPtr& edited)
{
    const auto text = Query<ITextObjectEx>(edited);
    const auto target = Query<ITextContent>(curved);
    const auto curve = Query<ICurvedTextObject>(curved);

    LONG length = 0;
    const QString characters = AllText(*text, &length);
    ThrowIfFailed(target->DeleteText(0, -1));
    ThrowIfFailed(target->SetInsertPosition(0));
    ThrowIfFailed(target->InsertText(characters));

    CopySizeAndScale(*text, *curve);

    CopyCharacterFormats(*text, *target, length);

    TextParaFormat para;
    para.mask = PFM_ALIGNMENT;
    ThrowIfFailed(text->GetParaFormat(0, 1, &para));
    // A curved text has one alignment, so that of the first paragraph stands for the whole text.
    // It is passed on only if it was reported and is no higher than PFA_RIGHT; otherwise the curve
    // keeps its own.
    if ((para.mask & PFM_ALIGNMENT) && para.alignment <= PFA_RIGHT)
        ThrowIfFailed(curve->SetAlignment(LONG(para.alignment)));
}

void CDesignEditTextDlg::AddButton(int id, bool checkable)
{
    // The pictures are compiled in; a program or test that has not registered them yet
    // would otherwise find none.
    InitQtResources();
    const CommandHandler* row = m_tools.Find(id);
    const QIcon picture(row && row->picture ? QString::fromLatin1(row->picture) : QString());
    // An unknown id gives an empty icon too, so this test also guarantees that row is not null
    // when its text is used below.
    if (picture.availableSizes().isEmpty())
        throw std::logic_error("The text dialog's button " + std::to_string(id) + " has no picture.");
    auto* button = new CTextToolButton(toolBar);
    button->setIcon(picture);
    button->setToolTip(QString::fromLatin1(row->text));
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, instead of moving it to the button.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, id] { RunCommand([this, id] { OnCommand(id); }); });
    // The id is stored on the action the tool bar makes for the widget. Action and Button find
    // their tools by it.
    toolBar->addWidget(button)->setData(id);
}

void CDesignEditTextDlg::AddEdit(int id, QWidget* edit)
{
    toolBar->addWidget(edit)->setData(id);
}

void CDesignEditTextDlg::BuildToolBar()
{
    toolBar->clear();
    AddEdit(ID_TEXT_FONT, fontList);
    toolBar->addSeparator();
    AddButton(ID_TEXT_AUTO_SIZE, true);
    AddEdit(ID_TEXT_SIZE, sizeEdit->parentWidget());
    if (m_curvedMode) {
        AddEdit(ID_TEXT_KERNING_LABEL, kerningLabel);
        AddEdit(ID_TEXT_KERNING, kerningEdit->parentWidget());
    } else {
        // The kerning controls are children of the dialog from its constructor on. If not placed
        // in the tool bar and not hidden, they would show at the dialog's corner.
        kerningLabel->hide();
        kerningEdit->parentWidget()->hide();
    }
    AddButton(ID_TEXT_FITTING, true);
    AddButton(ID_TEXT_SIZE_UP, false);
    AddButton(ID_TEXT_SIZE_DOWN, false);
    toolBar->addSeparator();
    AddButton(ID_TEXT_BOLD, true);
    AddButton(ID_TEXT_ITALIC, true);
    AddButton(ID_TEXT_UNDERLINE, true);
    toolBar->addSeparator();
    AddEdit(ID_TEXT_COLOR, colorButton);
    AddEdit(ID_TEXT_OPACITY, opacityEdit->parentWidget());
    toolBar->addSeparator();
    AddButton(ID_TEXT_ALIGN_LEFT, true);
    AddButton(ID_TEXT_ALIGN_CENTER, true);
    AddButton(ID_TEXT_ALIGN_RIGHT, true);
    // With curved text these three do not exist and Action returns null for them, which is why the
    // code below hides them only when the mode is not curved.
    if (!m_curvedMode) {
        toolBar->addSeparator();
        AddButton(ID_TEXT_VALIGN_TOP, true);
        AddButton(ID_TEXT_VALIGN_CENTER, true);
        AddButton(ID_TEXT_VALIGN_BOTTOM, true);
    }

    // The two step buttons are built and then hidden, not left out: RefreshToolBar enables and
    // disables their actions without a null test.
    Action(ID_TEXT_SIZE_UP)->setVisible(false);
    Action(ID_TEXT_SIZE_DOWN)->setVisible(false);
    if (m_hideFlags & TEXT_HIDE_AUTO_SIZE)
        Action(ID_TEXT_AUTO_SIZE)->setVisible(false);
    if (m_hideFlags & TEXT_HIDE_FITTING)
        Action(ID_TEXT_FITTING)->setVisible(false);
    // The vertical alignment tools; ID_TEXT_ALIGN_CENTER centres paragraphs, not the block.
    if ((m_hideFlags & TEXT_HIDE_VERTICAL_ALIGNMENT) && !m_curvedMode) {
        for (int id : {ID_TEXT_VALIGN_TOP, ID_TEXT_VALIGN_CENTER, ID_TEXT_VALIGN_BOTTOM})
            Action(id)->setVisible(false);
    }
}

// Visibility is set on this action and not on the widget, because a tool bar shows and hides its
// widgets through their actions. Null means that the tool was not built in this mode.
QAction* CDesignEditTextDlg::Action(int id) const
{
    for (QAction* action : toolBar->actions()) {
        if (!action->isSeparator() && action->data().toInt() == id)
            return action;
    }
    return nullptr;
}

// Gives null for a tool that was not built and for the ids of edits, which are not
// CTextToolButtons.
CTextToolButton* CDesignEditTextDlg::Button(int id) const
{
    QAction* action = Action(id);
    return action ? dynamic_cast<CTextToolButton*>(toolBar->widgetForAction(action)) : nullptr;
}

// Does its work once, after an object is attached. The tool bar is built first because the minimum
// width and the refreshes depend on it.
void CDesignEditTextDlg::Initialize()
{
    if (m_initialized)
        return;
    BuildToolBar();
    // Every tool in sight: the tool bar never folds its tools away.
    const QMargins margins = layout()->contentsMargins();
    setMinimumWidth(toolBar->sizeHint().width() + margins.left() + margins.right());
    adjustSize();
    m_initialSize = size();
    if (g_lastSize.isValid()) {
        const QRect laidOut = geometry();
        resize(g_lastSize);
        // Keeps the centre in place when the remembered size is used. A 400 by 300 dialog at (100,
        // 100) has its centre at (299, 249); resized to 600 by 400 it moves to (0, 50), which has
        // the same centre.
        move(laidOut.center() - rect().center());
    }

    fontList->addItems(TextFaces());
    editor->SetObject(m_object);
    // Until this is set, RefreshToolBar returns at once and resizeEvent remembers no size, so
    // signals and resizes during the setup have no effect. The refreshes are called explicitly
    // below.
    m_initialized = true;

    RefreshObjectTools();
    if (m_curvedMode) {
        double kerning = 0;
        ThrowIfFailed(m_curved->GetKerning(&kerning));
        kerningEdit->setText(G(kerning * 100) + QLatin1Char('%'));
    }
    TextCharFormat first;
    first.mask = CFM_OPACITY;
    ThrowIfFailed(m_text->GetCharFormat(0, 1, &first));
    // If the object does not report an opacity for its first character, the edit is switched off
    // and stays at 100%; RefreshToolBar skips an edit that is disabled.
    if (!(first.mask & CFM_OPACITY)) {
        opacityEdit->parentWidget()->setEnabled(false);
        opacityEdit->setText(QStringLiteral("100%"));
    }
    // Gives typed text the format of the character at the caret from the start. The mask is filled
    // again after the read, since the call may have cleared members in it.
    TextCharFormat atCaret;
    atCaret.mask = CFM_FULL;
    ThrowIfFailed(m_text->GetCharFormat(editor->GetCaret(), 1, &atCaret));
    atCaret.mask = CFM_FULL;
    ThrowIfFailed(m_text->SetInsertFormat(atCaret));
    RefreshToolBar();
    editor->setFocus();
}

// If the setup fails, the dialog is not shown and the object is restored, since attaching has
// already changed its scale or that of its copy.
int CDesignEditTextDlg::exec()
{
    if (!RunCommand([this] { Initialize(); })) {
        RunCommand([this] { Restore(); });
        return Rejected;
    }
    return QDialog::exec();
}

void CDesignEditTextDlg::accept()
{
    // A kerning that holds no number is said, not taken as none.
    if (m_curvedMode && !kerningEdit->text().trimmed().isEmpty() && !LeadingNumber(kerningEdit->text())) {
        PromptMessageBox(NumberBoxRefusal(QStringLiteral("Kerning"), kerningEdit->text(), false, -1e300, 1e300),
                         windowTitle(), MB_OK | MB_ICONEXCLAMATION);
        kerningEdit->setFocus();
        kerningEdit->selectAll();
        return;
    }
    const bool done = RunCommand([this] {
        // The scale comes first, because CopyCurvedTextOut copies it to the curved object. The
        // other way round, the curve would be left with the editing scale of 1.
        ThrowIfFailed(m_text->SetScale(m_savedScale));
        if (m_curvedMode) {
            CopyCurvedTextOut(m_curvedObject, m_object);
            const double kerning = LeadingNumber(kerningEdit->text()).value_or(0) / 100;
            // The edit holds percent and the object a fraction: "12%" is stored as 0.12. Negative
            // numbers become 0.
            ThrowIfFailed(m_curved->SetKerning(std::max(0.0, kerning)));
        }
    });
    // When a step fails, the dialog stays open, so the user can try again or cancel.
    if (done)
        QDialog::accept();
}

void CDesignEditTextDlg::reject()
{
    RunCommand([this] { Restore(); });
    QDialog::reject();
}

void CDesignEditTextDlg::Snapshot(const ImageObjectPtr& object)
{
    m_attached = object;
    m_snapshot.clear();
    QDataStream stream(&m_snapshot, QIODevice::WriteOnly);
    // The version and byte order must be the same as in Restore, or Load would read the bytes
    // differently from how Save wrote them.
    stream.setVersion(QDataStream::Qt_5_15);
    stream.setByteOrder(QDataStream::LittleEndian);
    ThrowIfFailed(object->Save(stream));
}

void CDesignEditTextDlg::Restore()
{
    if (!m_attached)
        return;
    QDataStream stream(m_snapshot);
    stream.setVersion(QDataStream::Qt_5_15);
    stream.setByteOrder(QDataStream::LittleEndian);
    ThrowIfFailed(m_attached->Load(stream));
}

void CDesignEditTextDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_initialized && isVisible())
        g_lastSize = event->size();
}

std::pair<long, long> CDesignEditTextDlg::Selection() const
{
    const long start = editor->GetSelStart();
    const long end = editor->GetSelEnd();
    // The selection can run backwards: a start of 7 and an end of 3 give {3, 7}. Callers can then
    // take end - first as a length that is not negative.
    return {std::min(start, end), std::max(start, end)};
}

// In the result, a mask bit left set means that the member holds for the whole selection. A
// cleared bit means a mixed value, which RefreshToolBar shows as an empty edit or a hatched
// button.
TextCharFormat CDesignEditTextDlg::SelectionFormat() const
{
    const auto [first, end] = Selection();
    TextCharFormat format;
    format.mask = CFM_FULL;
    if (first == end)
        ThrowIfFailed(m_text->GetInsertFormat(&format));
    else
        ThrowIfFailed(m_text->GetCharFormat(first, end - first, &format));
    return format;
}

void CDesignEditTextDlg::ApplyCharFormat(const TextCharFormat& format)
{
    const auto [first, end] = Selection();
    if (first == end)
        ThrowIfFailed(m_text->SetInsertFormat(format));
    else
        ThrowIfFailed(m_text->SetCharFormat(first, end - first, format));
}

// False makes callers show and read plain numbers. That is the case when auto size is on and its
// tool is offered, or when the object gives no frame.
bool CDesignEditTextDlg::SizeFrame(TextSizeFrame* frame) const
{
    if (!AutoSize() || (m_hideFlags & TEXT_HIDE_AUTO_SIZE))
        return SUCCEEDED(m_text->GetSizeFrame(frame));
    return false;
}

bool CDesignEditTextDlg::AutoSize() const
{
    bool on = false;
    return SUCCEEDED(m_text->GetAutoSize(&on)) && on;
}

void CDesignEditTextDlg::RefreshObjectTools()
{
    if (CTextToolButton* autoSize = Button(ID_TEXT_AUTO_SIZE)) {
        bool on = false;
        const bool known = SUCCEEDED(m_text->GetAutoSize(&on));
        autoSize->SetIndeterminate(!known);
        autoSize->setChecked(known && on);
    }
    if (CTextToolButton* fitting = Button(ID_TEXT_FITTING)) {
        LONG mode = 0;
        const bool known = m_layout && SUCCEEDED(m_layout->GetFittingMode(&mode));
        fitting->setEnabled(m_layout != nullptr);
        fitting->SetIndeterminate(m_layout && !known);
        fitting->setChecked(known && mode != 0);
    }
    // If the call fails, -1 stays and no button is checked. The loop relies on the order of the
    // ids matching the alignment values 0, 1 and 2.
    LONG vertical = -1;
    m_text->GetVerticalAlignment(&vertical);
    const int verticals[] = {ID_TEXT_VALIGN_TOP, ID_TEXT_VALIGN_CENTER, ID_TEXT_VALIGN_BOTTOM};
    for (int i = 0; i < 3; ++i) {
        if (CTextToolButton* button = Button(verticals[i]))
            button->setChecked(vertical == i);
    }
}

void CDesignEditTextDlg::RefreshToolBar()
{
    if (!m_initialized || m_refreshing)
        return;
    m_refreshing = true;
    // Clears the flag on the way out, also when a call below throws. If it stayed set, no later
    // refresh would run.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_refreshing};

    LONG length = 0;
    ThrowIfFailed(m_text->GetLength(&length));
    // A length of 1 is the closing paragraph mark alone, so the text is empty. Its size is set to
    // 1 from a zero timer, after the current event has been handled, which is why the length is
    // read again there.
    if (length <= 1) {
        QTimer::singleShot(0, this, [this] {
            RunCommand([this] {
                // Typing may have come first.
                LONG now = 0;
                ThrowIfFailed(m_text->GetLength(&now));
                if (now > 1)
                    return;
                TextCharFormat format;
                format.mask = CFM_SIZE;
                format.size = 1.0;
                ThrowIfFailed(m_text->SetCharFormat(0, -1, format));
            });
        });
    }

    const TextCharFormat format = SelectionFormat();
    const auto [first, end] = Selection();

    if (format.mask & CFM_FACE) {
        // MatchFixedString ignores case. A face that is not in the list, such as one that is not
        // installed, gives -1 and is shown as plain edit text.
        const int index = fontList->findText(format.Face(), Qt::MatchFixedString);
        fontList->setCurrentIndex(index);
        if (index < 0)
            fontList->setEditText(format.Face());
    } else {
        fontList->setCurrentIndex(-1);
        fontList->setEditText(QString());
    }

    TextSizeFrame frame;
    const bool framed = SizeFrame(&frame);
    sizeEdit->setText(format.mask & CFM_SIZE ? FormatTextSize(format.size, framed ? &frame : nullptr) : QString());
    // The length counts the closing mark: for "Hello" it is 6, and a selection from 0 to 5 is
    // already the whole text. With auto size on, the size cannot be edited for such a selection.
    const bool wholeText = first == 0 && end >= length - 1 && end > first;
    const bool sizeEnabled = !wholeText || !AutoSize();
    sizeEdit->parentWidget()->setEnabled(sizeEnabled);
    Action(ID_TEXT_SIZE_UP)->setEnabled(sizeEnabled);
    Action(ID_TEXT_SIZE_DOWN)->setEnabled(sizeEnabled);

    for (const EffectButton& effect : kEffectButtons) {
        CTextToolButton* button = Button(effect.id);
        const bool uniform = format.mask & effect.mask;
        button->SetIndeterminate(!uniform);
        button->setChecked(uniform && (format.effects & effect.effect));
    }

    colorButton->setIcon(Swatch(format.mask & CFM_COLOR ? ColorFromColorRef(format.color)
                                                         : palette().color(QPalette::Button)));

    if (opacityEdit->parentWidget()->isEnabled()) {
        // Rounds to the nearest percent, which undoes the truncation in OnOpacityTyped: 50 typed
        // is stored as 127, and 127 / 255 is 49.8%, shown as 50%.
        opacityEdit->setText(format.mask & CFM_OPACITY
                                 ? QString::asprintf("%g%%", std::floor(format.opacity / 255.0 * 100 + 0.5))
                                 : QString());
    }

    TextParaFormat para;
    para.mask = PFM_ALIGNMENT;
    // With an empty selection one character is asked for, so the paragraph at the caret answers.
    ThrowIfFailed(m_text->GetParaFormat(first, std::max<long>(1, end - first), &para));
    const int aligns[] = {ID_TEXT_ALIGN_LEFT, ID_TEXT_ALIGN_CENTER, ID_TEXT_ALIGN_RIGHT};
    for (int i = 0; i < 3; ++i) {
        CTextToolButton* button = Button(aligns[i]);
        const bool uniform = para.mask & PFM_ALIGNMENT;
        button->SetIndeterminate(!uniform);
        button->setChecked(uniform && para.alignment == DWORD(i));
    }
}

void CDesignEditTextDlg::ObjectChanged()
{
    // The control keeps its selection; setting it again lays the changed text out anew.
    const long start = editor->GetSelStart();
    const long end = editor->GetSelEnd();
    editor->SetSelStart(start);
    editor->SetSelEnd(end);
    editor->update();
    RefreshObjectTools();
    RefreshToolBar();
}

// Builds the table of tools that have a picture; the edits and the color button have handlers of
// their own. A handler that changes the layout ends in ObjectChanged, while the effect buttons
// only need RefreshToolBar.
CommandHandlers CDesignEditTextDlg::ToolCommands()
{
    const auto paragraphs = [this](DWORD alignment) {
        return [this, alignment] {
            const auto [first, end] = Selection();
            TextParaFormat para;
            para.mask = PFM_ALIGNMENT;
            para.alignment = alignment;
            ThrowIfFailed(m_text->SetParaFormat(first, std::max<long>(1, end - first), para));
            ObjectChanged();
        };
    };
    const auto block = [this](LONG where) {
        return [this, where] {
            ThrowIfFailed(m_text->SetVerticalAlignment(where));
            ObjectChanged();
        };
    };
    std::vector<CommandHandler> rows = {
        CommandHandler(ID_TEXT_AUTO_SIZE, "Automatic size",
                       [this] {
                           bool on = false;
                           ThrowIfFailed(m_text->GetAutoSize(&on));
                           ThrowIfFailed(m_text->SetAutoSize(!on));
                           ObjectChanged();
                       })
            .Picture(":/designer/text_auto_size"),
        CommandHandler(ID_TEXT_FITTING, "Shrink text to fit",
                       [this] {
                           if (m_layout) {
                               // The click has already flipped the check when this runs, so
                               // isChecked() is the wanted state. RefreshObjectTools shows any
                               // mode other than 0 as checked.
                               ThrowIfFailed(m_layout->SetFittingMode(Button(ID_TEXT_FITTING)->isChecked() ? 3 : 0));
                               ObjectChanged();
                           }
                       })
            .Picture(":/designer/text_fitting"),
        CommandHandler(ID_TEXT_SIZE_UP, "Larger", [this] { OnSizeStep(0.1); }).Picture(":/designer/text_size_up"),
        CommandHandler(ID_TEXT_SIZE_DOWN, "Smaller", [this] { OnSizeStep(-0.1); }).Picture(":/designer/text_size_down"),
        CommandHandler(ID_TEXT_ALIGN_LEFT, "Align left", paragraphs(PFA_LEFT)).Picture(":/designer/text_align_left"),
        CommandHandler(ID_TEXT_ALIGN_CENTER, "Center", paragraphs(PFA_CENTER)).Picture(":/designer/text_align_center"),
        CommandHandler(ID_TEXT_ALIGN_RIGHT, "Align right", paragraphs(PFA_RIGHT)).Picture(":/designer/text_align_right"),
        CommandHandler(ID_TEXT_VALIGN_TOP, "Top", block(TEXT_VALIGN_TOP)).Picture(":/designer/text_valign_top"),
        CommandHandler(ID_TEXT_VALIGN_CENTER, "Middle", block(TEXT_VALIGN_CENTER)).Picture(":/designer/text_valign_center"),
        CommandHandler(ID_TEXT_VALIGN_BOTTOM, "Bottom", block(TEXT_VALIGN_BOTTOM)).Picture(":/designer/text_valign_bottom"),
    };
    for (const EffectButton& effect : kEffectButtons) {
        rows.push_back(CommandHandler(effect.id, effect.tip,
                                      [this, effect] {
                                          CTextToolButton* button = Button(effect.id);
                                          // A mixed selection becomes all on, whatever the click did to the check.
                                          const bool on = button->IsIndeterminate() || button->isChecked();
                                          ApplyCharAttribute(effect.mask, &TextCharFormat::effects,
                                                             on ? effect.effect : 0);
                                          RefreshToolBar();
                                      })
                           .Picture(effect.picture));
    }
    return CommandHandlers(std::move(rows));
}

void CDesignEditTextDlg::OnCommand(int id)
{
    m_tools.Run(id);
    editor->setFocus();
}

// The index is ignored and the text of the edit is used, so a typed face that is not in the list
// works too.
void CDesignEditTextDlg::OnFontChosen(int)
{
    const QString face = fontList->currentText();
    if (face.isEmpty())
        return;
    TextCharFormat format;
    format.mask = CFM_FACE;
    format.SetFace(face);
    ApplyCharFormat(format);
    editor->update();
    editor->setFocus();
}

// Runs on each edit of the text: typing "12" without a frame applies 1 and then 12. Text that
// gives no usable size changes nothing. The tool bar is not refreshed here, as that would rewrite
// the edit while the user types.
void CDesignEditTextDlg::OnSizeTyped()
{
    const std::optional<double> typed = LeadingNumber(sizeEdit->text());
    if (!typed)
        return;
    TextSizeFrame frame;
    const bool framed = SizeFrame(&frame);
    const std::optional<double> size = TypedTextSize(*typed, framed ? &frame : nullptr);
    if (!size)
        return;
    ApplyCharAttribute(CFM_SIZE, &TextCharFormat::size, *size);
    editor->update();
}

// Steps the stored size, not the number shown in frame units, and never below 0.1. With no
// selection only the insert format changes, and the loop does not run.
void CDesignEditTextDlg::OnSizeStep(double step)
{
    auto [first, end] = Selection();
    if (first == end) {
        TextCharFormat insert;
        insert.mask = CFM_SIZE;
        ThrowIfFailed(m_text->GetInsertFormat(&insert));
        insert.mask = CFM_SIZE;
        insert.size = std::max(0.1, insert.size + step);
        ThrowIfFailed(m_text->SetInsertFormat(insert));
    }
    // Each run of one size moves by the step on its own.
    while (first < end) {
        // Looks for the longest stretch from first with one size by dropping characters from the
        // end. For sizes 1, 1, 2 and a step of 0.1, three characters are mixed and two are
        // uniform, so those become 1.1; then the third becomes 2.1. The mask is set before each
        // read because the read clears it for mixed sizes.
        long runEnd = end;
        TextCharFormat format;
        for (;;) {
            format.mask = CFM_SIZE;
            ThrowIfFailed(m_text->GetCharFormat(first, runEnd - first, &format));
            if ((format.mask & CFM_SIZE) || runEnd - first <= 1)
                break;
            --runEnd;
        }
        format.mask = CFM_SIZE;
        format.size = std::max(0.1, format.size + step);
        ThrowIfFailed(m_text->SetCharFormat(first, runEnd - first, format));
        first = runEnd;
    }
    editor->update();
    RefreshToolBar();
    editor->setFocus();
}

void CDesignEditTextDlg::OnOpacityTyped()
{
    const std::optional<double> percent = LeadingNumber(opacityEdit->text());
    if (!percent)
        return;
    // Percent becomes a byte by truncation: 50 gives 127.5 and is stored as 127. Values above 100
    // give 255 and negative ones 0.
    ApplyCharAttribute(CFM_OPACITY, &TextCharFormat::opacity,
                       USHORT(std::trunc(std::clamp(*percent / 100, 0.0, 1.0) * 255)));
    editor->update();
}

// Starts from the number shown, or from 100% when the edit is empty, as it is for mixed opacities.
// "50%" with one step up becomes "51%". setText raises no textEdited, so OnOpacityTyped is called
// here to apply it.
void CDesignEditTextDlg::OnOpacityStep(int steps)
{
    const double shown = std::clamp(LeadingNumber(opacityEdit->text()).value_or(100) / 100, 0.0, 1.0);
    const double fraction = std::clamp(shown + 0.01 * steps, 0.0, 1.0);
    opacityEdit->setText(G(fraction * 100) + QLatin1Char('%'));
    OnOpacityTyped();
    editor->setFocus();
}

// Moves by five percent points and stops at 0: "10%" goes up to "15%", and an empty edit counts as
// 0. Only the text changes here.
void CDesignEditTextDlg::OnKerningStep(int steps)
{
    const double shown = std::max(0.0, LeadingNumber(kerningEdit->text()).value_or(0) / 100);
    kerningEdit->setText(G(std::max(0.0, shown + 0.05 * steps) * 100) + QLatin1Char('%'));
    editor->setFocus();
}

void CDesignEditTextDlg::OnColor()
{
    const TextCharFormat current = SelectionFormat();
    // A selection of mixed colors has no color to start from, so the dialog opens on black.
    // Nothing is applied unless the user accepts.
    QColorDialog dialog(current.mask & CFM_COLOR ? ColorFromColorRef(current.color) : QColor(Qt::black), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyCharAttribute(CFM_COLOR, &TextCharFormat::color, DWORD(ColorRefFromColor(dialog.selectedColor())));
    editor->update();
    RefreshToolBar();
    editor->setFocus();
}
