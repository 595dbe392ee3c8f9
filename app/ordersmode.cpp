/*
 * Wraps the Orders frame in a child frame that the main window can hold as one of its modes. Calls
 * from the main window reach the wrapper's overrides, which hand them on to the inner frame.
 * Registration builds the wrapper and returns the inner frame, so callers talk to that one
 * directly.
 */
#include "app/ordersmode.h"

#include "app/childframe.h"
#include "app/mainframe.h"
#include "controls/ownerctl.h"
#include "modes/orders/ordersframe.h"

#include <QVBoxLayout>

namespace {

class COrdersModeFrame : public CChildFrame {
public:
    explicit COrdersModeFrame(CTheDocument& document)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_frame = new COrdersFrame(document, COwnerCtl::GetAppEventSource(), this);
        // Adding to the layout keeps the inner frame a child of this wrapper, so Qt deletes both
        // together and the returned pointer must not outlive the wrapper.
        layout->addWidget(m_frame);
    }

    COrdersFrame* Frame() const { return m_frame; }

    void OnActivate() override { m_frame->OnModeActivate(); }
    void OnDeactivate() override { m_frame->OnModeDeactivate(); }
    void OnSelectedAgain() override { m_frame->OnSelectedAgain(); }
    int GetResourceNumber() const override { return COrdersFrame::ResourceNumber; }
    QList<QMenu*> CreateModeMenus(QWidget* parent) override { return m_frame->CreateMenus(parent); }
    bool OnCommand(int id) override { return m_frame->OnCommand(id); }
    std::optional<bool> OnUpdateCommand(int id) override { return m_frame->OnUpdateCommand(id); }

private:
    COrdersFrame* m_frame;
};

} // namespace

COrdersFrame* RegisterOrdersMode(CMainFrame_Data& mainFrame, CTheDocument& document)
{
    auto* frame = new COrdersModeFrame(document);
    mainFrame.RegisterModeFrame(CMainFrame_Data::ModeOrders, frame);
    return frame->Frame();
}
