/*
 * Answers a family's "familyname" in ModeValue with a shortened name, leaves other requests to the
 * base class, and names field type codes.
 */
#include "document/people/objectinfosource.h"

#include "document/store/documentimpl.h"

#include <iterator>

bool CFamilyInfoSource::GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode)
{
    if (mode == ModeValue && SameFieldName(field, u"familyname")) {
        CStringW name = Store().GetFamilyName(Id());
        // Cuts at the first match: "Berg (2) (old)" gives "Berg", "Berg(2)" stays whole.
        const std::size_t cut = name.find(u" (");
        if (cut != CStringW::npos)
            name.resize(cut);
        return AnswerText(name, value);
    }
    return CObjectInfoSource::GetOwnValue(field, flags, value, mode);
}

QString GetFieldTypeName(LONG type)
{
    static const char* const kNames[] = {"Text", "Integer", "Real", "Date", "Currency", "Yes/No", "Graphic"};
    if (type < 0 || type >= LONG(std::size(kNames)))
        return QString();
    return QString::fromLatin1(kNames[type]);
}
