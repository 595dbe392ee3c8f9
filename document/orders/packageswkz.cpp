/*
 * Holds a job file's price list in memory and reads or writes it as one stream. Load and
 * SetUpNewJob fill the list, GetPackages hands out that same object, and Save writes whatever it
 * holds by then. EditPackages fires the change event and marks the job dirty; SetPackages just
 * replaces the contents.
 */
#include "document/orders/packageswkz.h"

#include "document/orders/packagesevents.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"

namespace {

constexpr WORD kStoreSchema = 0x0100;
const char* const kSource = "documentpackageswkz";
constexpr int kBadSchemaLine = 71;

QString PackagesStorage() { return QStringLiteral("@Packages"); }
QString TableStream() { return QStringLiteral("@Table"); }

} // namespace

CPackagesWkz::~CPackagesWkz() = default;

// "@Packages/@Table": u16 schema 0x0100 | the price list (with its own schema word)
void CPackagesWkz::Load()
{
    const StoragePtr& root = m_context.GetRootStorage();
    if (!StorageHasSubStorage(root.get(), PackagesStorage())) {
        // A copy, so later edits of the job leave the program's defaults alone.
        m_packages = GetDefaultPackages();
        return;
    }
    const StoragePtr storage = m_context.OpenStorage(root, PackagesStorage(), false);
    // A storage without the stream leaves the list as it stood and takes no defaults.
    if (!StorageHasStream(storage.get(), TableStream()))
        return;
    ArchiveStream ar(m_context.OpenStream(storage, TableStream(), false));
    // The high byte is the major version: 0x0100 and 0x0101 both give 1 and pass, while 0x0200
    // gives 2 and raises.
    if ((ar.ReadSchema() >> 8) != 1)
        throw Archive::BadSchema(kSource, kBadSchemaLine);
    ar >> m_packages;
}

// Cut behind what was written, so that a shorter price list leaves no tail of a longer one.
void CPackagesWkz::Save()
{
    const StoragePtr storage = m_context.OpenStorage(m_context.GetRootStorage(), PackagesStorage(), true);
    m_context.WriteWholeStream(storage, TableStream(), [&](Archive& ar) {
        ar.WriteSchema(kStoreSchema);
        ar << m_packages;
    });
}

void CPackagesWkz::Reset() { m_packages.Clear(); }

void CPackagesWkz::SetUpNewJob() { m_packages = GetDefaultPackages(); }

CPackages& CPackagesWkz::GetPackages() { return m_packages; }

void CPackagesWkz::SetPackages(const CPackages& packages) { m_packages = packages; }

bool CPackagesWkz::EditPackages(QWidget* parent)
{
    if (!m_packages.Edit(parent))
        return false;
    m_context.FireEvent(PackagesChangeEvent());
    m_context.SetDirty();
    return true;
}
