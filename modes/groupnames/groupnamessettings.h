#pragma once

// What the group-names import and export keep between uses: the import settings (how a
// line of the text file is cut into fields and which field holds what) and the export state
// (the folder of the last export and the extra exported items). Both are loaded from the
// profile at start-up and saved at exit by the program's settings lists.

#include <QString>

// A field of a line: first and last column for fixed columns (first column 1), field number
// for delimited lines (first field 1); 0 means not given.
struct GroupNamesFieldPosition {
    int From = 0;
    int To = 0;
    int No = 0;
};

// Profile section "GroupNames Import".
struct CGroupNamesImportSettings {
    QString Path;
    int FileType = 1; // 0 fixed columns, 1 delimited
    bool FieldDelimitedTab = false;
    char16_t FieldDelimiter = u','; // 0 when none was given
    bool SkipFirstLine = false;
    int FormGroup = 2; // row and position: 1 in one field, 2 in two fields, 0 neither
    bool HaveNamed = false;
    bool HaveRowNames = false;
    GroupNamesFieldPosition FieldItem;
    GroupNamesFieldPosition FieldRowAndPosition;
    GroupNamesFieldPosition FieldRow;
    GroupNamesFieldPosition FieldRowPosition;
    GroupNamesFieldPosition FieldNamed;
    GroupNamesFieldPosition FieldRowName;
    QString UniqueField; // empty: the subject key identifies the subject

    // Reads the entries, the defaults above for those the profile lacks; a choice out of
    // range reads as 0.
    void Load();
    void Save() const;
};

// The program's one record.
CGroupNamesImportSettings& GetGroupNamesImportSettings();

// Profile section "Group Names Export".
class CGroupNamesExportState {
public:
    QString Path;
    QString Extra; // the extra exported items joined with tab characters

    void Load();
    void Save() const;
};

// The program's one record, made on first use.
CGroupNamesExportState& GetGroupNamesExportState();
