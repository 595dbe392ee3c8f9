/*
 * Brings a source's detail values, or one text, onto an existing target according to a merge mode.
 * Both functions change the target in place and return whether the merge gave it something. A mode
 * outside the four reaches the default branch, which leaves the target as it was.
 */
#include "document/details/detailsmerge.h"

#include "platform/variant.h"

namespace {

bool IsFilled(const CDetailsValues& values, const CObjectID& field)
{
    return values.HasValue(field) && values.GetValue(field).vt != VT_EMPTY;
}

} // namespace

bool MergeDetailsValues(int mode, const CDetailsFields& fields, CDetailsValues& target,
                        const CDetailsValues& source)
{
    switch (mode) {
    case DetailsMergeLeave:
        if (!target.IsEmpty())
            return false;
        target = source;
        return true;
    case DetailsMergeReplace:
        target = source;
        return true;
    case DetailsMergeIfBlank:
    case DetailsMergeUpdate: {
        bool changed = false;
        for (int i = 0; i < fields.GetCount(); ++i) {
            // Values whose ids are not in the list stay behind here, while modes 0 and 1 copy the
            // map with all its entries.
            const CObjectID& id = fields.GetAt(i).Id;
            if (!IsFilled(source, id))
                continue;
            if (mode == DetailsMergeIfBlank && IsFilled(target, id))
                continue;
            target.SetValue(id, source.GetValue(id));
            changed = true;
        }
        return changed;
    }
    default:
        return false;
    }
}

bool MergeDetailsText(int mode, CStringW& target, const CStringW& source)
{
    bool take = false;
    switch (mode) {
    case DetailsMergeLeave:
        take = target.empty();
        break;
    case DetailsMergeReplace:
        take = true;
        break;
    case DetailsMergeIfBlank:
        take = target.empty() && !source.empty();
        break;
    case DetailsMergeUpdate:
        take = !source.empty();
        break;
    default:
        break;
    }
    // Mode 1 with "A" onto "A" takes the text but still answers false, as nothing differs.
    if (!take || target == source)
        return false;
    target = source;
    return true;
}
