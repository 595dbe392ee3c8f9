#include "modes/designer/designersettings.h"

#include "platform/profile.h"

namespace {

const QString kSection = QStringLiteral("Designer Settings");

bool ReadBool(const char* key, bool fallback)
{
    return GetProfileInt(kSection, QString::fromLatin1(key), fallback ? 1 : 0) != 0;
}

void WriteBool(const char* key, bool value)
{
    WriteProfileInt(kSection, QString::fromLatin1(key), value ? 1 : 0);
}

double ReadNumber(const char* key, const char* fallback)
{
    // As _wtof: a text that does not start with a number reads as 0.
    const QString text = GetProfileString(kSection, QString::fromLatin1(key), QString::fromLatin1(fallback)).trimmed();
    int end = 0;
    while (end < text.size() && (text[end].isDigit() || QStringLiteral("+-.eE").contains(text[end])))
        ++end;
    for (; end > 0; --end) {
        bool ok = false;
        const double value = text.left(end).toDouble(&ok);
        if (ok)
            return value;
    }
    return 0.0;
}

// One decimal only: finer values do not survive a restart.
void WriteNumber(const char* key, double value)
{
    WriteProfileString(kSection, QString::fromLatin1(key), QString::asprintf("%.1f", value));
}

} // namespace

DesignerSettings& GetDesignerSettings()
{
    static DesignerSettings settings;
    return settings;
}

void LoadDesignerSettings()
{
    DesignerSettings& s = GetDesignerSettings();
    s.ShowRulers = ReadBool("ShowRulers", true);
    s.ShowCutMarks = ReadBool("ShowCutMarks", true);
    s.ShowGrid = ReadBool("ShowGrid", false);
    s.SnapToGrid = ReadBool("SnapToGrid", true);
    s.GridAbstractAuto = ReadBool("GridAbstractAuto", true);
    s.GridAbstractUnits = GetProfileInt(kSection, QStringLiteral("GridAbstractUnits"), 1) == 1 ? 0 : 1;
    s.GridAbstractSpacing = float(ReadNumber("GridAbstractSpacing", "1"));
    s.GridAbstractSubdivisions = GetProfileInt(kSection, QStringLiteral("GridAbstractSubdivisions"), 2);
    s.GridAbsoluteAuto = ReadBool("GridAbsoluteAuto", true);
    switch (GetProfileInt(kSection, QStringLiteral("GridAbsoluteUnits"), 1)) {
    case 2: s.GridAbsoluteUnits = 1; break;
    case 3: s.GridAbsoluteUnits = 2; break;
    default: s.GridAbsoluteUnits = 0; break;
    }
    s.GridAbsoluteSpacing = float(ReadNumber("GridAbsoluteSpacing", "1"));
    s.GridAbsoluteSubdivisions = GetProfileInt(kSection, QStringLiteral("GridAbsoluteSubdivisions"), 4);
    s.NudgeAbstractX = ReadNumber("NudgeAbstractX", "0.1");
    s.NudgeAbstractY = ReadNumber("NudgeAbstractY", "0.1");
    s.NudgeAbsoluteUnits = ReadBool("NudgeAbsoluteUnits", false);
    s.NudgeAbsoluteX = ReadNumber("NudgeAbsoluteX", "0.1");
    s.NudgeAbsoluteY = ReadNumber("NudgeAbsoluteY", "0.1");
}

void SaveDesignerSettings()
{
    const DesignerSettings& s = GetDesignerSettings();
    WriteBool("ShowRulers", s.ShowRulers);
    WriteBool("ShowCutMarks", s.ShowCutMarks);
    WriteBool("ShowGrid", s.ShowGrid);
    WriteBool("SnapToGrid", s.SnapToGrid);
    WriteBool("GridAbstractAuto", s.GridAbstractAuto);
    WriteProfileInt(kSection, QStringLiteral("GridAbstractUnits"),
                    s.GridAbstractUnits == 0 ? 1 : s.GridAbstractUnits == 1 ? 2 : 0);
    WriteNumber("GridAbstractSpacing", s.GridAbstractSpacing);
    WriteProfileInt(kSection, QStringLiteral("GridAbstractSubdivisions"), s.GridAbstractSubdivisions);
    WriteBool("GridAbsoluteAuto", s.GridAbsoluteAuto);
    const int absolute[] = {1, 2, 3};
    WriteProfileInt(kSection, QStringLiteral("GridAbsoluteUnits"),
                    s.GridAbsoluteUnits >= 0 && s.GridAbsoluteUnits <= 2 ? absolute[s.GridAbsoluteUnits] : 0);
    WriteNumber("GridAbsoluteSpacing", s.GridAbsoluteSpacing);
    WriteProfileInt(kSection, QStringLiteral("GridAbsoluteSubdivisions"), s.GridAbsoluteSubdivisions);
    WriteNumber("NudgeAbstractX", s.NudgeAbstractX);
    WriteNumber("NudgeAbstractY", s.NudgeAbstractY);
    WriteBool("NudgeAbsoluteUnits", s.NudgeAbsoluteUnits);
    WriteNumber("NudgeAbsoluteX", s.NudgeAbsoluteX);
    WriteNumber("NudgeAbsoluteY", s.NudgeAbsoluteY);
}
