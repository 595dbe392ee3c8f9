/*
 * Wraps the Details frame so that the main window can switch to it as a mode. The wrapper adds no
 * behaviour of its own: activation, menus and commands go straight to the inner frame.
 */
#include "app/detailsmode.h"

#include "app/childframe.h"
#include "app/mainframe.h"
#include "controls/ownerctl.h"
#include "modes/details/detailsframe.h"

#include <QVBoxLayout>

namespace {

class CDetailsModeFrame : public CChildFrame {
public:
    explicit CDetailsModeFrame(CTheDocument& document)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Passing this as the parent gives the wrapper ownership, so no destructor has to delete
        // the frame.
        m_frame = new CDetailsFrame(document, COwnerCtl::GetAppEventSource(), this);
        layout->addWidget(m_frame);
    }

    CDetailsFrame* Frame() const { return m_frame; }

    void OnActivate() override { m_frame->OnModeActivate(); }
    // Deactivate() hides the wrapper before it calls this hook, so the inner frame is already off
    // the screen.
    void OnDeactivate() override { m_frame->OnModeDeactivate(); }
    int GetResourceNumber() const override { return CDetailsFrame::ResourceNumber; }
    QList<QMenu*> CreateModeMenus(QWidget* parent) override { return m_frame->CreateMenus(parent); }
    bool OnCommand(int id) override { return m_frame->OnCommand(id); }
    std::optional<bool> OnUpdateCommand(int id) override { return m_frame->OnUpdateCommand(id); }

private:
    CDetailsFrame* m_frame;
};

} // namespace

CDetailsFrame* RegisterDetailsMode(CMainFrame_Data& mainFrame, CTheDocument& document)
{
    auto* frame = new CDetailsModeFrame(document);
    mainFrame.RegisterModeFrame(CMainFrame_Data::ModeDetails, frame);
    return frame->Frame();
}
