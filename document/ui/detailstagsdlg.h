#pragma once

// "Details Tag Text": the four tag texts of one kind of object (the unique, match-table,
// sorting and friendly texts), each a field template. OK writes them into the tag set it was
// given, the unique text into the identifying slot too; the tag flags stay as they were.

#include "document/details/details.h"

#include <QDialog>

#include <functional>

class QPlainTextEdit;

class CDetailsTagsDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids; each control carries its id as its object name.
    static constexpr int IdInsertField = 3031;
    // The edits of tag slots 1 to 4, in that order.
    static constexpr int IdEdits[4] = {3102, 3022, 3025, 3561};
    static constexpr int IdDefaultRadios[4] = {3103, 3023, 3026, 3562};
    static constexpr int IdSpecificRadios[4] = {3104, 3024, 3027, 3563};

    // The pop-up list of field names: answers the 1-based choice, 0 for none.
    using FieldMenu = std::function<int(const QStringList& names, const QPoint& at)>;

    CDetailsTagsDlg(CDetailsTagSet& tags, const CDetailsFields& fields, QWidget* parent = nullptr);

    // Replaces the pop-up list (tests).
    void SetFieldMenu(FieldMenu menu) { m_menu = std::move(menu); }

public slots:
    void accept() override;

private:
    void OnInsertField();

    CDetailsTagSet& m_tags;
    CDetailsFields m_fields;
    QPlainTextEdit* m_edits[4] = {};
    FieldMenu m_menu;
};
