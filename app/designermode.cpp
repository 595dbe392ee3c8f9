/*
 * Wraps the template designer's frame so that the main window can show it as one of its modes. The
 * wrapper fills itself with that frame and passes activation, menus and commands through to it. It
 * also listens to the application's events, so the designer is asked about ending the program even
 * while another mode is showing.
 */
#include "app/designermode.h"

#include "app/appevents.h"
#include "app/childframe.h"
#include "app/mainframe.h"
#include "controls/ownerctl.h"
#include "modes/designer/designframe.h"

#include <QVBoxLayout>

namespace {

class CDesignModeFrame : public CChildFrame, public EventSink {
public:
    explicit CDesignModeFrame(CMainFrame_Data& mainFrame) : m_mainFrame(mainFrame)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_frame = new CDesignFrame(this);
        layout->addWidget(m_frame);
        if (EventSource* events = COwnerCtl::GetAppEventSource())
            events->Subscribe(this);
    }

    CDesignFrame* Frame() const { return m_frame; }

    long OnEvent(EventSource*, Event& event) override
    {
        if (ExitingEvent* exiting = EventCast<ExitingEvent>(event)) {
            // The veto is set here but not cleared, so a refusal by another sink stands whatever
            // the user answers.
            if (!m_frame->SavePrompt())
                exiting->veto = true;
        }
        return 0;
    }

    void OnActivate() override { m_frame->OnModeActivate(); }
    // The designer titles the window with its design; the other modes show the job again.
    void OnDeactivate() override { m_mainFrame.UpdateCaption(); }
    int GetResourceNumber() const override { return CDesignFrame::ResourceNumber; }
    QList<QMenu*> CreateModeMenus(QWidget* parent) override { return m_frame->CreateMenus(parent); }
    bool OnCommand(int id) override { return m_frame->OnCommand(id); }
    std::optional<bool> OnUpdateCommand(int id) override { return m_frame->OnUpdateCommand(id); }

private:
    CMainFrame_Data& m_mainFrame;
    // A Qt child of this widget and deleted with it, so what Frame() hands out must not outlive
    // the wrapper.
    CDesignFrame* m_frame;
};

} // namespace

CDesignFrame* RegisterDesignerMode(CMainFrame_Data& mainFrame)
{
    auto* frame = new CDesignModeFrame(mainFrame);
    mainFrame.RegisterModeFrame(CMainFrame_Data::ModeDesigner, frame);
    return frame->Frame();
}
