#pragma once

// The columns of the details grid pages: the kinds of the application-wide column list, the
// keys of the built-in columns, the tag text conversions, and the column chooser that edits
// the list.

#include "controls/griditem.h"
#include "foundation/options.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <set>

class QListWidget;
class QPushButton;

// Column kinds of the list (1 to 22).
enum DetailsColumnKind : int {
    ColumnFolder = 1,
    ColumnImage = 2,
    ColumnKey = 3,
    ColumnUnique = 4,
    ColumnFirstName = 5,
    ColumnLastName = 6,
    ColumnMiddleName = 7,
    ColumnEmail = 8,
    ColumnHeight = 9,
    ColumnCommonFields = 10,
    ColumnJobFields = 11,
    ColumnLabel = 12,
    ColumnSortOrder = 13,
    ColumnOrder = 14,
    ColumnCostPaid = 15,
    ColumnComment = 16,
    ColumnOnline = 17,
    ColumnFulfill = 18,
    ColumnSortField = 19,
    ColumnTags = 20,
    ColumnCreatedAt = 21,
    ColumnCreatedBy = 22,
};

struct DetailsColumnKindInfo {
    int kind;
    const char* name;
    const char* description;
    bool bold;
    bool italic;
    // A built-in column of the grid pages: its key, heading, whether it is read-only and its
    // cell type; no key for a kind that stands for detail fields.
    const QString* key = nullptr;
    const char* heading = nullptr;
    bool readOnly = false;
    int cellType = GVT_TEXT;
};

// The kind's entry of the table of kinds (the chooser's, in its default order); null for a
// kind outside it.
const DetailsColumnKindInfo* FindDetailsColumnKind(int kind);
// The detail field's special kind a column kind stands for; 0 for the others.
int SpecialKindOfColumn(int kind);

// A graphic field's cell, in the grid pages and the other-details pane: its name white on grey.
inline constexpr uint32_t kGraphicCellBackground = 0x808080; // RGB 128, 128, 128
inline constexpr uint32_t kGraphicCellText = 0xFFFFFF;

// The keys of the built-in columns.
namespace DetailsColumnKeys {
inline const QString Name = QStringLiteral("\tname");
inline const QString Folder = QStringLiteral("\tfolder");
inline const QString Image = QStringLiteral("\timage");
inline const QString Key = QStringLiteral("\tkey");
inline const QString Label = QStringLiteral("\tlabel");
inline const QString SortOrder = QStringLiteral("\tsort-order");
inline const QString Order = QStringLiteral("\torder");
inline const QString CostPaid = QStringLiteral("\tcost-paid");
inline const QString Comment = QStringLiteral("\tcomment");
inline const QString Online = QStringLiteral("\tonline");
inline const QString Fulfill = QStringLiteral("\tfulfill");
inline const QString Tags = QStringLiteral("\ttags");
inline const QString CreatedAt = QStringLiteral("\tcreated-at");
inline const QString CreatedBy = QStringLiteral("\tcreated-by");
} // namespace DetailsColumnKeys

// The text split at ';' into a set ordered by case-sensitive comparison; empty: no tags.
std::set<CStringW> TagsFromText(const QString& text);
// The tags in set order joined by ';'.
QString TagsToText(const std::set<CStringW>& tags);

// A graphic's name as a cell shows it: "..." when empty; "...\" and the file part (after the
// last "/", ":" or "\") when it has a folder part; else the name.
QString ShortGraphicName(const QString& name);

// Edits the options' column list: which kinds the pages show and in what order.
class DetailsDataColumnsDlg : public QDialog {
    Q_OBJECT

public:
    explicit DetailsDataColumnsDlg(QWidget* parent = nullptr);

    // Runs modally with the parent disabled meanwhile; 1 when accepted.
    int exec() override;

    QListWidget* List() const { return m_list; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }

public slots:
    void reset();
    void moveUp();
    void moveDown();
    void accept() override;

private:
    // Puts the selected entries, in their order, as one block starting at row `start`.
    void MoveSelection(bool up);

    QListWidget* m_list;
    QPushButton* m_up;
    QPushButton* m_down;
};
