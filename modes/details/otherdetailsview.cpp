#include "modes/details/otherdetailsview.h"

#include "document/core/document.h"
#include "document/details/details.h"

COtherDetailsView::COtherDetailsView(CTheDocument& document, QWidget* parent)
    : CGridCtrl(parent), m_document(document)
{
    m_editable = false;
    m_listMode = true;
    m_headerSort = false;
    SetColumnCount(2);
    SetRowCount(1);
    SetFixedRowCount(1);
    SetItemText(0, 0, QStringLiteral("Field"));
    SetItemText(0, 1, QStringLiteral("Value"));
    SetColumnWidth(0, 120);
    SetColumnWidth(1, 160);
    m_columnFitMode = 1;
    m_fillColumn = 1;
}

void COtherDetailsView::Fill(const CDetailsFields& fields, const CDetailsValues& values)
{
    const bool previous = SetRedraw(false);
    SetRowCount(1 + fields.GetCount());
    for (int n = 0; n < fields.GetCount(); ++n) {
        const CDetailsField& field = fields.GetAt(n);
        SetItemText(n + 1, 0, field.Name);
        SetItemText(n + 1, 1, VariantToDisplayText(values.GetValue(field.Id)));
    }
    SetRedraw(previous, true);
}

void COtherDetailsView::ShowNothing()
{
    m_shown = ShowsNothing;
    SetRowCount(1);
}

void COtherDetailsView::ShowJob()
{
    m_shown = ShowsJob;
    Fill(m_document.GetFileDetailFields(), m_document.GetJobDetailValues());
}

void COtherDetailsView::ShowFolder(const CObjectID& folder)
{
    m_shown = ShowsFolder;
    Fill(m_document.GetFolderDetailFields(), m_document.GetFolderDetailValues(folder));
}

void COtherDetailsView::ShowFamily(const CObjectID& family)
{
    m_shown = ShowsFamily;
    Fill(m_document.GetFamilyDetailFields(), m_document.GetFamilyDetailValues(family));
}
