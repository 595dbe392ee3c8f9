/*
 * Links each designer window to the shared proxy and carries out the version commands. A user
 * subscribes itself to the design in its proxy and must leave it before the proxy changes. A
 * command changes the design first, then sets the proxy's version and orientation to a layout that
 * exists, and last announces the change. The queries answer without a proxy or design, but the
 * commands need both.
 */
#include "designer/designuser.h"

namespace {

// Gives null for no design and for one that sends no events; subscribing then does nothing.
EventSource* SourceOf(CDesign* design) { return dynamic_cast<EventSource*>(design); }

// The design's own operations that make and discard version 1, 2 or 3 (any other: 3).
struct VersionOperations {
    void (CDesign::*make)();
    void (CDesign::*discard)();
};

const VersionOperations& OperationsOf(int version)
{
    static const VersionOperations preview{&CDesign::MakePreviewVersion, &CDesign::DiscardPreviewVersion};
    static const VersionOperations customer{&CDesign::MakeCustomerVersion, &CDesign::DiscardCustomerVersion};
    static const VersionOperations customize{&CDesign::MakeCustomizeVersion, &CDesign::DiscardCustomizeVersion};
    return version == DESIGN_PREVIEW ? preview : version == DESIGN_CUSTOMER ? customer : customize;
}

} // namespace

CDesignProxy::CDesignProxy(std::unique_ptr<CDesign> owned) : design(std::move(owned))
{
    // A split design has no single layout, so the proxy starts on the horizontal one.
    orientation = design && design->HasOrientationVersions(DESIGN_PRINTABLE) ? 1 : 0;
}

CDesignUser::CDesignUser(DesignProxyPtr proxy) : m_proxy(std::move(proxy)) { Subscribe(); }

CDesignUser::~CDesignUser()
{
    // The event source is found through the proxy, so this must come before the proxy is let go.
    Unsubscribe();
    m_proxy.reset();
}

void CDesignUser::Subscribe()
{
    if (EventSource* source = SourceOf(GetDesign()))
        source->Subscribe(this);
}

void CDesignUser::Unsubscribe()
{
    if (EventSource* source = SourceOf(GetDesign()))
        source->Unsubscribe(this);
}

void CDesignUser::SetDesignProxy(DesignProxyPtr proxy)
{
    // Must run while m_proxy is still the old one, or the old design would keep this user as a
    // listener.
    Unsubscribe();
    m_proxy = std::move(proxy);
    Subscribe();
}

DesignObjectPtr CDesignUser::GetCurrentObject(bool temporary) const
{
    CDesign* design = GetDesign();
    if (!design)
        return nullptr;
    switch (GetOrientation()) {
    case 0: return design->GetVersionObject(GetVersion(), temporary);
    case 1: return design->GetVersionHorizontalObject(GetVersion(), temporary);
    case 2: return design->GetVersionVerticalObject(GetVersion(), temporary);
    default: return nullptr;
    }
}

bool CDesignUser::IsCurrentVersionSplit() const
{
    return GetDesign() && GetDesign()->HasOrientationVersions(GetVersion());
}

bool CDesignUser::CanUseOrientationVersions() const
{
    const int version = GetVersion();
    if (version == DESIGN_PREVIEW || version == DESIGN_CUSTOMER)
        return true;
    return GetDesign() && GetDesign()->AllowsOrientationVersions();
}

void CDesignUser::ShowVersion(int version)
{
    // Set first, because ShowOrientation asks whether the version now shown is split.
    m_proxy->version = version;
    ShowOrientation(m_proxy->orientation);
}

void CDesignUser::Changed()
{
    if (auto* instance = dynamic_cast<CDesignInstance*>(GetDesign()))
        instance->FireEvent(DesignEditVersionChanged());
}

void CDesignUser::OpenVersion(int version)
{
    // A version from 1 to 3 that the design lacks falls back to the printable one.
    if (version >= 1 && version <= 3 && !m_proxy->design->HasVersion(version))
        version = DESIGN_PRINTABLE;
    ShowVersion(version);
}

void CDesignUser::ShowOrientation(int orientation)
{
    // Settles on a layout that exists: asking for 2 gives 2 in a split version and 0 in an unsplit
    // one, while asking for 0 in a split version gives 1.
    const bool split = IsCurrentVersionSplit();
    if (orientation != 0)
        m_proxy->orientation = split ? orientation : 0;
    else
        m_proxy->orientation = split ? 1 : 0;
    Changed();
}

void CDesignUser::MakeVersion(int version)
{
    CDesign* design = m_proxy->design.get();
    (design->*OperationsOf(version).make)();
    // Making a version may leave none behind, so the design is asked before it is shown.
    ShowVersion(design->HasVersion(version) ? version : DESIGN_PRINTABLE);
}

void CDesignUser::DiscardVersion(int version)
{
    CDesign* design = m_proxy->design.get();
    (design->*OperationsOf(version).discard)();
    ShowVersion(DESIGN_PRINTABLE);
}

void CDesignUser::SplitOrientations()
{
    CDesign* design = m_proxy->design.get();
    design->MakeOrientationVersions(m_proxy->version, !design->KeepsOrientationSize());
    // Read back from the design, since a version missing from its table is not split.
    m_proxy->orientation = design->HasOrientationVersions(m_proxy->version) ? 1 : 0;
    Changed();
}

void CDesignUser::JoinOrientations()
{
    CDesign* design = m_proxy->design.get();
    // The layout being shown is the one kept. An orientation other than 1 keeps the vertical one.
    if (m_proxy->orientation == 1)
        design->KeepHorizontalVersion(m_proxy->version);
    else
        design->KeepVerticalVersion(m_proxy->version);
    m_proxy->orientation = design->HasOrientationVersions(m_proxy->version) ? 1 : 0;
    Changed();
}
