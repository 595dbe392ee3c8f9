#pragma once

// Small values of the subjects, families and folders topic that the store interface hands
// out: the job's height indicators, the answer of the unphotographed-subjects query, the
// subject lookup query, and the order in which pose names are kept.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QString>

#include <set>

// The job's two height-indicator pairs: a one-character code and the height it stands for.
// Zero codes and empty heights when the job has none.
struct HeightSettings {
    WCHAR IndicatorCode1 = 0;
    CStringW IndicatorHeight1;
    WCHAR IndicatorCode2 = 0;
    CStringW IndicatorHeight2;

    bool operator==(const HeightSettings& other) const
    {
        return IndicatorCode1 == other.IndicatorCode1 && IndicatorHeight1 == other.IndicatorHeight1 &&
               IndicatorCode2 == other.IndicatorCode2 && IndicatorHeight2 == other.IndicatorHeight2;
    }
    bool operator!=(const HeightSettings& other) const { return !(*this == other); }
};

// The subjects a folder and subject selection names, and those of them without an image.
struct UnphotographedItems {
    std::set<CObjectID> Items;
    std::set<CObjectID> Unphotographed;
};

// The whole number a name starts with, as the C run time reads it: blanks, a sign and
// digits up to the first other character; 0 when there is none. Beyond 32 bits the number
// only stays large, which is all that ordering by it needs.
long long LeadingNumber(const CStringW& text);

// The order and equality of pose names: names that read as a non-zero whole number come
// first, by value; the others follow, compared without case.
struct NumericNoCaseLess {
    bool operator()(const CStringW& a, const CStringW& b) const;
};
using CPoseSet = std::set<CStringW, NumericNoCaseLess>;

// One answer of a subject lookup; rank 0 ends the answers.
struct LookupSubjectMatch {
    enum Rank : int {
        RankNone = 0,
        RankKey = 1,
        RankIdText = 2,
        RankLastName = 3,
        RankFirstName = 4,
        RankLastFirst = 5,
        RankFirstLast = 6,
        RankFolderName = 7,
    };

    int rank = RankNone;
    CStringW subject;
    CStringW job;    // the subject's job id (SQL jobs only)
    CStringW folder; // the subject's home folder (SQL jobs only)
    QString key;
    QString idText;
    QString lastName;
    QString firstName;
    QString folderName;
};

// A search over the subjects of the open job, handing out its matches one at a time.
class LookupSubjectQuery {
public:
    virtual ~LookupSubjectQuery() = default;
    virtual bool HasIdText() = 0;
    virtual bool HasLastName() = 0;
    virtual bool HasFirstName() = 0;
    virtual LookupSubjectMatch Next() = 0;
};
