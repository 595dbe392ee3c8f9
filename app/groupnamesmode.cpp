/*
 * Wraps the Group names frame so that the main window can switch to it as a mode. Activation,
 * menus and commands are forwarded unchanged to the inner frame, which works on the document given
 * at registration.
 */
#include "app/groupnamesmode.h"

#include "app/childframe.h"
#include "app/mainframe.h"
#include "controls/ownerctl.h"
#include "modes/groupnames/groupnamesframe.h"

#include <QVBoxLayout>

namespace {

class CGroupNamesModeFrame : public CChildFrame {
public:
    explicit CGroupNamesModeFrame(CTheDocument& document)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The event source is fetched once, here, so it has to be in place before the mode is
        // registered.
        m_frame = new CDataGroupNamesFrame(document, COwnerCtl::GetAppEventSource(), this);
        layout->addWidget(m_frame);
    }

    CDataGroupNamesFrame* Frame() const { return m_frame; }

    // Activate() returns early for an active frame, so this runs once per change of mode.
    void OnActivate() override { m_frame->OnModeActivate(); }
    void OnDeactivate() override { m_frame->OnModeDeactivate(); }
    int GetResourceNumber() const override { return CDataGroupNamesFrame::ResourceNumber; }
    QList<QMenu*> CreateModeMenus(QWidget* parent) override { return m_frame->CreateMenus(parent); }
    bool OnCommand(int id) override { return m_frame->OnCommand(id); }
    std::optional<bool> OnUpdateCommand(int id) override { return m_frame->OnUpdateCommand(id); }

private:
    CDataGroupNamesFrame* m_frame;
};

} // namespace

CDataGroupNamesFrame* RegisterGroupNamesMode(CMainFrame_Data& mainFrame, CTheDocument& document)
{
    auto* frame = new CGroupNamesModeFrame(document);
    mainFrame.RegisterModeFrame(CMainFrame_Data::ModeGroupNames, frame);
    return frame->Frame();
}
