/*
 * Wraps the frame of the Match mode in a mode frame that the main window can own and switch to.
 * What the window asks of a mode (activation, menus, commands and their state) is forwarded to the
 * CMatchFrame inside. Commands that this inner frame sends out go to the window's own routing,
 * which may bring them back in through OnCommand.
 */
#include "app/matchmode.h"

#include "app/childframe.h"
#include "app/mainframe.h"
#include "modes/match/matchframe.h"

#include <QVBoxLayout>

namespace {

class CMatchModeFrame : public CChildFrame {
public:
    CMatchModeFrame(CMainFrame_Data& mainFrame, CTheDocument& document) : m_mainFrame(mainFrame)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_frame = new CMatchFrame(document, this);
        layout->addWidget(m_frame);
        setFocusProxy(m_frame);
        // Both lambdas hold a reference to the window, so the frame must not outlive it; the
        // window owns it from registration on.
        m_frame->SetCommandRouter([&mainFrame](int id) { return mainFrame.OnCmdMsg(id); },
                                  [&mainFrame](int id) { return mainFrame.IsCommandEnabled(id); });
    }

    CMatchFrame* Frame() const { return m_frame; }

    void OnActivate() override
    {
        m_mainFrame.UpdateCaption();
        m_frame->OnModeActivate();
    }
    void OnDeactivate() override { m_frame->OnModeDeactivate(); }
    int GetResourceNumber() const override { return CMatchFrame::ResourceNumber; }
    QList<QMenu*> CreateModeMenus(QWidget* parent) override { return m_frame->CreateMenus(parent); }
    bool OnCommand(int id) override { return m_frame->OnCommand(id); }
    std::optional<bool> OnUpdateCommand(int id) override { return m_frame->OnUpdateCommand(id); }

private:
    CMainFrame_Data& m_mainFrame;
    CMatchFrame* m_frame;
};

} // namespace

CMatchFrame* RegisterMatchMode(CMainFrame_Data& mainFrame, CTheDocument& document)
{
    auto* frame = new CMatchModeFrame(mainFrame, document);
    mainFrame.RegisterModeFrame(CMainFrame_Data::ModeMatch, frame);
    return frame->Frame();
}
