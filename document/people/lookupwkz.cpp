// The subject lookup of the job file: every subject is tested in memory, in list order, and
// answered once, under the first attribute that starts with the search text.

#include "document/people/peoplewkz.h"

#include "document/store/peopletypes.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

constexpr int kMinimumTextLength = 2;

bool StartsWith(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Holds the ranked matches of one lookup. The caller runs RankOf and Add for each subject, then
// Order once, and only then lets Next hand the matches out.
class LookupSubjectQueryImpl : public LookupSubjectQuery {
public:
    // The record and folder name are held by value, so a match can still be built after the walk
    // over the lists has ended.
    struct Entry {
        CSubjectRecord record;
        QString folderName;
        int rank = LookupSubjectMatch::RankNone;
    };

    explicit LookupSubjectQueryImpl(const CDetailsFields& fields)
        : m_fields(fields)
        , m_idText(!GetIdFieldId(fields).IsEmpty())
        , m_lastName(!GetLastNameFieldId(fields).IsEmpty())
        , m_firstName(!GetFirstNameFieldId(fields).IsEmpty())
    {
    }

    bool HasIdText() override { return m_idText; }
    bool HasLastName() override { return m_lastName; }
    bool HasFirstName() override { return m_firstName; }

    LookupSubjectMatch Next() override
    {
        // The position sticks at the end, so further calls keep returning a default match. With
        // two entries it runs from -1 to 0 and 1, then stays at 2.
        if (m_position + 1 >= int(m_entries.size())) {
            m_position = int(m_entries.size());
            return LookupSubjectMatch();
        }
        const Entry& entry = m_entries[std::size_t(++m_position)];
        LookupSubjectMatch match;
        match.rank = entry.rank;
        match.subject = entry.record.Id.text();
        match.key = QString::fromStdU16String(entry.record.Key);
        if (m_idText)
            match.idText = GetDetailsIdText(m_fields, entry.record.Values);
        if (m_lastName)
            match.lastName = GetDetailsLastName(m_fields, entry.record.Values);
        if (m_firstName)
            match.firstName = GetDetailsFirstName(m_fields, entry.record.Values);
        match.folderName = entry.folderName;
        return match;
    }

    // The rank of a subject for the text and its words; 0 when nothing starts with them.
    int RankOf(const CSubjectRecord& record, const QString& folderName, const QString& text,
               const QStringList& words) const
    {
        // The order of these tests decides which attribute a subject is listed under when several
        // match; the numeric value of the rank only matters later, in Order.
        if (StartsWith(QString::fromStdU16String(record.Key), text))
            return LookupSubjectMatch::RankKey;
        const QString last = m_lastName ? GetDetailsLastName(m_fields, record.Values) : QString();
        const QString first = m_firstName ? GetDetailsFirstName(m_fields, record.Values) : QString();
        // Two words are tried as both names, in either order: "smi an" finds Anna Smith by last
        // then first name, "an smi" by first then last. A last name such as "van Dyke" fails both
        // tests for Jan with "van dy", but is still found below, where the whole text is compared.
        if (words.size() == 2 && m_lastName && m_firstName) {
            if (StartsWith(last, words[0]) && StartsWith(first, words[1]))
                return LookupSubjectMatch::RankLastFirst;
            if (StartsWith(first, words[0]) && StartsWith(last, words[1]))
                return LookupSubjectMatch::RankFirstLast;
        }
        if (m_idText && StartsWith(GetDetailsIdText(m_fields, record.Values), text))
            return LookupSubjectMatch::RankIdText;
        if (m_lastName && StartsWith(last, text))
            return LookupSubjectMatch::RankLastName;
        if (m_firstName && StartsWith(first, text))
            return LookupSubjectMatch::RankFirstName;
        if (StartsWith(folderName, text))
            return LookupSubjectMatch::RankFolderName;
        return LookupSubjectMatch::RankNone;
    }

    void Add(Entry entry) { m_entries.push_back(std::move(entry)); }

    // By rank; within a rank the subjects keep their list order.
    void Order()
    {
        // The sort must be stable to keep the list order within a rank: ranks 3, 1, 3 become 1, 3,
        // 3 with the two 3s in the order they were added.
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
    }

private:
    CDetailsFields m_fields;
    bool m_idText;
    bool m_lastName;
    bool m_firstName;
    std::vector<Entry> m_entries;
    int m_position = -1;
};

} // namespace

QSharedPointer<LookupSubjectQuery> CPeopleWkz::CreateLookupSubjectQuery(const CStringW& text)
{
    const auto query = QSharedPointer<LookupSubjectQueryImpl>::create(Setup().ItemFields);
    const QString search = QString::fromStdU16String(text);
    // An empty prefix would match every subject, so short text gets a query without matches. Its
    // HasIdText, HasLastName and HasFirstName answers are already valid, since they come from the
    // setup alone.
    if (search.size() < kMinimumTextLength)
        return query;

    const QStringList words = search.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (auto cursor = items.Begin(CItemsList::WalkListOrder); cursor.IsValid(); items.Next(cursor)) {
        const CSubjectRecord& record = items.GetAt(cursor);
        const CObjectID home = itemHome.GetParent(record.Id);
        // A subject without a folder, or whose folder is not in the list, gets an empty folder
        // name, which cannot start with a text of two or more characters.
        const QString folderName = !home.IsEmpty() && folders.Contains(home)
                                       ? QString::fromStdU16String(folders.GetFolder(home).Name)
                                       : QString();
        const int rank = query->RankOf(record, folderName, search, words);
        if (rank != LookupSubjectMatch::RankNone)
            query->Add({record, folderName, rank});
    }
    query->Order();
    return query;
}
