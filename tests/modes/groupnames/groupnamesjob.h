#pragma once

// A job open in a document of its own, as a job file or as an SQL job on the private server,
// with a profile of its own and the Group names mode's frame shown on it. Subjects carry the
// detail fields "First" and "Last".

#include "controls/gridctrl.h"
#include "document/core/document.h"
#include "modes/groupnames/groupnamesdataview.h"
#include "modes/groupnames/groupnamesframe.h"
#include "platform/profile.h"
#include "support/modejob.h"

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

class GroupNamesJob : public storetest::ModeJob<CGroupNamesFrame> {
public:
    explicit GroupNamesJob(const StoreKind& store) : ModeJob(store, QStringLiteral("groupnames"))
    {
        SetNameFields({QStringLiteral("Number")});
    }

    QString Folder() const { return m_dir.path(); }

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
        return Show(std::make_unique<CGroupNamesFrame>(ModeContext(*m_document, &m_appEvents)), size);
    }
    CGroupNamesDataView& View() { return m_frame->View(); }
};

using storetest::TypeIntoCell;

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
