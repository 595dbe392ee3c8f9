/*
 * Keeps the report options in memory as one shared record and moves them to and from the profile.
 * Load replaces the maps with what is stored, callers change the record directly, and Save writes
 * it back, so changes outlast the program only when Save follows. Kinds from 0 to 9 are stored.
 */
#include "reports/reportsettings.h"

#include "document/details/detailsnames.h"
#include "platform/profile.h"

namespace {

const QString kPrinterSection = QStringLiteral("Report\\Printer");
const QString kReportSection = QStringLiteral("Report");
constexpr int kKinds = 10;
// Tells a missing page break from a stored 0; a stored -1 would read as missing too.
constexpr int kNotStored = -1;

// An empty text removes the value.
void WriteOrDelete(const QString& entry, const QString& text)
{
    if (text.isEmpty())
        DeleteProfileEntry(kReportSection, entry);
    else
        WriteProfileString(kReportSection, entry, text);
}

} // namespace

void CReportSettings::Load()
{
    Printer.Load(kPrinterSection, QString());
    ExtraText.clear();
    FolderField.clear();
    PageBreak.clear();
    for (int kind = 0; kind < kKinds; ++kind) {
        ExtraText[kind] = GetProfileString(kReportSection, ReportExtraValueName(kind));
        FolderField[kind] = GetProfileString(kReportSection, ReportFolderFieldValueName(kind));
        const int pageBreak = GetProfileInt(kReportSection, ReportPageBreakValueName(kind), kNotStored);
        // Any stored number but 1 reads as false. A missing one leaves no entry, which lets the
        // emplace below supply its default without overriding a stored 0.
        if (pageBreak != kNotStored)
            PageBreak[kind] = pageBreak == 1;
    }
    // The checked & delivered list goes out folder by folder until the user says otherwise.
    PageBreak.emplace(int(ReportKind::CheckedDelivered), true);
}

void CReportSettings::Save() const
{
    Printer.Save(kPrinterSection, QString());
    for (int kind = 0; kind < kKinds; ++kind) {
        WriteOrDelete(ReportExtraValueName(kind), GetExtraText(kind));
        WriteOrDelete(ReportFolderFieldValueName(kind), GetFolderField(kind));
        // A kind without an entry writes nothing, so unset stays distinct from off.
        const auto pageBreak = PageBreak.find(kind);
        if (pageBreak != PageBreak.end())
            WriteProfileInt(kReportSection, ReportPageBreakValueName(kind), pageBreak->second ? 1 : 0);
    }
}

QString CReportSettings::GetExtraText(int kind) const
{
    // find() is used because operator[] would add an entry and cannot be called on a const map.
    const auto found = ExtraText.find(kind);
    return found == ExtraText.end() ? QString() : found->second;
}

QString CReportSettings::GetFolderField(int kind) const
{
    const auto found = FolderField.find(kind);
    return found == FolderField.end() ? QString() : found->second;
}

bool CReportSettings::GetPageBreak(int kind) const
{
    const auto found = PageBreak.find(kind);
    return found != PageBreak.end() && found->second;
}

CReportSettings& GetReportSettings()
{
    // A function-local static is made once, safely against a second thread.
    static CReportSettings settings;
    return settings;
}
