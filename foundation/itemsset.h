#pragma once

// Which subjects a print run, a report or an export covers, as the "Subjects to Include"
// dialog sets it: four identifier lists, two shared identifier sets, a label text per
// subject, whether copies follow the subjects' orders and a number of extra copies.
// Copies of a set share its two identifier sets until one of them is changed.

#include "foundation/objectid.h"
#include "foundation/objectidset.h"

#include <QList>
#include <QString>

#include <map>

class CItemsSet {
public:
    // With forEverything the included list starts with the empty id (all subjects).
    explicit CItemsSet(bool forEverything = false);

    // Empties the lists, both sets (without touching copies that share them) and the
    // labels; copies from orders false, extra copies 0.
    void Clear();

    // An empty text removes the id's label; setting the text it has changes nothing.
    void SetText(const CObjectID& id, const QString& text);
    // The id's label; empty when it has none.
    QString GetText(const CObjectID& id) const;
    // Every id whose label equals the text without regard to case.
    CObjectIDSet FindByText(const QString& text) const;
    const std::map<CObjectID, QString>& Labels() const { return m_labels; }

    QList<CObjectID> Included;   // folders chosen in the folder tree
    QList<CObjectID> GetsCopy;   // marked "Gets Copy" in the grid
    QList<CObjectID> ThirdList;  // empty unless its user fills it
    QList<CObjectID> WithCopies; // marked "Copies" in the grid
    CObjectIDSet FirstIds;
    CObjectIDSet ChosenItems;    // chosen in the grid; empty when copies come from orders
    bool CopiesFromOrders = false;
    SHORT ExtraCopies = 0;

private:
    struct NoCaseLess {
        bool operator()(const QString& a, const QString& b) const
        {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
    };

    std::map<CObjectID, QString> m_labels;
    std::multimap<QString, CObjectID, NoCaseLess> m_byText;
};
