#pragma once

// A job open in a document of its own, as a job file or as an SQL job on the private server,
// with a profile of its own and one mode's frame shown on it: what every mode's tests start
// from. A mode's job adds what its tests make (subjects, images, packages) and how its frame
// is shown; the frame, the application's events and the menus run as the main window runs
// them are here.

#include "controls/gridctrl.h"
#include "document/core/document.h"
#include "document/store/documentevents.h"
#include "platform/variant.h"
#include "support/jobofstore.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace storetest {

template <class TFrame>
class ModeJob : public JobOfStore {
public:
    ModeJob(const StoreKind& store, const QString& database) : JobOfStore(store, database) {}
    ~ModeJob() override { CloseFrame(); }

    TFrame& Frame() { return *m_frame; }
    void CloseFrame()
    {
        m_actions.clear();
        m_frame.reset();
    }
    // Where the scanner's codes and the application's other events arrive.
    EventSource& AppEvents() { return m_appEvents; }
    // The action of a command of the frame's menus (ShowWithMenus).
    QAction* Action(int id) { return m_actions.at(id); }

    CObjectID Field(const QString& name) { return m_document->GetItemDetailFields().GetByName(name).Id; }

    // A subject with the name fields "First" and "Last" (SetNameFields).
    CObjectID AddSubject(const QString& first, const QString& last, const CObjectID& folder = CObjectID())
    {
        CDetailsValues values;
        values.SetValue(Field(QStringLiteral("First")), VariantFromQString(first));
        values.SetValue(Field(QStringLiteral("Last")), VariantFromQString(last));
        return m_document->AddItemWithValues(folder, CStringW(), values);
    }

protected:
    // The frame, shown at the size and active; then runs before the events are handled.
    TFrame& Show(std::unique_ptr<TFrame> frame, QSize size, const std::function<void(TFrame&)>& then = {})
    {
        m_frame = std::move(frame);
        m_frame->resize(size);
        m_frame->show();
        m_frame->Activate();
        if (then)
            then(*m_frame);
        QCoreApplication::processEvents();
        return *m_frame;
    }

    // The frame with the mode's menus on it run as the main window runs them (their keys reach
    // the frame's commands when enabled), shown, active and told that the job is open, as
    // after a start in the mode.
    TFrame& ShowWithMenus(std::unique_ptr<TFrame> frame, QSize size,
                          std::optional<Qt::ShortcutContext> keys = std::nullopt)
    {
        m_frame = std::move(frame);
        for (QMenu* menu : m_frame->CreateMenus(m_frame.get())) {
            for (QAction* action : menu->actions()) {
                if (!action->data().isValid())
                    continue;
                const int id = action->data().toInt();
                m_frame->addAction(action);
                if (keys)
                    action->setShortcutContext(*keys);
                QObject::connect(action, &QAction::triggered, m_frame.get(), [this, id] {
                    if (m_frame->OnUpdateCommand(id).value_or(false))
                        m_frame->OnCommand(id);
                });
                m_actions[id] = action;
            }
        }
        m_frame->resize(size);
        m_frame->show();
        m_frame->Activate();
        FileOpenEvent open;
        m_document->FireEvent(open);
        QApplication::setActiveWindow(m_frame.get());
        QCoreApplication::processEvents();
        return *m_frame;
    }

    EventSource m_appEvents;
    std::unique_ptr<TFrame> m_frame;
    std::map<int, QAction*> m_actions;
};

// A test on a job of each kind; an SQL job is skipped without the private server.
template <class TJob>
class ModeJobTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<TJob>(GetParam());
    }
    void TearDown() override { m_job.reset(); }

    TJob& Job() { return *m_job; }
    CTheDocument& Document() { return m_job->Document(); }

    std::unique_ptr<TJob> m_job;
};

// Ends an in-place edit of the cell with the text, as the grid's editor does on Return.
inline void TypeIntoCell(CGridCtrl& grid, int row, int column, const QString& text)
{
    GridItem typed;
    typed.row = row;
    typed.column = column;
    typed.mask = GVIF_TEXT;
    typed.text = text;
    typed.textIsNull = false;
    typed.param = kEndKeyReturn;
    grid.OnEndInPlaceEdit(typed);
}

} // namespace storetest
