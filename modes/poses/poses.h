#pragma once

// The settings of the Poses mode, one instance for the program: the user's pose sets, the
// current set, how poses are offered (off, from the current set, numbered 1 to N), what Get
// next looks for and whether it runs by itself. The instance is an event source: every
// setter announces its change, and the views read the new values from here.

#include "foundation/event.h"
#include "foundation/objectid.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <array>

class Archive;

struct PoseSet {
    CObjectID ID;
    QString Description;
    QStringList PoseNames;

    friend bool operator==(const PoseSet& a, const PoseSet& b)
    {
        return a.ID == b.ID && a.Description == b.Description && a.PoseNames == b.PoseNames;
    }
};

// What Get next looks for: a subject or family is still to do while a requirement that is on
// is unmet, or while it shows a mismatch or closed eyes the user asked to be shown.
struct PoseFindRequirements {
    bool primary = true;    // a primary image among several
    bool pose = true;       // every pose of the list offered on an image
    bool retouching = true; // no retouching pending
    bool mismatched = false;
    bool eyesClosed = false;

    // Each requirement with its key in the profile, in the order the tools bar shows them.
    struct Field {
        const char* key;
        bool PoseFindRequirements::*value;
    };
    static const std::array<Field, 5> Fields;
};

// Every setter fires its own event, then a plain PosesChangeEvent.
DECLARE_EVENT(PosesChangeEvent);
class PosesAssignChange : public PosesChangeEvent {};
class PosesToNumberChange : public PosesChangeEvent {};
class PosesCurrentSetChange : public PosesChangeEvent {};
class PosesFindReqChange : public PosesChangeEvent {};
class PosesAutoFindNextChange : public PosesChangeEvent {};
class PosesSetsChange : public PosesChangeEvent {};

class CPoses : public EventSource {
public:
    enum AssignMode { AssignOff = 0, AssignFromSet = 1, AssignNumbered = 2 };

    static constexpr const char* Section = "Poses";

    CPoses() = default;
    static CPoses& Get();

    // Reads and writes the ten values of the profile section; false when the sets could not
    // be read or written (the other values are read and written all the same).
    bool Load();
    bool Save() const;

    // The sets blob: schema 0x0100, a u32 count, then per set its own schema 0x0100, the id,
    // the description, a u32 count and the pose names. A failing read keeps the sets read
    // before it.
    void ReadSets(Archive& ar);
    void WriteSets(Archive& ar) const;
    QByteArray SetsBlob() const;

    const QList<PoseSet>& Sets() const { return m_sets; }
    const CObjectID& CurrentSet() const { return m_currentSet; }
    int Assign() const { return m_assign; }
    int AssignToNumber() const { return m_assignToNumber; }
    const PoseFindRequirements& FindRequirements() const { return m_find; }
    bool AutoFindNext() const { return m_autoFindNext; }

    // The poses offered for assignment: the current set's names (first set of that id), or
    // "1" to "N" when numbered, else none.
    QStringList AssignmentPoseList() const;

    void SetAssign(int mode);
    void SetAssignToNumber(int number);
    void SetCurrentSet(const PoseSet& set);
    void SetFindRequirements(const PoseFindRequirements& find);
    void SetAutoFindNext(bool on);

    // The pose sets dialog replaces the list with these and then fires its events itself.
    void ClearSets() { m_sets.clear(); }
    void AddSet(const PoseSet& set) { m_sets.append(set); }
    void ClearCurrentSet() { m_currentSet = CObjectID(); }

    // The values of a new instance, without events; the listeners stay.
    void ResetToDefaults();

private:
    template <class E>
    void Announce();

    QList<PoseSet> m_sets;
    CObjectID m_currentSet;
    int m_assign = AssignFromSet;
    int m_assignToNumber = 1;
    PoseFindRequirements m_find;
    bool m_autoFindNext = true;
};
