/*
 * Holds the pose settings, keeps them in the profile and announces changes to listeners. The pose
 * sets travel as one versioned binary blob, while the remaining values are stored under keys of
 * their own. Load and Save walk the same table of find requirements, which keeps their keys in
 * step. Setters store the value first and then fire events; loading and resetting fire none.
 */
#include "modes/poses/poses.h"

#include "foundation/archive.h"
#include "platform/profile.h"
#include "platform/widetext.h"

namespace {

constexpr WORD kSchema = 0x0100;
constexpr int kGranularity = 4000;

const QString kSection = QString::fromLatin1(CPoses::Section);

// Only the high byte counts: 0x0100 and 0x0105 both give 1 and pass, while 0x0200 gives 2 and
// throws.
void CheckMajor(WORD schema)
{
    if ((schema >> 8) != 1)
        THROW_BAD_SCHEMA();
}

} // namespace

CPoses& CPoses::Get()
{
    static CPoses poses;
    return poses;
}

// Load and Save both loop over this table, so an entry added here is stored and read back without
// further code. A changed key would no longer find values already stored.
const std::array<PoseFindRequirements::Field, 5> PoseFindRequirements::Fields = {{
    {"FindRequiresPrimary", &PoseFindRequirements::primary},
    {"FindRequiresPose", &PoseFindRequirements::pose},
    {"FindRequiresRetouching", &PoseFindRequirements::retouching},
    {"FindMismatched", &PoseFindRequirements::mismatched},
    {"FindEyesClosed", &PoseFindRequirements::eyesClosed},
}};

// Repeats the member initializers in the class and must change together with them.
void CPoses::ResetToDefaults()
{
    m_sets.clear();
    m_currentSet = CObjectID();
    m_assign = AssignFromSet;
    m_assignToNumber = 1;
    m_find = PoseFindRequirements();
    m_autoFindNext = true;
}

// u16 schema, u32 count; per set: u16 schema, CObjectID (own schema and text), description,
// u32 count, pose names. Texts in the archive string form.
void CPoses::ReadSets(Archive& ar)
{
    // A wrong schema at the start throws before the list is cleared, so the present sets survive
    // it.
    CheckMajor(ar.ReadSchema());
    m_sets.clear();
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        CheckMajor(ar.ReadSchema());
        PoseSet set;
        ar >> set.ID;
        ar >> set.Description;
        DWORD poses = 0;
        ar >> poses;
        for (DWORD p = 0; p < poses; ++p) {
            QString name;
            ar >> name;
            set.PoseNames << name;
        }
        // Appended only when complete: if a read throws halfway through a set, that set is dropped
        // and the earlier ones stay.
        m_sets.append(set);
    }
}

// Field order and widths must match ReadSets exactly, since the blob holds no names or offsets to
// find a field by.
void CPoses::WriteSets(Archive& ar) const
{
    ar.WriteSchema(kSchema);
    ar << DWORD(m_sets.size());
    for (const PoseSet& set : m_sets) {
        ar.WriteSchema(kSchema);
        ar << set.ID;
        ar << set.Description;
        ar << DWORD(set.PoseNames.size());
        for (const QString& name : set.PoseNames)
            ar << name;
    }
}

QByteArray CPoses::SetsBlob() const
{
    ArchiveMemory ar(kGranularity);
    WriteSets(ar);
    // Copies the bytes, because the archive's buffer ends with this function.
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

bool CPoses::Load()
{
    bool ok = true;
    if (std::optional<QByteArray> blob = GetProfileBinary(kSection, QStringLiteral("Sets"))) {
        try {
            ArchiveMemory ar(blob->data(), blob->size());
            ReadSets(ar);
        } catch (...) {
            // A damaged blob keeps the sets read so far and fails the load quietly.
            ok = false;
        }
    }
    // Each read passes the present value as its default, so a missing key leaves the setting as it
    // was.
    m_currentSet = CObjectID(GetProfileString(kSection, QStringLiteral("CurrentSet"), m_currentSet.toQString()));
    m_assign = GetProfileInt(kSection, QStringLiteral("Assign"), m_assign);
    m_assignToNumber = GetProfileInt(kSection, QStringLiteral("AssignToNumber"), m_assignToNumber);
    auto flag = [](const char* name, bool& value) {
        value = GetProfileInt(kSection, QString::fromLatin1(name), value ? 1 : 0) != 0;
    };
    for (const PoseFindRequirements::Field& field : PoseFindRequirements::Fields)
        flag(field.key, m_find.*field.value);
    flag("AutoFindNext", m_autoFindNext);
    return ok;
}

bool CPoses::Save() const
{
    bool ok = true;
    QByteArray blob;
    try {
        blob = SetsBlob();
    } catch (...) {
        // The other values are written all the same; the caller learns of the failure.
        ok = false;
    }
    WriteProfileBinary(kSection, QStringLiteral("Sets"), blob);
    WriteProfileString(kSection, QStringLiteral("CurrentSet"), m_currentSet.toQString());
    WriteProfileInt(kSection, QStringLiteral("Assign"), m_assign);
    WriteProfileInt(kSection, QStringLiteral("AssignToNumber"), m_assignToNumber);
    for (const PoseFindRequirements::Field& field : PoseFindRequirements::Fields)
        WriteProfileInt(kSection, QString::fromLatin1(field.key), m_find.*field.value ? 1 : 0);
    WriteProfileInt(kSection, QStringLiteral("AutoFindNext"), m_autoFindNext ? 1 : 0);
    return ok;
}

// Numbered mode with 3 gives "1", "2", "3", and with 0 or less gives nothing. The list is also
// empty when no set has the current id or the mode is neither of the two.
QStringList CPoses::AssignmentPoseList() const
{
    QStringList poses;
    if (m_assign == AssignFromSet) {
        for (const PoseSet& set : m_sets) {
            if (set.ID == m_currentSet)
                return set.PoseNames;
        }
    } else if (m_assign == AssignNumbered) {
        for (int n = 1; n <= m_assignToNumber; ++n)
            poses << QString::number(n);
    }
    return poses;
}

// Runs after the member is set, so a listener that reads the settings back gets the new value.
// Setting an equal value is announced too.
template <class E>
void CPoses::Announce()
{
    E specific;
    FireEvent(specific);
    PosesChangeEvent change;
    FireEvent(change);
}

void CPoses::SetAssign(int mode)
{
    m_assign = mode;
    Announce<PosesAssignChange>();
}

void CPoses::SetAssignToNumber(int number)
{
    m_assignToNumber = number;
    Announce<PosesToNumberChange>();
}

// Keeps only the id; the names are looked up in m_sets on each request, so the set must be in that
// list to offer any poses.
void CPoses::SetCurrentSet(const PoseSet& set)
{
    m_currentSet = set.ID;
    Announce<PosesCurrentSetChange>();
}

void CPoses::SetFindRequirements(const PoseFindRequirements& find)
{
    m_find = find;
    Announce<PosesFindReqChange>();
}

void CPoses::SetAutoFindNext(bool on)
{
    m_autoFindNext = on;
    Announce<PosesAutoFindNextChange>();
}
