#pragma once

// The detail fields of one kind of object as the text import sees them: a copy of the
// job's field list of that kind, through which the import finds the field of a column and
// adds the fields the job does not have yet.

#include "document/details/detailsfields.h"
#include "import/importproxies.h"

#include <QList>
#include <QString>

#include <optional>

class Fields : public DatabaseUser {
public:
    // Object kinds of the field lists.
    enum : int { KindJob = 1, KindFolder = 2, KindSubject = 3, KindImage = 4, KindFamily = 5 };

    // Keeps the list as given (shared); the manager reaches the document.
    Fields(DatabaseManager* manager, CTheDocument* document, int kind, const CDetailsFields& fields);
    ~Fields() override;

    int GetKind() const { return m_kind; }
    const CDetailsFields& GetFields() const { return m_fields; }

    // The id of the field of that name; a field the list does not have is added to the job
    // (a job-defined text field unless the type is one of 0 to 6; the special kind only
    // when no field has it yet) and the list is read again from the job.
    CObjectID GetOrAddField(const QString& name, LONG type, LONG special);
    // Empty when the list has no such field.
    CObjectID GetFieldId(const QString& name) const;
    CObjectID GetSpecialFieldId(LONG special) const;
    // A copy of the definition; a default one (job-defined text field, empty id) for an id
    // the list does not have.
    CDetailsField GetField(const CObjectID& id) const;
    QList<CObjectID> GetFieldIds() const;

private:
    CDetailsFields ReadJobFields() const;
    // Raises E_INVALIDARG for a kind that has no field list.
    void StoreJobFields(const CDetailsFields& fields);

    int m_kind;
    CDetailsFields m_fields;
};

// The job's field list of the kind (Fields::Kind*); none for another kind.
std::optional<CDetailsFields> ReadKindFields(CTheDocument& document, int kind);
