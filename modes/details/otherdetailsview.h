#pragma once

// The lower left pane of the details window: the detail fields and values of the job, the
// folder or the family chosen in the tree, read-only.

#include "controls/gridctrl.h"
#include "foundation/objectid.h"

class CTheDocument;

class COtherDetailsView : public CGridCtrl {
public:
    enum Shown { ShowsNothing, ShowsJob, ShowsFolder, ShowsFamily };

    COtherDetailsView(CTheDocument& document, QWidget* parent = nullptr);

    void ShowNothing();
    void ShowJob();
    void ShowFolder(const CObjectID& folder);
    void ShowFamily(const CObjectID& family);
    Shown GetShown() const { return m_shown; }

private:
    void Fill(const class CDetailsFields& fields, const class CDetailsValues& values);

    CTheDocument& m_document;
    Shown m_shown = ShowsNothing;
};
