#pragma once

// The template designer's mode frame: the canvas view on the current design, the "Layout"
// tool bar, and the designer's commands in its popups. It owns the current design through the
// design proxy it hands to the view. The frame's file commands beyond New, Properties and the
// options (Open, Save, Save As, Close and compact) and the insert commands have no handler yet
// and stay disabled.

#include "designer/designuser.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class CDesignImageView;
class QMenu;
class QToolBar;

class CDesignFrame : public QWidget, public CDesignUser {
public:
    static constexpr int ResourceNumber = 512;

    explicit CDesignFrame(QWidget* parent = nullptr);
    ~CDesignFrame() override;

    CDesignImageView* View() const { return m_view; }
    // Makes the design (or none) the current one of the frame and its view.
    void SetDesign(std::unique_ptr<CDesign> design);

    QList<QMenu*> CreateMenus(QWidget* parent);
    bool OnCommand(int id);
    std::optional<bool> OnUpdateCommand(int id);
    void OnModeActivate();

    long OnEvent(EventSource* source, Event& event) override;

    // Asks to save a modified template: false when the user chose to stay (or the save
    // failed). A template never saved cannot be saved from here yet: Yes keeps it.
    bool SavePrompt();

private:
    void OnNew();
    void UpdateChecks(QMenu* menu);
    void UpdateToolBar();

    CDesignImageView* m_view;
    QToolBar* m_layoutBar;
};
