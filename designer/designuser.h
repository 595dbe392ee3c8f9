#pragma once

// The designer's windows share one design proxy (the design being edited and which of its
// versions and orientations is shown); each window is a design user, subscribed to the
// design's events. The version commands run here and end with DesignEditVersionChanged.

#include "designer/design.h"

#include <memory>

struct CDesignProxy {
    explicit CDesignProxy(std::unique_ptr<CDesign> design);
    std::unique_ptr<CDesign> design;
    int version = DESIGN_PRINTABLE;
    int orientation = 0; // 0 the single layout, 1 horizontal, 2 vertical
};
using DesignProxyPtr = std::shared_ptr<CDesignProxy>;

class CDesignUser : public EventSink {
public:
    explicit CDesignUser(DesignProxyPtr proxy = nullptr);
    ~CDesignUser() override;

    void SetDesignProxy(DesignProxyPtr proxy);
    CDesign* GetDesign() const { return m_proxy ? m_proxy->design.get() : nullptr; }
    int GetVersion() const { return m_proxy ? m_proxy->version : 0; }
    int GetOrientation() const { return m_proxy ? m_proxy->orientation : 0; }
    DesignObjectPtr GetCurrentObject(bool temporary) const;
    bool IsCurrentVersionSplit() const;
    bool CanUseOrientationVersions() const;

    // The version commands.
    void OpenVersion(int version);
    void ShowOrientation(int orientation);
    void MakePreviewVersion() { MakeVersion(DESIGN_PREVIEW); }
    void MakeCustomerVersion() { MakeVersion(DESIGN_CUSTOMER); }
    void MakeCustomizeVersion() { MakeVersion(DESIGN_CUSTOMIZE); }
    void DiscardPreviewVersion() { DiscardVersion(DESIGN_PREVIEW); }
    void DiscardCustomerVersion() { DiscardVersion(DESIGN_CUSTOMER); }
    void DiscardCustomizeVersion() { DiscardVersion(DESIGN_CUSTOMIZE); }
    void SplitOrientations();
    void JoinOrientations();
    // Version 1, 2 or 3.
    void MakeVersion(int version);
    void DiscardVersion(int version);

private:
    void Subscribe();
    void Unsubscribe();
    // Shows `version`, keeping the orientation where the version is split.
    void ShowVersion(int version);
    void Changed();

    DesignProxyPtr m_proxy;
};
