#pragma once

// "Report": the options every table report asks for before it prints: the printer (and its
// properties), the folder detail field that names folders in the report, a page per folder
// and an extra text. It starts from the report settings and writes the choices back there
// for its report kind on OK; Cancel changes nothing.

#include "render/printsettings.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <map>

class CTheDocument;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

class CReportOrderDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { IdPrinters = 3354, IdProperties = 3355, IdExtra = 3513, IdFolderField = 3514, IdPageBreak = 3515 };
    // Option flags: what the report offers beside the printer and the folder field.
    enum : unsigned { OfferExtraText = 1, OfferPageBreak = 2 };

    CReportOrderDlg(CTheDocument& document, int kind, unsigned flags, QWidget* parent);

    // Where the installed printers come from: the system's by default; tests name their own
    // when no print server runs.
    using PrinterList = std::function<QStringList()>;
    static PrinterList SetPrinterList(PrinterList list);

    void OnPrinterChanged();
    void OnProperties();
    void accept() override;

private:
    CPrinterInfo ChoiceFor(const QString& printer) const;

    CTheDocument& m_document;
    int m_kind;
    unsigned m_flags;
    // The printers whose properties were edited here, by name.
    std::map<QString, CPrinterInfo> m_edited;

    QComboBox* m_printers = nullptr;
    QPushButton* m_properties = nullptr;
    QComboBox* m_folderField = nullptr;
    QCheckBox* m_pageBreak = nullptr;
    QPlainTextEdit* m_extra = nullptr;
    QPushButton* m_ok = nullptr;
};
