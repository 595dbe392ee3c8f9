/*
 * Wraps the Images frame so that the main window can switch to it as a mode. Menus and commands
 * pass straight through, while showing and hiding become one active flag on the inner frame. The
 * wrapper also subscribes to the application's events to hand command-line switches to the view,
 * whichever mode is current.
 */
#include "app/imagesmode.h"

#include "app/appevents.h"
#include "app/childframe.h"
#include "app/mainframe.h"
#include "controls/ownerctl.h"
#include "modes/images/individualimagesframe.h"

#include <QVBoxLayout>

namespace {

class CImagesModeFrame : public CChildFrame, public EventSink {
public:
    explicit CImagesModeFrame(CTheDocument& document)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_frame = new CIndividualImagesFrame(document, this);
        layout->addWidget(m_frame);
        // Focus given to the wrapper lands on the inner frame; the wrapper itself has no use for
        // keys.
        setFocusProxy(m_frame);
        // The view acts on the switches of the command line ("/FIN12").
        if (EventSource* app = COwnerCtl::GetAppEventSource())
            app->Subscribe(this);
    }

    CIndividualImagesFrame* Frame() const { return m_frame; }

    void OnActivate() override { m_frame->SetActive(true); }
    void OnDeactivate() override { m_frame->SetActive(false); }
    // Choosing the mode again changes no active state, so it just brings the keyboard back to the
    // view.
    void OnSelectedAgain() override { m_frame->GetView().setFocus(); }
    int GetResourceNumber() const override { return CIndividualImagesFrame::ResourceNumber; }
    QList<QMenu*> CreateModeMenus(QWidget* parent) override { return m_frame->CreateMenus(parent); }
    bool OnCommand(int id) override { return m_frame->OnCommand(id); }
    std::optional<bool> OnUpdateCommand(int id) override { return m_frame->OnUpdateCommand(id); }

    long OnEvent(EventSource*, Event& event) override
    {
        // For "/FIN12" the view receives "FIN12", since the event carries the switch without its
        // leading character.
        if (auto* param = EventCast<CmdLineParamEvent>(event))
            m_frame->GetView().OnCommandLineSwitch(param->param);
        return 0;
    }

private:
    CIndividualImagesFrame* m_frame;
};

} // namespace

CIndividualImagesFrame* RegisterImagesMode(CMainFrame_Data& mainFrame, CTheDocument& document)
{
    auto* frame = new CImagesModeFrame(document);
    mainFrame.RegisterModeFrame(CMainFrame_Data::ModeImages, frame);
    return frame->Frame();
}
