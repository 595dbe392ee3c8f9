#pragma once

// Detail field definitions: one field (CDetailsField) and the ordered list of the fields of
// one kind of object (CDetailsFields), found by id, by name without regard to the case of
// ASCII letters, and by special kind. Lists share their data and copy it on the first change.

#include "document/details/sharedhandle.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QSharedData>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class Archive;

// Value types of a field.
enum DetailFieldType : LONG {
    DetailTypeText = 0,
    DetailTypeInteger = 1,
    DetailTypeReal = 2,
    DetailTypeDate = 3,
    DetailTypeCurrency = 4,
    DetailTypeYesNo = 5,
    DetailTypeGraphic = 6,
};

// What a field means to the rest of the program (0 none).
enum DetailSpecialKind : LONG {
    DetailSpecialNone = 0,
    DetailSpecialWholeName = 1,
    DetailSpecialFirstName = 2,
    DetailSpecialLastName = 3,
    DetailSpecialMiddleName = 4,
    DetailSpecialBirthdate = 5,
    DetailSpecialUnique = 6,
    DetailSpecialOrder = 7,
    DetailSpecialPassword = 8,
    DetailSpecialEmail = 9,
    DetailSpecialHeight = 10,
    DetailSpecialSort = 11,
};

// Who defines a field.
enum DetailFieldScope : LONG {
    DetailScopeAllJobs = 0,
    DetailScopeSeason = 1,
    DetailScopeJob = 2,
};

// The names shown to the user for a type ("text" ...) and a special kind ("[none]" for 0);
// empty for codes outside the tables.
QString DetailFieldTypeName(LONG type);
QString DetailSpecialKindName(LONG special);

class CDetailsField {
public:
    LONG Scope = DetailScopeJob;
    CObjectID Id;
    QString Name;
    LONG Type = DetailTypeText;
    QString Text1;
    QString Text2;
    LONG Special = DetailSpecialNone;
    // Filled by the SQL store; neither stored in the job file nor compared.
    QString Value;

    CDetailsField() = default;
    CDetailsField(const CObjectID& id, const QString& name, LONG type = DetailTypeText,
                  LONG special = DetailSpecialNone, LONG scope = DetailScopeJob);
};

class CDetailsFieldsData : public QSharedData {
public:
    CDetailsFieldsData() = default;
    CDetailsFieldsData(const CDetailsFieldsData& other); // new field objects, indexes rebuilt

    std::vector<std::unique_ptr<CDetailsField>> fields;
    std::map<CObjectID, CDetailsField*> byId;
    std::map<QString, CDetailsField*> byName;
    std::map<LONG, CDetailsField*> bySpecial;

    void Index(CDetailsField* field);
};

class CDetailsFields : public CSharedHandle<CDetailsFieldsData> {
public:
    int GetCount() const;
    // Raises std::out_of_range "invalid vector<T> subscript" outside 0 ... count - 1.
    const CDetailsField& GetAt(int index) const;

    bool HasId(const CObjectID& id) const;
    bool HasName(const QString& name) const;
    // Always false for 0.
    bool HasSpecialField(LONG special) const;
    // These raise CMyException E_INVALIDARG when the list has no such field (always for 0).
    const CDetailsField& GetById(const CObjectID& id) const;
    const CDetailsField& GetByName(const QString& name) const;
    const CDetailsField& GetBySpecial(LONG special) const;

    // The name with a-z upper-cased and every other character kept.
    static QString NameKey(const QString& name);

    // Appends a copy. A taken name key or non-zero special kind raises E_INVALIDARG.
    void Add(const CDetailsField& field);
    // A new handle sharing this list with the field added unless its name or special kind
    // is taken; never raises for those.
    CDetailsFields WithField(const CDetailsField& field) const;
    // Each field of the other list replaces a field of the same id and one of the same
    // name, and is appended; a special kind held by a third field ends the merge with
    // E_INVALIDARG.
    void Merge(const CDetailsFields& other);
    // The field must be one of this list's current objects, else std::out_of_range.
    void Remove(const CDetailsField& field);
    void RemoveAt(int index);
    // An id that is not in the list raises E_INVALIDARG.
    void RemoveById(const CObjectID& id);
    // Same count and, position by position, the same scope, id, name, type, texts and kind.
    bool IsEqual(const CDetailsFields& other) const;
};

// Schema 0x0100, u32 count, then per field: schema 0x0100, id record, name, type (i32),
// Text1, Text2, special kind (i32). Scope and Value are not stored.
Archive& operator<<(Archive& ar, const CDetailsFields& fields);
// Every field read has scope 2; fields go through Add (a repeated name or kind raises).
Archive& operator>>(Archive& ar, CDetailsFields& fields);
