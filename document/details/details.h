#pragma once

// What gives detail values their meaning: a field list paired with a values map, value
// conversion, display and comparison (by the field kinds of detailkinds.h), the well-known fields (names, email, height, sort,
// unique id), name splitting and name case, field references and field templates, the ids
// of new job-file objects, and the program's default detail setup.

#include "document/details/detailkinds.h"
#include "document/details/detailsfields.h"
#include "document/details/detailstags.h"
#include "document/details/detailsvalues.h"

#include <QString>

#include <set>

class Archive;

// The fields and values of one object; building a pair shares both handles.
class CDetailsFieldsValues {
public:
    CDetailsFields Fields;
    CDetailsValues Values;

    CDetailsFieldsValues() = default;
    CDetailsFieldsValues(const CDetailsFields& fields, const CDetailsValues& values);
    ~CDetailsFieldsValues();

    void Clear();
    // The other's fields merged into this list (E_INVALIDARG propagates), then its values
    // set here, so its VT_EMPTY entries erase values here.
    void Merge(const CDetailsFieldsValues& other);

    // The stored value of the referenced field (left untouched when none or VT_EMPTY);
    // false when the reference names no field.
    bool GetRawValue(const QString& reference, bool quoted, VARIANT& value) const;
    // The display text of the referenced value as VT_BSTR (untouched when VT_EMPTY);
    // false when the reference resolves to nothing.
    bool GetDisplayValue(const QString& reference, bool quoted, VARIANT& value) const;
};

// Schema 0x0100, the field list, the values map.
Archive& operator<<(Archive& ar, const CDetailsFieldsValues& fieldsValues);
Archive& operator>>(Archive& ar, CDetailsFieldsValues& fieldsValues);

// Names
// -----

// Words at spaces; "Mc", "Mac", "Le", "La", "Van", "Der" before the last name join it.
// False (outputs untouched) for fewer than two words; with exactly two the middle output
// is untouched; with more the middle words are appended to it.
bool SplitFullName(const QString& fullName, QString& first, QString& middle, QString& last);
QString GetDetailsFirstName(const CDetailsFields& fields, const CDetailsValues& values);
QString GetDetailsMiddleName(const CDetailsFields& fields, const CDetailsValues& values);
QString GetDetailsLastName(const CDetailsFields& fields, const CDetailsValues& values);
// The fields the three name parts above are read from (of the fields that exist).
std::set<CObjectID> GetDetailsNameFieldIds(const CDetailsFields& fields);
QString GetDetailsEmail(const CDetailsFields& fields, const CDetailsValues& values);
QString GetDetailsIdText(const CDetailsFields& fields, const CDetailsValues& values);
// The field of the special kind, else the first of the well-known names the list holds,
// else the empty id; never raise.
CObjectID GetFirstNameFieldId(const CDetailsFields& fields);
CObjectID GetLastNameFieldId(const CDetailsFields& fields);
CObjectID GetMiddleNameFieldId(const CDetailsFields& fields);
CObjectID GetEmailFieldId(const CDetailsFields& fields);
CObjectID GetHeightFieldId(const CDetailsFields& fields);
CObjectID GetSortFieldId(const CDetailsFields& fields);
CObjectID GetIdFieldId(const CDetailsFields& fields);
// Each run of letters lower-cased, its first letter upper-cased, and the letter after a
// leading "mc" upper-cased: "mcdonald" gives "McDonald", "MARY-JANE" "Mary-Jane".
QString ToProperNameCase(const QString& text);

// References and templates
// ------------------------

struct CFieldReference {
    CObjectID id;          // empty when no field answers
    LONG special = 0;      // the kind a well-known reference named (0 for quoted ones)
};
CFieldReference ResolveFieldReference(const QString& reference, bool quoted,
                                      const CDetailsFields& fields);
// The referenced value as display text (VT_BSTR), VT_EMPTY for no value or a graphic
// field, or VT_ERROR E_INVALIDARG when the reference resolves to nothing. "name" and "key"
// fall back to the texts given (null pointer: none).
VARIANT ResolveFieldValue(const QString& reference, bool quoted, const CDetailsFields& fields,
                          const CDetailsValues& values, const QString* nameText = nullptr,
                          const QString* keyText = nullptr);
// "@field", "@\"field\"", "@<field>", "@@", "{condition|then|else}" and "@<>[, ]" (the name,
// then the value of every field that has one, joined by ", ").
QString ExpandFieldTemplate(const QString& templateText, const CDetailsFields& fields,
                            const CDetailsValues& values);
QString ExpandFieldTemplate(const QString& templateText, const CDetailsFields& fields,
                            const CDetailsValues& values, const QString& nameText,
                            const QString& keyText);

// Ids
// ---

// Standard base64 of the 16 bytes as they lie in memory, "=" dropped, "/" made "-".
CStringA GuidToIdString(const GUID& guid);
// The id of a new job-file field or object: GuidToIdString of a fresh random GUID.
CObjectID NewGuidId();

// Default setup
// -------------

// The detail setup of a job or of the program's defaults: five field lists and four tag
// sets. Copies share the lists and copy the tag sets.
class CDetailsSetup {
public:
    CDetailsFields FileFields;
    CDetailsFields FolderFields;
    CDetailsFields ItemFields;
    CDetailsFields FamilyFields;
    CDetailsFields ImageFields;
    CDetailsTagSet FolderTags;
    CDetailsTagSet ItemTags;
    CDetailsTagSet FamilyTags;
    CDetailsTagSet ImageTags;

    // From the settings section "General\Details"; a missing "Items" value gives the
    // standard subject fields.
    void LoadDefaults();
    void SaveDefaults() const;
};

// The settings section of the default setup and the standard subject fields.
extern const char* const DetailsDefaultsSection;
void AddStandardItemFields(CDetailsFields& fields);
