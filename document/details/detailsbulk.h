#pragma once

// The values the bulk details commands write, computed before anything is written: the new
// values of populate (sequential numbers, random texts, a fixed text) and of change case.
// The document's commands read the current values, compute with these, then write.

#include "document/details/detailsbulksettings.h"
#include "document/details/detailsfields.h"
#include "foundation/objectid.h"
#include "platform/variant.h"

#include <QList>

#include <map>
#include <memory>
#include <set>
#include <utility>

class CInfoSource;

using DetailValueMap = std::map<CObjectID, VARIANT>;

// A new info source for one object, to expand the "@" fields of a fixed populate text.
class PopulateInfoSource {
public:
    virtual ~PopulateInfoSource() = default;
    virtual std::shared_ptr<CInfoSource> Create(const CObjectID& id) = 0;
};

// How many random draws in a row may hit values already given before populate gives up;
// far above what a length the dialog accepts ever needs.
constexpr int PopulateDrawLimit = 100000;

// The new value of every object of the list that gets one, in the target's type. Raises
// CMyException E_FAIL, before anything is written, when no free random value is found.
DetailValueMap ComputePopulateValues(const PopulateSettings& settings, const CDetailsField& target,
                                     const QList<CObjectID>& ids, const DetailValueMap& current,
                                     PopulateInfoSource& infoSource);

// The lengths the populate dialog accepts for a target type (-1 for none chosen) and the
// number of objects of the kind in the job: up to 9 for integer targets, else 32; random
// values need enough symbols to give a thousand times as many values as there are objects.
std::pair<int, int> PopulateLengthRange(const PopulateSettings& settings, LONG targetType, int objectCount);

// Every listed object's current value as display text, re-cased by the mode (0 upper, 1
// lower, 2 name case), as VT_BSTR.
DetailValueMap ComputeCaseChange(const ChangeCaseSettings& settings, const QList<CObjectID>& ids,
                                 const DetailValueMap& current);

// The texts in set order joined by ";".
QString JoinTextSet(const std::set<CStringW>& texts);
