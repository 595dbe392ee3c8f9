/*
 * Supplies the identify dialog's cells, event types and found list. The cells keep data beside
 * their text, so a row can be read back without a lookup; they are reached by static_cast, so a
 * column must hold only its own cell class. For the found list, a search calls ResetCounters and
 * then AddResult for each result in sort order, and rows that both searches share stay in place.
 */
#pragma once

// The rows of the identify dialog's two tables: the cells of the items list, the found list
// and the dialog's own events, shared by the files of the dialog.

#include "document/core/document.h"
#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "imaging/bitmapsources.h"
#include "modes/orders/orderidentifydlg.h"
#include "platform/widetext.h"

#include <QEvent>
#include <QIcon>
#include <QTableWidget>

#include <map>

namespace OrderIdentify {

inline CStringW Trimmed(const CStringW& text)
{
    return AsCString(AsQString(text).trimmed());
}

// The dialog's own events, registered once.
inline QEvent::Type RefreshEventType()
{
    // The static in an inline function is one object for all files that include this, so sender
    // and receiver compare the same number. Registering on each call would return a new number
    // every time.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}
inline QEvent::Type SuggestEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}
inline QEvent::Type FindEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// The state icons, each loaded once and shared.
inline const QIcon& StateIcon(const QString& name)
{
    // A std::map does not move its elements, so the references handed out stay valid while more
    // icons are added.
    static std::map<QString, QIcon> icons;
    auto found = icons.find(name);
    if (found == icons.end())
        found = icons.emplace(name, LoadPngIcon(name)).first;
    return found->second;
}

// ---- cells -----------------------------------------------------------------------------------

class OrderTableWidgetItem : public QTableWidgetItem {
public:
    OrderTableWidgetItem(const QDateTime& created, const CStringW& orderId, const CStringW& itemKey, int index)
        : m_created(created), m_orderId(orderId), m_itemKey(itemKey), m_index(index)
    {
    }
    // Orders by creation time, then order id, then index. The id keeps the rows of two orders
    // created at the same moment from mixing, and the index keeps the items of one order in
    // sequence.
    bool operator<(const QTableWidgetItem& other) const override
    {
        const auto& o = static_cast<const OrderTableWidgetItem&>(other);
        if (m_created != o.m_created)
            return m_created < o.m_created;
        if (m_orderId != o.m_orderId)
            return m_orderId < o.m_orderId;
        return m_index < o.m_index;
    }
    const CStringW& ItemKey() const { return m_itemKey; }

private:
    QDateTime m_created;
    CStringW m_orderId;
    CStringW m_itemKey;
    int m_index;
};

class ContactTableWidgetItem : public QTableWidgetItem {
public:
    explicit ContactTableWidgetItem(const COrderItemIdentifyContact& contact) : m_contact(contact)
    {
        setText(AsQString(contact.GetDisplayText()));
    }

private:
    COrderItemIdentifyContact m_contact;
};

class ObjectTableWidgetItem : public QTableWidgetItem {
public:
    explicit ObjectTableWidgetItem(std::unique_ptr<COrderItemIdentifiyObject> object) : m_object(std::move(object))
    {
        // Reads the member, because the parameter is null after the move. The object must not be
        // null.
        setText(AsQString(m_object->GetDisplayText()));
    }
    const COrderItemIdentifiyObject& Object() const { return *m_object; }

private:
    std::unique_ptr<COrderItemIdentifiyObject> m_object;
};

// Holds what a row is identified as. SetSuggestion fills in the object but leaves the state
// unidentified; ConfirmSuggestion then changes only state, flag and icon, keeping the suggested
// reference and text. The document is held by reference and must outlive the cell.
class IdentifiedTableWidgetItem : public QTableWidgetItem {
public:
    explicit IdentifiedTableWidgetItem(CTheDocument& document) : m_document(document) {}

    void SetIcon(const QString& name)
    {
        m_icon = name;
        setIcon(name.isEmpty() ? QIcon() : StateIcon(name));
    }
    void ConfirmSuggestion()
    {
        state = OrdersItemsIdentifyDlg::StateIdentified;
        suggested = false;
        SetIcon(QStringLiteral("IdentifyIdentified"));
    }
    void SetIdentified(const COrderObject& object)
    {
        state = OrdersItemsIdentifyDlg::StateIdentified;
        reference = object;
        setText(AsQString(m_document.GetObjectDisplayName(object)));
        SetIcon(QStringLiteral("IdentifyIdentified"));
    }
    void SetSuggestion(const COrderObject& object)
    {
        state = OrdersItemsIdentifyDlg::StateUnidentified;
        reference = object;
        suggested = true;
        setText(AsQString(m_document.GetObjectDisplayName(object)));
        SetIcon(QStringLiteral("IdentifySuggested"));
    }
    const QString& IconName() const { return m_icon; }

    bool suggested = false;
    int state = OrdersItemsIdentifyDlg::StateNone;
    COrderObject reference;

private:
    CTheDocument& m_document;
    QString m_icon;
};

class FoundTableWidgetItem : public QTableWidgetItem {
public:
    FoundTableWidgetItem(const COrderObject& object, const QString& text, int sequence)
        : reference(object), sortText(text), sequence(sequence)
    {
        setText(text);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    bool SortsBefore(const FoundTableWidgetItem& other) const
    {
        // Texts that differ only in case tie, and the lower sequence goes first: "smith" with 0
        // stands before "Smith" with 1.
        const int order = sortText.compare(other.sortText, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : sequence < other.sequence;
    }

    COrderObject reference;
    QString sortText;
    int sequence;
};

inline void MakeReadOnly(QTableWidgetItem* cell)
{
    // Replaces the whole set of flags, so the default editable flag goes.
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

inline IdentifiedTableWidgetItem& IdentifiedCell(const QTableWidget& table, int row)
{
    return *static_cast<IdentifiedTableWidgetItem*>(table.item(row, OrdersItemsIdentifyDlg::ColIdentified));
}

} // namespace OrderIdentify

// The found list merges each search's results into the rows of the one before.
class OrdersItemsIdentifyDlg::FoundTableWidget : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

    // A new search: its results are placed from the top, over the rows of the last one.
    void ResetCounters()
    {
        resultCounter = 0;
        sequenceCounter = 0;
    }

    OrderIdentify::FoundTableWidgetItem* Cell(int row) const { return static_cast<OrderIdentify::FoundTableWidgetItem*>(item(row, 0)); }

    // Rows above resultCounter belong to this search, those from it on to earlier ones. Old rows
    // that sort before the new result are dropped, then the result takes the next place. With old
    // rows A, B, D and new results B, C: B removes A and keeps the old B, C is inserted before D,
    // and the list reads B, C, D.
    void AddResult(COrderItemIdentifyIterator& iterator)
    {
        auto* cell = new OrderIdentify::FoundTableWidgetItem(iterator.GetCandidate(), AsQString(iterator.GetCandidateText()), sequenceCounter++);
        while (resultCounter < rowCount() && Cell(resultCounter)->SortsBefore(*cell))
            removeRow(resultCounter);
        const int n = resultCounter++;
        if (n < rowCount()) {
            const OrderIdentify::FoundTableWidgetItem* there = Cell(n);
            if (there->reference.kind == cell->reference.kind && there->reference.key.text() == cell->reference.key.text()) {
                // The table takes ownership only in setItem, so a cell that is not placed must be
                // deleted here.
                delete cell;
                return;
            }
        }
        insertRow(n);
        setItem(n, 0, cell);
    }

    int resultCounter = 0;
    int sequenceCounter = 0;
};

// ---- construction ----------------------------------------------------------------------------
