/*
 * Lets the user pick season, workspace, offer and expiry for an upload and edit the portal's
 * offers. The two filters decide which offers LoadOffers lists; selecting one shows it through
 * m_cache, which reads each offer once. Edits collect in the controls and in m_working,
 * CommitOffer moves them into the cache, and accept sends the cache's changes before it fills in
 * the settings. While m_filling is set, the handlers ignore signals caused by the code itself. Run
 * loads the lists before it opens the dialog, and the hook set at the end hands the settings back
 * only after acceptance.
 */
#include "portal/portaluploaddlg.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/griditem.h"
#include "controls/picklist.h"
#include "controls/okcancel.h"
#include "foundation/collation.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "foundation/texthelpers.h"
#include "platform/httpclient.h"
#include "platform/prompt.h"
#include "portal/portalfailure.h"
#include "portal/portalxml.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace portal {

namespace {

const QString kNever = QStringLiteral("Never");
const QString kReadError = QStringLiteral("Error reading from server.");
// Names the action in the box when a request started from the dialog's controls brings no answer;
// accept uses words of its own.
const QString kDialogAction = QStringLiteral("Reading the offers from the portal");
const QString kNone = QStringLiteral("[none]");
constexpr uint32_t kPackageBackground = 0x00E0E0E0; // RGB(224, 224, 224)

// The buddy receives the focus when the user presses the letter marked with & in the text.
QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

void ShowWarning(const QString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

} // namespace

// Builds the controls and connects them but asks the portal for nothing; OnInitDialog does the
// loading. As the signals are connected before any list is filled, the filling code has to hold
// them off with m_filling.
CPortalUploadDlg::CPortalUploadDlg(QWidget* parent, const CPortalUploadSettings& settings, CPortalClient& client)
    : QDialog(parent), m_settings(settings), m_client(client)
{
    setWindowTitle(QStringLiteral("Upload"));
    setObjectName(QStringLiteral("CPortalUploadDlg"));
    m_season = new QComboBox(this);
    m_workspace = new QComboBox(this);
    m_offers = new CPickList(this);
    m_live = new QCheckBox(QStringLiteral("Is &live"), this);
    m_expirySet = new QCheckBox(this);
    m_expirySet->setToolTip(QStringLiteral("Expires"));
    m_expiry = new QDateTimeEdit(this);
    m_expiry->setCalendarPopup(true);
    m_code = new QLineEdit(this);
    m_name = new QLineEdit(this);
    m_prices = new CGridCtrl(this, 4129);
    m_copy = new QPushButton(QStringLiteral("Create a &copy of offer"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete offer"), this);
    auto* buttons = MakeOkCancel(this, &m_ok);

    auto* filters = new QGridLayout;
    filters->addWidget(Label(QStringLiteral("&Season"), m_season, this), 0, 0);
    filters->addWidget(m_season, 0, 1);
    filters->addWidget(Label(QStringLiteral("&Workspace"), m_workspace, this), 1, 0);
    filters->addWidget(m_workspace, 1, 1);
    auto* online = new QGroupBox(QStringLiteral("Online"), this);
    auto* onlineLayout = new QGridLayout(online);
    onlineLayout->addWidget(m_live, 0, 0, 1, 3);
    onlineLayout->addWidget(Label(QStringLiteral("E&xpires on"), m_expiry, this), 1, 0);
    onlineLayout->addWidget(m_expirySet, 1, 1);
    onlineLayout->addWidget(m_expiry, 1, 2);
    auto* top = new QHBoxLayout;
    top->addLayout(filters, 1);
    top->addWidget(online, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* left = new QVBoxLayout;
    left->addWidget(Label(QStringLiteral("&Offers"), m_offers, this));
    left->addWidget(m_offers, 1);
    auto* details = new QGroupBox(QStringLiteral("Offer details"), this);
    auto* detailsLayout = new QGridLayout(details);
    detailsLayout->addWidget(Label(QStringLiteral("Cod&e"), m_code, this), 0, 0);
    detailsLayout->addWidget(m_code, 0, 1);
    detailsLayout->addWidget(Label(QStringLiteral("&Name"), m_name, this), 1, 0);
    detailsLayout->addWidget(m_name, 1, 1);
    detailsLayout->addWidget(Label(QStringLiteral("&Prices"), m_prices, this), 2, 0, Qt::AlignTop);
    detailsLayout->addWidget(m_prices, 2, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 1);
    middle->addWidget(details, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_copy);
    bottom->addWidget(m_delete);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(DialogUnitsToPixelsX(388), DialogUnitsToPixelsY(216));

    // The clicked signal does not fire for setChecked, so OnInitDialog calls OnLiveClicked itself.
    connect(m_live, &QCheckBox::clicked, this, [this] { RunPortalCommand(kDialogAction, [this] { OnLiveClicked(); }); });
    // SetExpiryDisplay ticks this box too. It changes m_display first, so the comparison here
    // finds the state already reached and the two do not call each other without end.
    connect(m_expirySet, &QCheckBox::toggled, this, [this](bool set) {
        if (!set && m_display != ExpiryDisplay::Never)
            SetExpiryDisplay(ExpiryDisplay::Never);
        else if (set && m_display != ExpiryDisplay::Date)
            SetExpiryDisplay(ExpiryDisplay::Date);
    });
    connect(m_expiry, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        if (!m_filling && m_display != ExpiryDisplay::Date && value != m_expiry->minimumDateTime())
            SetExpiryDisplay(ExpiryDisplay::Date);
    });
    const auto filter = [this] {
        if (!m_filling)
            RunPortalCommand(kDialogAction, [this] { OnFilterChange(); });
    };
    connect(m_season, QOverload<int>::of(&QComboBox::currentIndexChanged), this, filter);
    connect(m_workspace, QOverload<int>::of(&QComboBox::currentIndexChanged), this, filter);
    // Moving through the list may need a request for the offer, hence the portal wrapper.
    connect(m_offers, &CPickList::currentChanged, this, [this] {
        if (!m_filling)
            RunPortalCommand(kDialogAction, [this] { OnOfferSelChange(); });
    });
    // Picking an offer acts like the OK button; accept checks for itself whether OK is enabled.
    connect(m_offers, &CPickList::picked, this, [this] { accept(); });
    // The textEdited signal comes only from typing, not from setText, so showing an offer does not
    // mark it as edited.
    connect(m_code, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    connect(m_copy, &QPushButton::clicked, this, [this] { RunPortalCommand(kDialogAction, [this] { OnCopyOffer(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { RunPortalCommand(kDialogAction, [this] { OnDeleteOffer(); }); });
    connect(m_prices, &CGridCtrl::Notify, this, [this](const GridNotify& notify) { OnGridNotify(notify); });
}

CPortalUploadDlg::~CPortalUploadDlg() = default;

// True when the reply has a success status and the wanted type. On false the user has already been
// told, so callers just give up. A null contentType skips the test of the type.
bool CPortalUploadDlg::CheckReply(const CPortalResponse& reply, const char* contentType)
{
    if (!reply.IsSuccess()) {
        ShowPortalStatusError(kReadError, reply, MB_ICONWARNING);
        return false;
    }
    if (contentType && reply.contentType != QByteArray(contentType)) {
        ShowWarning(tr("Error reading from server.\n\nUnexpected '%1' response type")
                        .arg(QString::fromLatin1(reply.contentType)) +
                    QStringLiteral("\n\nCheck that the address in Options > Portal names the portal and not "
                                   "another web server."));
        return false;
    }
    return true;
}

// Fills a filter combo and the key list that goes with it. A refused reply leaves both as they
// were and returns false; a document that cannot be read is reported, and the combo is then filled
// from whatever is in entries, at least with "[none]".
bool CPortalUploadDlg::LoadList(const QString& path, const char* root, const char* element, QComboBox* combo,
                                QStringList& keys, const QString& current)
{
    const CPortalResponse reply = m_client.Get(path);
    if (!CheckReply(reply, "text/xml"))
        return false;
    // Clearing, filling and selecting below would otherwise each start OnFilterChange and a
    // request for offers.
    m_filling = true;
    combo->clear();
    keys.clear();
    QList<PortalListEntry> entries;
    try {
        ReadPortalList(reply.body, root, element, entries);
    } catch (const std::exception& error) {
        ShowUnreadableAnswer(kReadError, reply, error);
    }
    // The combo is sorted: entries carry their key's index.
    std::vector<std::pair<QString, int>> sorted;
    QString selectedKey;
    bool selected = false;
    for (const PortalListEntry& entry : entries) {
        keys.append(entry.key);
        sorted.emplace_back(entry.DisplayText(), keys.size() - 1);
        // The current key wins over the portal's default, whichever comes first, and of several
        // defaults the first counts. With B as default and C as current, B is selected for a
        // moment and then replaced by C.
        if (entry.key == current) {
            selectedKey = entry.key;
            selected = true;
        } else if (!selected && entry.isDefault) {
            selectedKey = entry.key;
            selected = true;
        }
    }
    // Keys stay in the portal's order while the texts are sorted, which is why each text takes its
    // index along. Entries with equal texts keep their order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return CollatesBefore(a.first, b.first); });
    for (const auto& entry : sorted)
        combo->addItem(entry.first, entry.second);
    // The empty key goes behind the real ones, so no index given out above shifts: after three
    // entries it has index 3, though its row is the first. It is inserted after the sorting to
    // stay at the top.
    keys.append(QString());
    combo->insertItem(0, kNone, keys.size() - 1);
    int index = 0;
    if (selected) {
        // Row 0 is "[none]" and needs no test. The row is found by its key because the sorting has
        // moved the entries; without a match "[none]" stays selected.
        for (int i = 1; i < combo->count(); ++i) {
            if (keys.value(combo->itemData(i).toInt()) == selectedKey)
                index = i;
        }
    }
    combo->setCurrentIndex(index);
    // A count of 1 means that "[none]" is alone and there is nothing to choose.
    combo->setEnabled(combo->count() != 1);
    m_filling = false;
    return true;
}

bool CPortalUploadDlg::LoadSeasons(const QString& current)
{
    return LoadList(QStringLiteral("orvalline/seasons"), "seasons", "season", m_season, m_seasonKeys, current);
}

bool CPortalUploadDlg::LoadWorkspaces(const QString& current)
{
    return LoadList(QStringLiteral("orvalline/workspaces"), "workspaces", "workspace", m_workspace, m_workspaceKeys,
                    current);
}

// An empty key means either that nothing is selected or that "[none]" is.
QString CPortalUploadDlg::SelectedKey(QComboBox* combo, const QStringList& keys) const
{
    return combo->currentIndex() < 0 ? QString() : keys.value(combo->currentData().toInt());
}

// The key of the row selected in the list. While the selection changes it is already the new
// offer, whereas m_currentKey still names the one shown in the fields.
QString CPortalUploadDlg::CurrentOfferKey() const
{
    const int current = m_offers->GetCurSel();
    return current < 0 ? QString() : m_offers->GetItemData(current).toString();
}

// Lists the active offers for the chosen season and workspace and selects one: the wanted offer if
// it is still there, else the first default, else the first row. A refused reply leaves the list
// and the fields empty.
bool CPortalUploadDlg::LoadOffers(const QString& wanted)
{
    const QString query = OffersQuery(SelectedKey(m_season, m_seasonKeys), SelectedKey(m_workspace, m_workspaceKeys));
    const CPortalResponse reply = m_client.Get(QStringLiteral("orvalline/offers") + query);
    if (!CheckReply(reply, "text/xml")) {
        // Removing the rows can change the selection, which must not start the loading of another
        // offer.
        m_filling = true;
        m_offers->RemoveAllItems();
        m_filling = false;
        ClearOffer();
        return false;
    }
    m_filling = true;
    m_offers->SetRedraw(false);
    m_offers->RemoveAllItems();
    QList<PortalListEntry> entries;
    try {
        ReadPortalList(reply.body, "offers", "offer", entries);
    } catch (const std::exception& error) {
        ShowUnreadableAnswer(kReadError, reply, error);
    }
    // Inactive offers are dropped before the rows are made, so they can be neither selected nor
    // counted.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const PortalListEntry& e) { return !e.isActive; }),
                  entries.end());
    // Sorting comes before adding, so the index AddItem returns can be kept as the row to select.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PortalListEntry& a, const PortalListEntry& b) {
                         return CollatesBefore(a.DisplayText(), b.DisplayText());
                     });
    // If the wanted key is missing and rows 2 and 5 are defaults, chosen stays -1 through the loop
    // and then becomes 2.
    int chosen = -1;
    int firstDefault = -1;
    for (const PortalListEntry& entry : entries) {
        const int index = m_offers->AddItem(entry.DisplayText(), 0, false);
        m_offers->SetItemData(index, entry.key);
        if (entry.key == wanted)
            chosen = index;
        if (entry.isDefault && firstDefault < 0)
            firstDefault = index;
    }
    if (chosen < 0)
        chosen = firstDefault;
    m_offers->setEnabled(m_offers->GetCount() != 1);
    m_offers->SetRedraw(true);
    // Released before the selection is set, so that currentChanged may show the offer in the usual
    // way.
    m_filling = false;
    if (m_offers->GetCount() > 0) {
        m_offers->SetCurSel(chosen < 0 ? 0 : chosen);
        // The signal from SetCurSel may have shown the offer already. The direct call is for the
        // case where it did not, as when the selected row was the current one before.
        if (CurrentOfferKey() != m_currentKey || m_currentKey.isEmpty())
            OnOfferSelChange();
    } else {
        // With no rows left, this commits pending edits and clears the fields.
        OnOfferSelChange();
    }
    return true;
}

// Reads one offer from the portal without touching the cache or the controls. Callers pass a fresh
// offer and drop it when the result is false.
bool CPortalUploadDlg::LoadOffer(const QString& key, CPortalOffer& offer)
{
    const CPortalResponse reply = m_client.Get(QStringLiteral("orvalline/offers/") + PercentEncode(key.toUtf8()));
    if (!CheckReply(reply, "text/xml"))
        return false;
    try {
        return ReadOfferDocument(reply.body, offer);
    } catch (const std::exception& error) {
        ShowUnreadableAnswer(kReadError, reply, error);
        return false;
    }
}

// Sets up the heading row and the two columns that stay for every offer. A column's data is the
// quantity from which its prices hold, 1 for "Base"; OnPriceEdited finds the price to change by
// it. Has to run before the first ShowOffer, which takes the width of column 1 for the columns it
// adds.
void CPortalUploadDlg::LayOutPrices()
{
    m_prices->SetColumnCount(2);
    m_prices->SetFixedRowCount(1);
    m_prices->SetRowCount(1);
    m_prices->SetRowHeight(0, int(GetDialogBaseUnits().y * 9 / 8));
    m_prices->SetItemText(0, 0, QStringLiteral("Package"));
    m_prices->SetItemText(0, 1, QStringLiteral("Base"));
    m_prices->SetColumnData(1, 1);
    // The grid's share of the dialog's layout; the widget has no size of its own yet.
    const int width = DialogUnitsToPixelsX(150);
    m_prices->SetColumnWidth(0, width / 2);
    m_prices->SetColumnWidth(1, width / 4);
    m_prices->m_listMode = true;
    m_prices->m_singleRowSelection = true;
    m_prices->m_headerSort = false;
}

// Shows an offer from the cache, reading it from the portal the first time. The former offer must
// be committed beforehand, because m_working is overwritten. On false the fields still hold the
// former contents, and callers clear them.
bool CPortalUploadDlg::ShowOffer(const QString& key)
{
    if (!m_cache.Contains(key)) {
        CPortalOffer offer;
        if (!LoadOffer(key, offer))
            return false;
        m_cache.AddRead(key, offer);
    }
    // Find has a result here: the key was in the cache or has just been added.
    const PortalOfferCache::Entry& entry = *m_cache.Find(key);
    m_code->setText(entry.offer.code);
    m_name->setText(entry.offer.description);

    m_prices->DeleteNonFixedRows();
    // Collects the quantities of all packages, sorted and without repeats. The 1 put in first
    // keeps the "Base" column even for an offer without prices.
    std::set<int> quantities{1};
    for (const CPortalOfferPackage& package : entry.offer.packages) {
        for (const auto& price : package.prices)
            quantities.insert(price.first);
    }
    const int columnWidth = m_prices->GetColumnWidth(1);
    int position = 0;
    // Quantity number n goes to column n + 1, counted from 0. With 1 and 10 in one package and 5
    // in another, column 1 stays "Base", column 2 becomes "5 or more" and column 3 "10 or more".
    for (const int quantity : quantities) {
        if (position > 0) {
            // Columns are added before they are written to; those left from the previous offer are
            // used again with a new heading and quantity.
            if (m_prices->GetColumnCount() < position + 2) {
                m_prices->SetColumnCount(position + 2);
                m_prices->SetColumnWidth(position + 1, columnWidth);
            }
            m_prices->SetItemText(0, position + 1, QStringLiteral("%1 or more").arg(quantity));
            m_prices->SetColumnData(position + 1, quantity);
        }
        ++position;
    }
    // Cuts off columns the previous offer needed and this one does not: three quantities and the
    // package column make four.
    m_prices->SetColumnCount(int(quantities.size()) + 1);
    m_prices->SetRowCount(entry.offer.packages.size() + 1);
    // Package i - 1 stands in row i, below the heading. OnPriceEdited counts back the same way, so
    // the rows must keep the order of the packages.
    for (int i = 1; i <= entry.offer.packages.size(); ++i) {
        const CPortalOfferPackage& package = entry.offer.packages[i - 1];
        m_prices->SetItemText(i, 0, package.code + QStringLiteral(": ") + package.name);
        m_prices->SetItemReadOnly(i, 0, true);
        m_prices->SetItemBkColour(i, 0, kPackageBackground);
        for (int column = 1; column < m_prices->GetColumnCount(); ++column) {
            m_prices->SetItemType(i, column, GVT_REAL, 2);
            // An empty value shows that the package has no price for this quantity, which is not
            // the same as a price of 0.
            m_prices->SetItemValue(i, column, QVariant());
        }
        for (const auto& price : package.prices) {
            for (int column = 1; column < m_prices->GetColumnCount(); ++column) {
                // Prices are placed by quantity, not by position, as a package may lack some of
                // the columns' quantities.
                if (m_prices->GetColumnData(column).toInt() == price.first)
                    m_prices->SetItemValue(i, column, price.second.amount);
            }
        }
    }
    // A read-only offer can still be copied. Deleting needs an offer that is editable and also not
    // in use.
    const bool editable = entry.state != PortalOfferState::ReadOnly;
    m_copy->setEnabled(true);
    m_delete->setEnabled(editable && !m_cache.IsInUse(key));
    m_code->setEnabled(editable);
    m_name->setEnabled(editable);
    m_prices->setEnabled(editable);
    // Edits change this copy, so the cached offer stays as it is until CommitOffer.
    m_working = entry.offer;
    m_currentKey = key;
    m_edited = false;
    m_prices->viewport()->update();
    return true;
}

// Empties and disables the offer's controls without committing; edits worth keeping must be
// committed before. The empty m_currentKey tells LoadOffers that no offer is shown.
void CPortalUploadDlg::ClearOffer()
{
    m_code->clear();
    m_name->clear();
    m_prices->DeleteNonFixedRows();
    for (QWidget* control : std::initializer_list<QWidget*>{m_copy, m_delete, m_code, m_name, m_prices})
        control->setEnabled(false);
    m_edited = false;
    m_currentKey.clear();
    m_working = CPortalOffer();
}

// Takes a changed grid cell over into m_working. The row test skips cells that were not changed
// and the heading, and keeps row - 1 within the packages.
void CPortalUploadDlg::OnPriceEdited(int row, int column)
{
    if (!m_prices->GetModified(row, column) || row < 1 || row > m_working.packages.size())
        return;
    const int quantity = m_prices->GetColumnData(column).toInt();
    const QVariant value = m_prices->GetItemValue(row, column);
    auto& prices = m_working.packages[row - 1].prices;
    const QString text = value.toString().trimmed();
    if (value.isNull() || text.isEmpty()) {
        // Clearing a cell removes the price for that quantity instead of setting it to 0.
        prices.erase(quantity);
    } else {
        // A price held as text is read as the user typed it; one that is no number keeps the
        // price it had (the cell has said why).
        double amount = value.toDouble();
        // A number is used directly and only text is parsed. The index operator creates the price
        // if the package had none for this quantity.
        if (value.type() == QVariant::Double || ParseTypedReal(text, amount))
            prices[quantity].amount = amount;
    }
    // Without this reset, leaving the cell again unchanged would count as another edit.
    m_prices->SetModified(false, row, column);
    m_edited = true;
}

void CPortalUploadDlg::OnGridNotify(const GridNotify& notify)
{
    // A price edit only changes m_working and makes no request, so RunCommand is enough here.
    if (notify.code == GVN_ENDLABELEDIT)
        RunCommand([&] { OnPriceEdited(notify.row, notify.column); });
}

// Moves the edited fields and prices into the cache under m_currentKey; nothing goes to the portal
// yet. Must run before m_currentKey or m_working changes to another offer. A cell still open in
// the grid is not included, which is why accept and OnOfferSelChange call EndEditing first.
void CPortalUploadDlg::CommitOffer()
{
    if (!m_edited)
        return;
    m_working.code = m_code->text();
    m_working.description = m_name->text();
    if (m_cache.Commit(m_currentKey, m_working)) {
        // Code or name may have changed, so the offer's row gets its new text; it keeps its place
        // in the list.
        for (int i = 0; i < m_offers->GetCount(); ++i) {
            if (m_offers->GetItemData(i).toString() == m_currentKey)
                m_offers->SetItemText(i, m_working.GetDisplayText());
        }
    }
    m_edited = false;
}

// Lets the portal make the duplicate at once, unlike edits and deletions, which wait in the cache.
// The portal answers with the new offer's key as plain text, and the copy is then read back under
// that key.
void CPortalUploadDlg::OnCopyOffer()
{
    if (AfxMessageBox(QStringLiteral("Are you sure you want to copy the selected offer?"), MB_YESNOCANCEL) != IDYES)
        return;
    // Saves the edits of the source offer before ShowOffer replaces m_working with the copy.
    CommitOffer();
    const CPortalResponse reply =
        m_client.Post(QStringLiteral("orvalline/offers?duplicate=") + PercentEncode(m_currentKey.toUtf8()), {});
    QString newKey;
    if (CheckReply(reply, "text/plain")) {
        // A zero terminator and surrounding blanks would otherwise become part of the key.
        const int nul = reply.body.indexOf('\0');
        newKey = QString::fromUtf8(nul < 0 ? reply.body : reply.body.left(nul)).trimmed();
    }
    if (newKey.isEmpty())
        return;
    CPortalOffer copy;
    if (!LoadOffer(newKey, copy))
        return;
    // The copy belongs to the season and workspace selected in the filters, so that it fits the
    // list it is added to; "[none]" gives an empty key.
    copy.seasonKey = SelectedKey(m_season, m_seasonKeys);
    copy.workspaceKey = SelectedKey(m_workspace, m_workspaceKeys);
    m_cache.AddCreated(newKey, copy);
    // The signal is held off because ShowOffer is called directly below. It finds the copy in the
    // cache and needs no second request.
    m_filling = true;
    const int index = m_offers->AddItem(copy.GetDisplayText(), 0, true);
    m_offers->SetItemData(index, newKey);
    m_filling = false;
    if (!ShowOffer(newKey))
        ClearOffer();
    OnLiveClicked();
    m_code->setFocus();
}

// Marks the offer as deleted in the cache and takes its row away; no request is made here.
void CPortalUploadDlg::OnDeleteOffer()
{
    if (AfxMessageBox(QStringLiteral("Are you sure you want to delete the selected offer?"), MB_YESNOCANCEL) != IDYES)
        return;
    CommitOffer();
    m_cache.MarkDeleted(m_currentKey);
    // ClearOffer empties m_currentKey, and the key is still needed to find the row.
    const QString key = m_currentKey;
    ClearOffer();
    m_filling = true;
    for (int i = 0; i < m_offers->GetCount(); ++i) {
        if (m_offers->GetItemData(i).toString() == key) {
            m_offers->DeleteItem(i);
            break;
        }
    }
    // Removing a row can move the selection to a neighbour whose offer is not shown. With no row
    // selected, OnLiveClicked disables OK until the user chooses again.
    m_offers->setCurrentRow(-1);
    m_filling = false;
    OnLiveClicked();
}

// Has the cache send its changes. The callback shows the status of a reply the cache passes to it,
// and a false result brings a warning with the error text.
bool CPortalUploadDlg::SendOffers()
{
    QString error;
    const bool sent = m_cache.Send(m_client, error, [](const CPortalResponse& reply) {
        ShowPortalStatusError(kReadError, reply, MB_ICONWARNING);
    });
    if (!sent)
        ShowWarning(QStringLiteral("Error sending offer server.\n\n") + error);
    return sent;
}

// Sets the state of the expiry controls and of OK, which needs a selected offer. For the sake of
// OK it is also called after changes to the list, not just for the check box.
void CPortalUploadDlg::OnLiveClicked()
{
    m_expiry->setEnabled(m_live->isChecked());
    m_expirySet->setEnabled(m_live->isChecked());
    m_ok->setEnabled(m_offers->GetCurSel() >= 0);
}

// Passing the selected key keeps the offer selected if the new filter still lists it.
void CPortalUploadDlg::OnFilterChange()
{
    LoadOffers(CurrentOfferKey());
    OnLiveClicked();
}

void CPortalUploadDlg::OnOfferSelChange()
{
    // The order matters: ending the edit brings an open cell's price into m_working, and
    // CommitOffer stores it under m_currentKey, still the offer being left. Only then may
    // ShowOffer replace both.
    m_prices->EndEditing();
    const QString key = CurrentOfferKey();
    CommitOffer();
    if (key.isEmpty() || !ShowOffer(key))
        ClearOffer();
    OnLiveClicked();
}

void CPortalUploadDlg::SetExpiryDisplay(ExpiryDisplay display)
{
    // "Never" and "???" are the picker's text at its lowest value; the date shown before
    // comes back when a date is wanted again.
    m_filling = true;
    const QDateTime lowest = m_expiry->minimumDateTime();
    // Remembered only when a real date was showing; the lowest value is a placeholder and not
    // worth restoring.
    if (m_display == ExpiryDisplay::Date && m_expiry->dateTime() != lowest)
        m_lastDate = m_expiry->dateTime();
    // Set before the check box changes below, whose handler compares against it.
    m_display = display;
    switch (display) {
    case ExpiryDisplay::Date:
        m_expiry->setSpecialValueText(QString());
        m_expiry->setDisplayFormat(m_dateTimeFormat);
        if (m_expiry->dateTime() == lowest)
            m_expiry->setDateTime(m_lastDate.isValid() ? m_lastDate : MakeDefaultExpiry().ToQDateTime());
        m_expirySet->setChecked(true);
        break;
    case ExpiryDisplay::Never:
        // The picker shows its special text whenever it stands at its minimum, so the text and the
        // lowest value have to be set together.
        m_expiry->setSpecialValueText(kNever);
        m_expiry->setDateTime(lowest);
        m_expirySet->setChecked(false);
        break;
    // The check box keeps its state here; accept refuses to close the dialog until the user has
    // settled the expiry.
    case ExpiryDisplay::Invalid:
        m_expiry->setSpecialValueText(QString(3, QLatin1Char('?')));
        m_expiry->setDateTime(lowest);
        break;
    }
    m_filling = false;
}

// Loads the lists and shows the settings; on false Run does not open the dialog. Seasons and
// workspaces come first because the query for offers uses both selections. The requests run
// outside RunPortalCommand, so an exception from them passes through Run to the caller of the
// hook.
bool CPortalUploadDlg::OnInitDialog()
{
    if (!LoadSeasons(m_settings.seasonKey) || !LoadWorkspaces(m_settings.workspaceKey))
        return false;
    m_live->setChecked(m_settings.isLive);
    const QLocale locale;
    // The long format has seconds but also the time zone, written as t. "h:mm:ss AP t" becomes
    // "h:mm:ss AP".
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(QStringLiteral(" t")).remove(QLatin1Char('t'));
    m_dateTimeFormat = locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time.trimmed();
    m_expiry->setDisplayFormat(m_dateTimeFormat);
    m_filling = true;
    // Set before the display is chosen, so that SetExpiryDisplay finds a date and does not put the
    // default in its place.
    if (m_settings.expiryDate.GetStatus() == COleDateTime::valid)
        m_expiry->setDateTime(m_settings.expiryDate.ToQDateTime());
    m_filling = false;
    SetExpiryDisplay(m_settings.expiryDate.GetStatus() == COleDateTime::valid  ? ExpiryDisplay::Date
                     : m_settings.expiryDate.GetStatus() == COleDateTime::null ? ExpiryDisplay::Never
                                                                               : ExpiryDisplay::Invalid);
    m_offers->SetItemHeight(int(GetDialogBaseUnits().y * 9 / 8));
    m_offers->setFocus();
    // The grid needs its columns, and the fields their empty state, before LoadOffers shows the
    // first offer.
    LayOutPrices();
    ClearOffer();
    if (!LoadOffers(m_settings.jobOfferKey))
        return false;
    OnLiveClicked();
    return true;
}

// Sends the offers, then stores the choices in m_settings and closes. Any step that fails leaves
// the dialog open.
void CPortalUploadDlg::accept()
{
    // Picking an offer in the list calls this directly, even while the OK button is disabled.
    if (!m_ok->isEnabled())
        return;
    // Stays false when RunPortalCommand catches an exception, so a missing answer also keeps the
    // dialog open.
    bool sent = false;
    RunPortalCommand(QStringLiteral("Sending the offers to the portal"), [&] {
        m_prices->EndEditing();
        CommitOffer();
        sent = SendOffers();
    });
    if (!sent)
        return;
    if (m_display == ExpiryDisplay::Invalid) {
        QApplication::beep();
        m_expiry->setFocus();
        return;
    }
    m_settings.isLive = m_live->isChecked();
    if (m_display == ExpiryDisplay::Never) {
        // The null status is what marks "never"; OnInitDialog reads it back that way.
        m_settings.expiryDate = COleDateTime(DATE(0));
        m_settings.expiryDate.SetStatus(COleDateTime::null);
    } else {
        m_settings.expiryDate = COleDateTime(m_expiry->dateTime());
    }
    m_settings.seasonKey = SelectedKey(m_season, m_seasonKeys);
    m_settings.workspaceKey = SelectedKey(m_workspace, m_workspaceKeys);
    // The job's key is the one OnInitDialog asks for when the dialog is opened with these settings
    // again.
    m_settings.onlineOfferKey = m_settings.jobOfferKey = CurrentOfferKey();
    QDialog::accept();
}

bool CPortalUploadDlg::Run()
{
    if (!OnInitDialog())
        return false;
    return exec() == QDialog::Accepted;
}

void InstallUploadDialog()
{
    // The client is declared before the dialog and so outlives it. The caller's settings are
    // replaced only when the dialog was accepted; otherwise they stay untouched.
    SetUploadDialogHook([](QWidget* parent, CPortalUploadSettings& settings) {
        const std::unique_ptr<CPortalClient> client = MakeAccountPortalClient();
        CPortalUploadDlg dialog(parent, settings, *client);
        if (!dialog.Run())
            return false;
        settings = dialog.Settings();
        return true;
    });
}

} // namespace portal
