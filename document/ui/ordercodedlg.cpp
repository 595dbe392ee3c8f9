/*
 * Builds an order code from the keyboard, one part at a time, in a single edit field. m_state says
 * which part the field holds. A key such as Tab or dot runs ReadEntry, then Commit, which adds the
 * part to m_packageText or m_itemsText; then the handler sets the next state and calls Refresh.
 * That order matters, because Commit decides by the state being left. Dialogs with an offer and
 * those without take different paths through the states, in two key handlers. UpdateTexts derives
 * the prompt, help and preview from the shared members.
 */
#include "document/ui/ordercodedlg.h"

#include "controls/dialogunits.h"
#include "controls/namedcontrol.h"
#include "document/store/ordercode.h"
#include "document/ui/customerdlg.h"
#include "foundation/options.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// Indexed by m_state - 1, so the texts have to stay in the order of the states, which count from
// 1: the eighth, "Set copies", belongs to ItemCopies.
const char* const kPrompts[] = {
    "Set package code",        "Set package copies",    "Set portrait pack item", "Set portrait pack layout",
    "Set portrait pack item",  "Set portrait pose",     "Set portrait view",      "Set copies",
    "Set composite subtype",   "Set composite version", "Set group subtype",      "Set group version",
};

const QChar kMiddleDot(0x00B7);

// The entry as copies: N when it reads as a number.
int Copies(const CStringW& entry)
{
    bool ok = false;
    const int copies = AsQString(entry).trimmed().toInt(&ok);
    // Text that is no number gives 0, which Commit treats like 1: no suffix is added. " 3" gives
    // 3.
    return ok ? copies : 0;
}

CStringW CopiesText(int copies) { return AsCString(QStringLiteral(".%1").arg(copies)); }

bool IsEnter(const QKeyEvent& key) { return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter; }

bool IsCtrl(const QKeyEvent& key, Qt::Key letter)
{
    // Alt is ruled out because AltGr can arrive as Ctrl+Alt.
    return (key.modifiers() & Qt::ControlModifier) && !(key.modifiers() & Qt::AltModifier) && key.key() == letter;
}

// The "+" of the main keyboard, which shares its key with "=" on many layouts.
bool IsCtrlPlus(const QKeyEvent& key)
{
    // Shift is not looked at, so this works whether or not "+" needs Shift.
    return (key.modifiers() & Qt::ControlModifier) && !(key.modifiers() & Qt::KeypadModifier) &&
           (key.key() == Qt::Key_Plus || key.key() == Qt::Key_Equal);
}

// A typed character; keys such as Tab, Enter and Backspace are not.
QChar TypedChar(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return QChar();
    const QString text = key.text();
    return text.size() == 1 && text.at(0).isPrint() ? text.at(0) : QChar();
}

} // namespace

COrderCodeDlg::COrderCodeDlg(const COffer& offer, QWidget* parent)
    : QDialog(parent), m_hasOffer(true), m_startWithPackage(true), m_offer(offer)
{
    Build();
}

COrderCodeDlg::COrderCodeDlg(bool startWithPackage, const CPackages& jobPackages, QWidget* parent)
    : QDialog(parent), m_startWithPackage(startWithPackage), m_jobPackages(jobPackages)
{
    Build();
}

void COrderCodeDlg::Build()
{
    setWindowTitle(QStringLiteral("Order"));
    const DialogUnits units(font());
    // A label with an id gets it as its object name, which label() searches for; id 0 leaves the
    // label unnamed.
    const auto text = [this](int id, Qt::Alignment alignment, const QString& shown = QString()) {
        auto* label = new QLabel(shown, this);
        if (id)
            label->setObjectName(QString::number(id));
        label->setAlignment(alignment | Qt::AlignVCenter);
        return label;
    };

    m_prompt = text(IDC_PROMPT, Qt::AlignLeft);
    m_prompt->setGeometry(units.rect(7, 7, 133, 9));
    m_entryEdit = Named(new QLineEdit(this), IDC_ENTRY);
    m_entryEdit->setGeometry(units.rect(7, 18, 133, 12));
    // The filter lets the dialog see Tab, Enter and the other keys before the field does; without
    // it Tab would be handled as a focus change.
    m_entryEdit->installEventFilter(this);
    m_packageName = text(IDC_PACKAGE_NAME, Qt::AlignHCenter);
    QFont bold = font();
    bold.setBold(true);
    m_packageName->setFont(bold);
    m_packageName->setGeometry(units.rect(7, 32, 133, 9));
    text(0, Qt::AlignHCenter, QStringLiteral("then press"))->setGeometry(units.rect(7, 43, 133, 9));

    // The help shows up to eight lines; where the font's lines are taller than the template
    // allowed for, the box and everything under it move down.
    m_help = text(IDC_HELP, Qt::AlignHCenter);
    m_help->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const int helpHeight = std::max(units.y(47), fontMetrics().lineSpacing() * 8);
    m_help->setGeometry(units.x(8), units.y(54), units.x(131), helpHeight);
    // The template's box ends at 54 + 47 = 101 units, so below is the excess in pixels. If 54, 47
    // and 101 units come to 88, 76 and 164 pixels and a line takes 16, the box is 128 high and
    // below is 88 + 128 - 164 = 52. The + 1 is needed because QRect::bottom is the last row inside
    // the box.
    int below = m_help->geometry().bottom() + 1 - units.y(101);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(units.rect(7, 104, 133, 2).translated(0, below));
    m_preview = text(IDC_PREVIEW, Qt::AlignHCenter);
    m_preview->setGeometry(units.rect(7, 109, 133, 10).translated(0, below));
    text(0, Qt::AlignHCenter, QStringLiteral("Ctrl+Plus for customer details"))
        ->setGeometry(units.rect(7, 127, 133, 9).translated(0, below));
    // An SQL job without an offer still takes codes, but they cannot become orders yet.
    if (m_hasOffer && !m_offer.Present) {
        m_noOffer = text(0, Qt::AlignHCenter, QString::fromLatin1(kNoOfferNote));
        m_noOffer->setWordWrap(true);
        m_noOffer->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        const int height = m_noOffer->heightForWidth(units.x(133));
        m_noOffer->setGeometry(units.x(7), units.y(139) + below, units.x(133), height);
        below += height + units.y(4);
    }
    setFixedSize(units.x(147), units.y(145) + below);

    connect(m_entryEdit, &QLineEdit::textChanged, this, [this] { UpdateTexts(); });

    // Set before UpdateTexts, which needs a state from 1 up to index the prompts.
    m_state = m_startWithPackage ? PackageCode : PortraitLayout;
    UpdateTexts();
    m_entryEdit->setFocus();
}

QLabel* COrderCodeDlg::label(int id) const { return findChild<QLabel*>(QString::number(id)); }

void COrderCodeDlg::ReadEntry() { m_entry = AsCString(m_entryEdit->text()); }

void COrderCodeDlg::Beep()
{
    ++m_beeps;
    QApplication::beep();
}

bool COrderCodeDlg::IsKnownPackage(const CStringW& code)
{
    if (m_hasOffer)
        return m_offer.FindPackageIndex(code) >= 0;
    return !code.empty() && m_jobPackages.HasPackage(code);
}

// Every state but PackageCode passes. A package code must not be empty, and with CheckPreOrders on
// it must also be known.
bool COrderCodeDlg::IsAcceptable()
{
    if (m_state != PackageCode)
        return true;
    return !m_entry.empty() && (!GetOptions().CheckPreOrders || IsKnownPackage(m_entry));
}

// Adds the entry to the code in the form its state asks for. force writes a part even when it is
// empty, so that later parts keep their place: item 5, no pose and view 2 become "/P%5", "%" and
// "%2", together /P%5%%2. The answer is false just for a package code refused under
// CheckPreOrders, and nothing is changed then.
bool COrderCodeDlg::Commit(bool force)
{
    const auto append = [this](const char16_t* prefix) { m_itemsText += prefix + m_entry; };
    switch (m_state) {
    case PackageCode:
        if (GetOptions().CheckPreOrders && (m_entry.empty() || !IsKnownPackage(m_entry)))
            return false;
        // Assigned, not appended, so coming back to this state replaces the package. The handlers
        // therefore put m_packageText into the entry when they return here.
        m_packageText = m_entry;
        return true;
    case PackageCopies:
    case ItemCopies:
        // One copy is implied and gets no suffix; 3 adds ".3" to the package or to the items.
        if (const int copies = Copies(m_entry); copies > 1)
            (m_state == PackageCopies ? m_packageText : m_itemsText) += CopiesText(copies);
        return true;
    case PortraitItem:
    case PortraitLayout:
    case PortraitPackItem:
    case PortraitPose:
    case PortraitView:
        if (force || !m_entry.empty())
            append(m_state == PortraitItem ? u"/P%" : m_state == PortraitLayout ? u"/P" : u"%");
        return true;
    case CompositeSubtype:
    case CompositeVersion:
    case GroupSubtype:
    case GroupVersion:
        // Without an offer an empty subtype still adds "/C" or "/G". With one, an empty entry that
        // is not forced adds nothing.
        if (!m_hasOffer || force || !m_entry.empty()) {
            append(m_state == CompositeSubtype ? u"/C" : m_state == GroupSubtype ? u"/G" : u"%");
        }
        return true;
    default:
        return true;
    }
}

// Runs at each edit and from Refresh, and reads the entry first, so that m_entry matches the field
// when the texts are worked out.
void COrderCodeDlg::UpdateTexts()
{
    ReadEntry();
    QString help;
    const auto add = [&help](bool shown, const char* text) {
        if (shown)
            help += QLatin1String(text) + QLatin1Char('\n');
    };
    const int s = m_state;
    QString packageName;
    if (m_hasOffer) {
        const bool acceptable = IsAcceptable();
        if (s == PackageCode && acceptable) {
            const int index = m_offer.FindPackageIndex(m_entry);
            if (index >= 0)
                packageName = AsQString(m_offer.Packages.at(index).Name);
        }
        add(acceptable && s != PackageCopies, "dot to set copies");
        add(acceptable && (s == PackageCode || s == PackageCopies), "Tab to set item");
        add(acceptable && (s == PortraitItem || s == PortraitPackItem), "Tab to set pose");
        add(acceptable && s == PortraitPose, "Tab to set view");
        add(acceptable && s != CompositeSubtype && s != CompositeVersion, "Ctrl+C to set composite options");
        add(s == CompositeSubtype, "Tab to set composite version");
        add(s == GroupSubtype, "Tab to set group version");
        add(acceptable && s != GroupSubtype && s != GroupVersion, "Ctrl+G to set group options");
        add(acceptable, "Enter to accept");
    } else {
        add(s == PortraitLayout && !m_entry.empty(), "Tab to set pack item");
        add(s == PortraitPackItem, "Tab to set pose");
        add(s == PortraitPose, "Tab to set view");
        add(s == CompositeSubtype, "Tab to set composite version");
        add(s == GroupSubtype, "Tab to set group version");
        add(s != ItemCopies, "dot to set copies");
        add(s == ItemCopies, "Ctrl+P to add another portrait pack");
        add(s == PackageCode, "Tab to add portrait pack");
        add(s == PackageCopies || (s >= CompositeSubtype && s <= GroupVersion), "Ctrl+P to add portrait pack");
        add(s != CompositeSubtype && s != CompositeVersion, "Ctrl+C to add composite");
        add(s != GroupSubtype && s != GroupVersion, "Ctrl+G to add group");
        add(s != PackageCode && m_packageText.empty(), "/ to set package code");
        // Enter is offered once there is a committed part or an entry; a first portrait layout
        // does not count until it is committed.
        add(!m_packageText.empty() || !m_itemsText.empty() || (s != PortraitLayout && !m_entry.empty()),
            "Enter to accept");
    }
    help += QStringLiteral("Esc to cancel");

    m_prompt->setText(QLatin1String(kPrompts[s - 1]));
    m_help->setText(help);
    m_packageName->setText(packageName);
    // Just the committed parts are shown; the entry joins them when a key commits it.
    m_preview->setText(PreviewText(m_packageText + m_itemsText));
}

// A line with package code A, 2 copies and a portrait item "%5" is shown as [A].2 pp(·5). A copy
// count of 1 is left out, and a composite or group without a code is shown by its bare short name.
QString COrderCodeDlg::PreviewText(const CStringW& code)
{
    COrderCode parsed;
    parsed.Parse(code, false); // what parsed before a failure is shown
    QStringList lines;
    for (const COrderCodeLine& line : parsed.lines) {
        QString shown;
        if (!line.packageCode.empty()) {
            shown += QLatin1Char('[') + AsQString(line.packageCode) + QLatin1Char(']');
            if (line.copies != 1)
                shown += QStringLiteral(".%1").arg(line.copies);
            shown += QLatin1Char(' ');
        }
        QStringList items;
        for (const COrderCodeItem& item : line.items) {
            const QString itemCode = AsQString(item.code);
            QString text;
            switch (item.kind) {
            case OrderItemPortrait: text = QStringLiteral("pp(%1)").arg(itemCode); break;
            case OrderItemComposite:
                text = itemCode.isEmpty() ? QStringLiteral("cmp") : QStringLiteral("cmp(%1)").arg(itemCode);
                break;
            case OrderItemGroup:
                text = itemCode.isEmpty() ? QStringLiteral("grp") : QStringLiteral("grp(%1)").arg(itemCode);
                break;
            default: break;
            }
            text.replace(QLatin1Char('%'), kMiddleDot);
            if (item.copies != 1)
                text += QStringLiteral(".%1").arg(item.copies);
            items << text;
        }
        lines << shown + items.join(QLatin1Char(' '));
    }
    return lines.join(QStringLiteral(" / "));
}

void COrderCodeDlg::Refresh()
{
    {
        // setText would run UpdateTexts through textChanged, but not if the text stays the same.
        // Blocking the signal and calling UpdateTexts once covers both cases, such as a new state
        // with the entry kept.
        const QSignalBlocker quiet(m_entryEdit);
        m_entryEdit->setText(AsQString(m_entry));
    }
    UpdateTexts();
    // With all of it selected, the next digit replaces the suggested value: typing 3 over "1"
    // gives 3, not 13.
    m_entryEdit->selectAll();
}

void COrderCodeDlg::EditCustomer()
{
    ReadEntry();
    CCustomerDlg dialog(m_customer, this);
    if (dialog.exec() == QDialog::Accepted)
        m_customer = dialog.Record();
}

// True means the key is used up; false hands it on to the field. For a known package A, typing A,
// Tab, 5, Tab, 2, Tab, 3, Enter commits "A", "/P%5", "%2" and "%3", so the code is A/P%5%2%3.
bool COrderCodeDlg::HandleKeyWithOffer(const QKeyEvent& key)
{
    const QChar typed = TypedChar(key);
    if (typed == QLatin1Char('.')) {
        ReadEntry();
        // The copies asked for next belong to the package, whichever state the dot was typed in. A
        // code that is not acceptable keeps its state, and Refresh selects it for retyping.
        if (IsAcceptable()) {
            if (!Commit(false)) {
                Beep();
                return true;
            }
            m_entry = u"1";
            m_state = PackageCopies;
        }
        Refresh();
        return true;
    }
    // Commit writes the "%" between parts itself, so a typed one is swallowed.
    if (typed == QLatin1Char('%'))
        return true;
    if (!typed.isNull() && m_state == ItemCopies && !typed.isDigit())
        return true;

    if (key.key() == Qt::Key_Tab && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        ReadEntry();
        // The answer of Commit can be ignored, since only PackageCode can refuse and commitInto is
        // not used there. Where empty is false, the last value stays in the field, selected, as a
        // suggestion for the next part.
        const auto commitInto = [this](int state, bool empty) {
            Commit(true);
            if (empty)
                m_entry.clear();
            m_state = state;
        };
        switch (m_state) {
        case PackageCode:
        case PackageCopies:
            if (m_state == PackageCode && m_entry.empty())
                break;
            if (!Commit(true)) {
                Beep();
                return true;
            }
            m_entry.clear();
            m_state = PortraitItem;
            break;
        case PortraitItem:
        case PortraitPackItem: commitInto(PortraitPose, true); break;
        case PortraitPose: commitInto(PortraitView, false); break;
        case PortraitView:
        case CompositeVersion:
        case GroupVersion:
            // Back at the package code, the entry shows the package's code: Enter then
            // keeps it instead of taking the last value typed as the package.
            commitInto(PackageCode, false);
            m_entry = m_packageText;
            break;
        case CompositeSubtype: commitInto(CompositeVersion, false); break;
        case GroupSubtype: commitInto(GroupVersion, false); break;
        default: return true; // 4 and 8
        }
        Refresh();
        return true;
    }
    const bool composite = IsCtrl(key, Qt::Key_C);
    if (composite || IsCtrl(key, Qt::Key_G)) {
        ReadEntry();
        const bool open = composite ? m_state != CompositeSubtype && m_state != CompositeVersion
                                    : m_state != GroupSubtype && m_state != GroupVersion;
        // False leaves Ctrl+C to the field, where it copies the selected text.
        if (!open || !IsAcceptable())
            return false;
        Commit(false);
        m_entry.clear();
        m_state = composite ? CompositeSubtype : GroupSubtype;
        Refresh();
        return true;
    }
    return false;
}

// Here copies go to the items text, and a portrait pack starts with its layout. From
// PortraitLayout, typing 4, Tab, 5, Tab, 2, Tab, 3, Tab, 2, Enter commits "/P4", "%5", "%2", "%3"
// and ".2", together /P4%5%2%3.2.
bool COrderCodeDlg::HandleKeyWithoutOffer(const QKeyEvent& key)
{
    const QChar typed = TypedChar(key);
    if (typed == QLatin1Char('.')) {
        ReadEntry();
        if (m_state == ItemCopies || !m_entry.empty()) {
            Commit(false);
            // A suggested 1 that is left as it is adds no suffix.
            m_entry = u"1";
            m_state = m_state == ItemCopies ? PortraitLayout : ItemCopies;
        }
        Refresh();
        return true;
    }
    if (typed == QLatin1Char('%'))
        return true;
    if (key.key() == Qt::Key_Slash && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        ReadEntry();
        Commit(false);
        // The package entered so far is offered for editing, because Commit in this state
        // overwrites it.
        m_entry = m_packageText;
        m_state = PackageCode;
        Refresh();
        return true;
    }
    // A letter among the digits would make Copies return 0 and lose the number.
    if (!typed.isNull() && m_state == ItemCopies && !typed.isDigit())
        return true;

    if (key.key() == Qt::Key_Tab && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (m_state == PackageCopies || m_state == PortraitItem)
            return true;
        ReadEntry();
        switch (m_state) {
        case PackageCode:
        case ItemCopies:
            Commit(false);
            m_entry.clear();
            m_state = PortraitLayout;
            break;
        case PortraitLayout:
            if (!m_entry.empty()) {
                Commit(false);
                m_entry.clear();
                m_state = PortraitPackItem;
            }
            break;
        case PortraitPackItem:
            // Forced, so that an empty pack item still leaves its "%" before the pose.
            Commit(true);
            m_state = PortraitPose;
            break;
        case PortraitPose:
            Commit(true);
            m_state = PortraitView;
            break;
        case PortraitView:
        case CompositeVersion:
        case GroupVersion:
            // The copies start at one rather than at the last value typed.
            Commit(false);
            m_entry = u"1";
            m_state = ItemCopies;
            break;
        case CompositeSubtype:
            Commit(true);
            m_state = CompositeVersion;
            break;
        case GroupSubtype:
            Commit(true);
            m_state = GroupVersion;
            break;
        default: break;
        }
        Refresh();
        return true;
    }
    const bool composite = IsCtrl(key, Qt::Key_C);
    if (composite || IsCtrl(key, Qt::Key_G)) {
        if (composite ? m_state == CompositeSubtype || m_state == CompositeVersion
                      : m_state == GroupSubtype || m_state == GroupVersion)
            return false;
        ReadEntry();
        Commit(false);
        m_entry.clear();
        m_state = composite ? CompositeSubtype : GroupSubtype;
        Refresh();
        return true;
    }
    if (IsCtrl(key, Qt::Key_P)) {
        ReadEntry();
        // No layout has been typed that could be committed, so the key goes on to the field.
        if (m_state == PortraitLayout && m_entry.empty())
            return false;
        Commit(false);
        m_entry.clear();
        m_state = PortraitLayout;
        Refresh();
        return true;
    }
    return false;
}

bool COrderCodeDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_entryEdit && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (IsCtrlPlus(key)) {
            EditCustomer();
            return true;
        }
        if (IsEnter(key) && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            accept();
            return true;
        }
        // Neither handler takes Esc, so it goes on to QDialog, which rejects the dialog.
        return m_hasOffer ? HandleKeyWithOffer(key) : HandleKeyWithoutOffer(key);
    }
    return QDialog::eventFilter(watched, event);
}

void COrderCodeDlg::accept()
{
    ReadEntry();
    // Enter commits the part still in the field. A refused package code keeps the dialog open with
    // the entry unchanged.
    if (!Commit(false)) {
        Beep();
        return;
    }
    QDialog::accept();
}
