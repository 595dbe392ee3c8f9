#pragma once

// A job open in a document of its own, as a job file or as an SQL job on the private server,
// with a profile of its own and the Group names mode's frame shown on it. Subjects carry the
// detail fields "First" and "Last".

#include "controls/gridctrl.h"
#include "document/core/document.h"
#include "modes/groupnames/groupnamesdataview.h"
#include "modes/groupnames/groupnamesframe.h"
#include "platform/profile.h"
#include "support/jobofstore.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

namespace groupnamestest {

using storetest::kJobFile;
using storetest::kSqlJob;
using storetest::StoreKind;

class GroupNamesJob : public storetest::JobOfStore {
public:
    explicit GroupNamesJob(const StoreKind& store) : JobOfStore(store, QStringLiteral("groupnames"))
    {
        SetNameFields({QStringLiteral("Number")});
    }

    ~GroupNamesJob()
    {
        m_frame.reset();
    }

    QString Folder() const { return m_dir.path(); }

    CObjectID Field(const QString& name) { return m_document->GetItemDetailFields().GetByName(name).Id; }

    CObjectID AddFolder(const char16_t* name) { return m_document->AddFolder(CObjectID(), name, CDetailsValues()); }

    CObjectID AddSubject(const QString& first, const QString& last, const CObjectID& folder = CObjectID(),
                         const QString& number = QString())
    {
        CDetailsValues values;
        values.SetValue(Field(QStringLiteral("First")), VariantFromQString(first));
        values.SetValue(Field(QStringLiteral("Last")), VariantFromQString(last));
        if (!number.isEmpty())
            values.SetValue(Field(QStringLiteral("Number")), VariantFromQString(number));
        return m_document->AddItemWithValues(folder, CStringW(), values);
    }

    // The Group names mode's frame on the open job, shown and active.
    CGroupNamesFrame& ShowFrame(QSize size = QSize(1000, 520))
    {
        m_frame = std::make_unique<CGroupNamesFrame>(*m_document, &m_appEvents);
        m_frame->resize(size);
        m_frame->show();
        m_frame->OnModeActivate();
        QCoreApplication::processEvents();
        return *m_frame;
    }
    CGroupNamesFrame& Frame() { return *m_frame; }
    CGroupNamesDataView& View() { return m_frame->View(); }
    void CloseFrame() { m_frame.reset(); }
    EventSource& AppEvents() { return m_appEvents; }

private:
    EventSource m_appEvents;
    std::unique_ptr<CGroupNamesFrame> m_frame;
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

// The new-entry row of a grid.
inline int NewEntryRow(const CGridCtrl& grid)
{
    return grid.GetRowCount(false);
}

// The names of a stored row as texts: subject ids as "#id", texts as they are, blanks "".
inline QStringList StoredRow(const CGroupNames& names, int row)
{
    QStringList texts;
    for (const CGroupNamePosition& position : names.GetRow(row).names) {
        if (position.type == CGroupNamePosition::Subject)
            texts << QStringLiteral("#") + position.subjectId.toQString();
        else
            texts << QString::fromStdU16String(position.text);
    }
    return texts;
}

} // namespace groupnamestest
