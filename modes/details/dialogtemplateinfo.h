#pragma once

// The size in pixels of a dialog template measured with the template's own font. Form views
// and panels size themselves and their hosted dialogs from it. The templates are the
// program's own table, keyed by number.

#include <QSize>
#include <QString>

struct DialogTemplate {
    int number = 0;
    // An extended template and its version word (only version 1 is read).
    bool extended = false;
    int version = 1;
    int width = 0; // dialog units
    int height = 0;
    // Without its own font the template is measured with the system's dialog base units.
    bool setFont = false;
    int pointSize = 8;
    QString face;
    int weight = 400;
    bool italic = false;
};

class CDialogTemplateInfo {
public:
    // Finds the template by number in the program's table; false when there is none or
    // it is an extended template of another version.
    bool Load(int number, int language = 0);
    // Takes a template given directly.
    bool Load(const DialogTemplate& dialogTemplate);

    // The average character width and the character height of the template's font.
    QSize GetBaseUnits() const;
    // 0 x 0 when no template is loaded.
    QSize GetSizeInPixels() const;

private:
    bool m_loaded = false;
    DialogTemplate m_template;
};
