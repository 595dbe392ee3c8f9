/*
 * Moves the per-type ratio lists of a job between the database and the program, with a cache in
 * front. Lookups go through Entry, which reads only when its entry is stale. Setting and editing
 * change the cached list first, then write it, and fire the change event last, so listeners are
 * told only of stored changes. A read gathers ratios, trim and head guide into one list; a write
 * stores them in one transaction. The helpers at the top convert ids, flags, colours and fractions
 * to their database form.
 */
#include "document/resources/aspectratiossql.h"

#include "document/store/sqlstorecontext.h"

#include "sql/rows.h"
#include "sql/scope.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"
#include "sql/value.h"

#include <cstdint>
#include <stdexcept>

namespace {

constexpr int kIndividualImages = -2;

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/resources/aspectratiossql.statements.def"
#undef STATEMENT

constexpr int kImageTypeGroup = -1;

sql::Value Int16(int value)
{
    return sql::Value(std::int16_t(value));
}

sql::Value Int32(int value)
{
    return sql::Value(std::int32_t(value));
}

// A job, season or workspace id as the writes bind it: unsigned, NULL for none.
sql::Value ScopeId(int id)
{
    // Zero means no such scope in the program and must become NULL here, not a stored 0.
    return id ? sql::Value(std::uint32_t(id)) : sql::Value();
}

sql::Value Flag(bool on)
{
    return Int16(on ? 1 : 0);
}

// The database keeps red * 65536 + green * 256 + blue, a COLORREF has red in the low
// byte: the lowest and the third byte change places, both ways.
DWORD SwapRedBlue(DWORD color)
{
    // Green and the top byte stay put. Pure red, 0x000000FF as a COLORREF, becomes 0x00FF0000, and
    // a second pass turns it back, so reading and writing share this function.
    return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}

// Head-guide fractions are stored in whole percent, rounded from the single-precision
// product, so that 0.825 (82.4999988 in double) is stored as 83.
std::int32_t Percent(float fraction)
{
    // Kept in a float on purpose: there 0.825f * 100.0f rounds to 82.5, and adding 0.5 gives 83.
    // The cast cuts off the rest, so 0.082 goes through 8.2 and 8.7 to 8.
    const float product = fraction * 100.0f;
    return std::int32_t(product + 0.5f);
}

float Fraction(sql::Result& row, unsigned column)
{
    sql::Value value;
    row.GetColumn(column, value);
    // Only whole percents come back: 0.825 is written as 83 and read as 0.83, so a list read again
    // can differ slightly from the one set.
    return float(value.ToDouble() / 100);
}

// The job's trim or head guide of the image type, when it has one: the flag and the X:Y
// proportion in the first three columns of the row, then what `more` reads of the rest.
template <class Guide, class More>
void ReadGuideRow(sql::StatementCache& statements, const sql::Statement& select, int job, int imageType,
                  Guide& guide, More more)
{
    const std::unique_ptr<sql::Result> rows =
        sql::Run(statements, select, {sql::Value(std::uint32_t(job)), Int32(imageType)});
    // Without a row the guide is left untouched, so the caller passes one that already holds the
    // defaults.
    if (rows && rows->Next()) {
        guide.IsOn = sql::ReadInt(*rows, 0) != 0;
        guide.X = sql::ReadInt(*rows, 1);
        guide.Y = sql::ReadInt(*rows, 2);
        more(*rows);
    }
    sql::Drain(rows.get());
}

} // namespace

CAspectRatiosSql::~CAspectRatiosSql() = default;

void CAspectRatiosSql::Reset()
{
    // This destroys the lists themselves, so no reference from GetAspectRatios may be kept across
    // it.
    m_cache.clear();
}

CAspectRatiosSql::Cached& CAspectRatiosSql::Entry(int imageType)
{
    // A type asked for the first time gets its entry here; it starts stale and is therefore read
    // below.
    Cached& cached = m_cache[imageType];
    if (cached.stale) {
        ReadAspectRatios(imageType, cached.list, m_context.GetSeasonId(), m_context.GetWorkspaceId(),
                         m_context.GetAccountId(), m_context.GetJobId());
        // Cleared only once the read has succeeded: if it throws, the entry stays stale and the
        // next call reads again.
        cached.stale = false;
    }
    return cached;
}

CAspectRatioList& CAspectRatiosSql::GetAspectRatios(int imageType)
{
    return Entry(imageType).list;
}

void CAspectRatiosSql::SetAspectRatios(int imageType, const CAspectRatioList& list)
{
    // Going through Entry clears the stale mark too; without that, the next GetAspectRatios would
    // read the database over the list set here.
    Cached& cached = Entry(imageType);
    cached.list = list;
    WriteAspectRatios(imageType, cached.list, 0, 0, 0, m_context.GetJobId());
    m_context.FireEvent(AspectRatiosChangeEvent());
}

void CAspectRatiosSql::EditAspectRatios(QWidget* parent)
{
    // This is the cached list itself, not a copy, so the dialog's changes are in the cache before
    // the write begins.
    CAspectRatioList& list = GetAspectRatios(kIndividualImages);
    if (!EditAspectRatioList(list, parent))
        return;
    WriteAspectRatios(kIndividualImages, list, 0, 0, 0, m_context.GetJobId());
    m_context.FireEvent(AspectRatiosChangeEvent());
}

void CAspectRatiosSql::ReadAspectRatios(int imageType, CAspectRatioList& list, int season, int workspace,
                                        int account, int job)
{
    // Read aside: a failed read leaves the caller's list as it was.
    CAspectRatioList read;
    sql::StatementCache& statements = m_context.Statements();
    {
        // The scope goes into the statement text through the hole, which leaves the image type as
        // the only parameter to bind.
        const CStringA text =
            sql::FillHoles(kSelectRatios.Text(), {{"scope", sql::BuildScopeCondition(season, workspace, account, job)}});
        const std::shared_ptr<sql::PreparedStmt> select = statements.Prepare(text, 1);
        select->Bind(0, Int32(imageType));
        const std::unique_ptr<sql::Result> rows = select->Execute();
        while (rows && rows->Next()) {
            // The first column is tested, not fetched: where GetColumn answers false the entry
            // counts as inherited, and WriteAspectRatios will skip it.
            CAspectRatio ratio(!rows->GetColumn(0, nullptr));
            ratio.Description = sql::ReadText(*rows, 1);
            ratio.X = sql::ReadInt(*rows, 2);
            ratio.Y = sql::ReadInt(*rows, 3);
            ratio.Color = SwapRedBlue(DWORD(sql::ReadInt(*rows, 4)));
            ratio.IsOn = sql::ReadInt(*rows, 5) != 0;
            read.Append(ratio);
        }
    }
    ReadGuideRow(statements, kSelectTrim, job, imageType, read.ImageTrim, [](sql::Result&) {});
    ReadGuideRow(statements, kSelectHeadGuide, job, imageType, read.HeadGuide, [&](sql::Result& row) {
        read.HeadGuide.Top = Fraction(row, 3);
        read.HeadGuide.Bottom = Fraction(row, 4);
        read.HeadGuide.Center = Fraction(row, 5);
    });
    list = read;
}

void CAspectRatiosSql::WriteAspectRatios(int imageType, const CAspectRatioList& list, int season, int workspace,
                                         int account, int job)
{
    // The ratio rows keep no account, and trims and head guides belong to a job.
    if (account)
        throw std::invalid_argument("CAspectRatiosSql::WriteAspectRatios() - account specified");
    // Both checks come before the transaction, so a refused call changes nothing.
    if (!job)
        throw std::invalid_argument("CAspectRatiosSql::WriteAspectRatios() - job not specified");

    sql::StatementCache& statements = m_context.Statements();
    sql::InTransaction(m_context.Connection(), [&] {
        // The first four parameters are the same for every entry and are bound once; the loop
        // rebinds only 4 to 9.
        const std::shared_ptr<sql::PreparedStmt> upsert = sql::Prepare(statements, kUpsertRatio);
        upsert->Bind(0, ScopeId(season));
        upsert->Bind(1, ScopeId(workspace));
        upsert->Bind(2, ScopeId(job));
        upsert->Bind(3, Int32(imageType));
        int sequence = 0;
        for (const CAspectRatio& ratio : list.Ratios) {
            // Inherited entries belong to their scope; the job's list skips them.
            if (ratio.Inherited)
                continue;
            // Counts own entries only, so the numbers have no gaps: for an inherited entry
            // followed by two own ones, the own ones get 1 and 2.
            ++sequence;
            upsert->Bind(4, Int16(sequence));
            upsert->Bind(5, sql::Value(ratio.Description));
            upsert->Bind(6, Int32(ratio.X));
            upsert->Bind(7, Int32(ratio.Y));
            upsert->Bind(8, sql::Value(std::uint32_t(SwapRedBlue(ratio.Color))));
            upsert->Bind(9, Flag(ratio.IsOn));
            upsert->Execute();
        }

        // The keys must follow the order and the flags given to BuildScopeKeyCondition, and a zero
        // id adds none. For a job alone there is one key, and with image type and sequence three
        // parameters.
        sql::Params keys;
        if (season)
            keys.push_back(sql::Value(std::uint32_t(season)));
        if (workspace)
            keys.push_back(sql::Value(std::uint32_t(workspace)));
        keys.push_back(sql::Value(std::uint32_t(job)));
        const CStringA text =
            sql::FillHoles(kDeleteRatiosBeyond.Text(),
                           {{"scopeKey", sql::BuildScopeKeyCondition(season != 0, workspace != 0, false, true)}});
        const std::shared_ptr<sql::PreparedStmt> remove = statements.Prepare(text, int(keys.size()) + 2);
        unsigned index = 0;
        for (const sql::Value& key : keys)
            remove->Bind(index++, key);
        remove->Bind(index++, Int32(imageType));
        // The last sequence written is the limit: with three stored rows and one own entry left it
        // is 1, and rows 2 and 3 go. With no own entries it is 0, which clears all the job's rows
        // of this type.
        remove->Bind(index, Int16(sequence));
        remove->Execute();

        const sql::Value jobId{std::uint32_t(job)};
        sql::Run(statements, kUpsertTrim,
                 {jobId, Int32(imageType), Flag(list.ImageTrim.IsOn), Int16(list.ImageTrim.X),
                  Int16(list.ImageTrim.Y)});
        // A head guide in a group list stays in the cache but is not stored.
        if (imageType != kImageTypeGroup) {
            const CHeadGuide& guide = list.HeadGuide;
            sql::Run(statements, kUpsertHeadGuide,
                     {jobId, Int32(imageType), Flag(guide.IsOn), Int32(guide.X), Int32(guide.Y),
                      sql::Value(Percent(guide.Top)), sql::Value(Percent(guide.Bottom)),
                      sql::Value(Percent(guide.Center))});
        }
    });
}
