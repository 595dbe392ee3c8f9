/*
 * Wraps the Poses frame in a child frame that the main window holds as a mode. The overrides pass
 * activation, menus and commands on to the inner frame, and activation also refreshes the main
 * window's caption. Registration returns the inner frame, which the wrapper owns as its Qt parent.
 */
#include "app/posesmode.h"

#include "app/childframe.h"
#include "app/mainframe.h"
#include "controls/ownerctl.h"
#include "modes/poses/posesframe.h"

#include <QVBoxLayout>

namespace {

class CPosesModeFrame : public CChildFrame {
public:
    explicit CPosesModeFrame(CTheDocument& document)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_frame = new CPosesFrame(document, COwnerCtl::GetAppEventSource(), this);
        layout->addWidget(m_frame);
    }

    CPosesFrame* Frame() const { return m_frame; }

    void OnActivate() override
    {
        // The wrapper finds the main window through its top-level widget. The cast gives null
        // while it sits in no main window, and then only the caption update is skipped; the frame
        // is still activated.
        if (auto* main = dynamic_cast<CMainFrame_Data*>(window()))
            main->UpdateCaption();
        m_frame->OnModeActivate();
    }
    void OnDeactivate() override { m_frame->OnModeDeactivate(); }
    int GetResourceNumber() const override { return CPosesFrame::ResourceNumber; }
    QList<QMenu*> CreateModeMenus(QWidget* parent) override { return m_frame->CreateMenus(parent); }
    bool OnCommand(int id) override { return m_frame->OnCommand(id); }
    std::optional<bool> OnUpdateCommand(int id) override { return m_frame->OnUpdateCommand(id); }

private:
    CPosesFrame* m_frame;
};

} // namespace

CPosesFrame* RegisterPosesMode(CMainFrame_Data& mainFrame, CTheDocument& document)
{
    auto* frame = new CPosesModeFrame(document);
    mainFrame.RegisterModeFrame(CMainFrame_Data::ModePoses, frame);
    return frame->Frame();
}
