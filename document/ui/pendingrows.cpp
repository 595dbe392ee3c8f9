/*
 * Executes a statement and hands its rows to callbacks through queued calls: Start posts the first
 * Next, and each Next that finds a row posts another, so other events get their turn in between.
 * The free functions below serve pick lists: one turns a key into a move, the others read the
 * chosen entry's id.
 */
#include "document/ui/pendingrows.h"

#include "controls/picklist.h"
#include "foundation/myexception.h"
#include "sql/sql.h"

// All three callbacks have to be set, as they are called without a test for empty.
CPendingRows::CPendingRows(QObject* owner, std::function<void(sql::Result& row)> row, std::function<void()> done,
                           std::function<void()> step)
    : m_owner(owner), m_row(std::move(row)), m_done(std::move(done)), m_step(std::move(step))
{
}

CPendingRows::~CPendingRows() = default;

void CPendingRows::Start(std::unique_ptr<sql::PreparedStmt> statement)
{
    // Dropping first means that an Execute that throws leaves nothing pending.
    Drop();
    m_pending = statement->Execute();
    m_statement = std::move(statement);
    // The queued call holds this, and Qt discards it only when the owner is destroyed, so this
    // object must not be deleted earlier while a call is waiting.
    QMetaObject::invokeMethod(m_owner, [this] { Next(); }, Qt::QueuedConnection);
}

void CPendingRows::Drop()
{
    m_pending.reset();
    m_statement.reset();
}

void CPendingRows::Next()
{
    if (m_pending) {
        if (m_pending->Next()) {
            m_row(*m_pending);
            QMetaObject::invokeMethod(m_owner, [this] { Next(); }, Qt::QueuedConnection);
        } else {
            // Dropped before m_done, so that IsFilling is already false there and the callback may
            // call Start again.
            Drop();
            m_done();
        }
    }
    // Also reached by a call that was still queued when Drop ran: it finds no result and runs the
    // step alone.
    m_step();
}

bool MovePickList(CPickList& list, int key)
{
    static const struct {
        int key;
        void (CPickList::*move)();
    } kMoves[] = {{Qt::Key_Up, &CPickList::SelectPrevItem},
                  {Qt::Key_Down, &CPickList::SelectNextItem},
                  {Qt::Key_PageUp, &CPickList::PageUp},
                  {Qt::Key_PageDown, &CPickList::PageDown}};
    for (const auto& move : kMoves) {
        if (move.key == key) {
            (list.*move.move)();
            return true;
        }
    }
    return false;
}

namespace {

template <typename Id, typename Convert>
bool ChosenIdAs(const CPickList& list, Id* id, Convert convert)
{
    const int current = list.GetCurSel();
    if (current < 0)
        return false;
    bool converted = false;
    *id = convert(list.GetItemData(current), &converted);
    // By now *id has been overwritten, with 0 when Qt's conversion failed, so a caller that
    // catches the error must not use it.
    if (!converted)
        THROW_HR(DISP_E_TYPEMISMATCH);
    return true;
}

} // namespace

bool ChosenId(const CPickList& list, int* id)
{
    return ChosenIdAs(list, id, [](const QVariant& data, bool* ok) { return data.toInt(ok); });
}

bool ChosenId(const CPickList& list, unsigned* id)
{
    return ChosenIdAs(list, id, [](const QVariant& data, bool* ok) { return data.toUInt(ok); });
}
