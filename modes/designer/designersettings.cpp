#include "modes/designer/designersettings.h"

#include "foundation/profilefields.h"
#include "platform/profile.h"

#include <initializer_list>

namespace {

const QString kSection = QStringLiteral("Designer Settings");

// A number read as _wtof reads it: a text that does not start with a number reads as 0.
double ParseNumber(const QString& stored)
{
    const QString text = stored.trimmed();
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

// A choice kept as a code of its own: the code of each choice in order, the choice an unknown
// code reads as, and the code read where none is stored. A choice out of range is written as 0.
struct Choices {
    std::initializer_list<int> codes;
    int unknown;
    int storedFallback;
};

const Choices kAbstractUnits{{1, 2}, 1, 1};
const Choices kAbsoluteUnits{{1, 2, 3}, 0, 1};

// Flags and numbers as every settings unit keeps them; decimals and coded choices as the
// designer keeps them.
struct Reader : ProfileReader {
    using ProfileReader::operator();

    void operator()(const char* key, double& value, const char* fallback) const
    {
        value = ParseNumber(GetProfileString(section, QLatin1String(key), QLatin1String(fallback)));
    }
    void operator()(const char* key, float& value, const char* fallback) const
    {
        double read = 0.0;
        (*this)(key, read, fallback);
        value = float(read);
    }
    void operator()(const char* key, int& value, const Choices& choices) const
    {
        const int code = GetProfileInt(section, QLatin1String(key), choices.storedFallback);
        value = choices.unknown;
        int index = 0;
        for (const int known : choices.codes) {
            if (known == code)
                value = index;
            ++index;
        }
    }
};

struct Writer : ProfileWriter {
    using ProfileWriter::operator();

    // One decimal only: finer values do not survive a restart.
    void operator()(const char* key, double value, const char*) const
    {
        WriteProfileString(section, QLatin1String(key), QString::asprintf("%.1f", value));
    }
    void operator()(const char* key, int value, const Choices& choices) const
    {
        const bool known = value >= 0 && size_t(value) < choices.codes.size();
        WriteProfileInt(section, QLatin1String(key), known ? choices.codes.begin()[value] : 0);
    }
};

// Every setting under its key with its fallback: Load reads and Save writes this one list.
template <class Settings, class Visit>
void ForEachValue(Settings& s, const Visit& visit)
{
    visit("ShowRulers", s.ShowRulers, true);
    visit("ShowCutMarks", s.ShowCutMarks, true);
    visit("ShowGrid", s.ShowGrid, false);
    visit("SnapToGrid", s.SnapToGrid, true);
    visit("GridAbstractAuto", s.GridAbstractAuto, true);
    visit("GridAbstractUnits", s.GridAbstractUnits, kAbstractUnits);
    visit("GridAbstractSpacing", s.GridAbstractSpacing, "1");
    visit("GridAbstractSubdivisions", s.GridAbstractSubdivisions, 2);
    visit("GridAbsoluteAuto", s.GridAbsoluteAuto, true);
    visit("GridAbsoluteUnits", s.GridAbsoluteUnits, kAbsoluteUnits);
    visit("GridAbsoluteSpacing", s.GridAbsoluteSpacing, "1");
    visit("GridAbsoluteSubdivisions", s.GridAbsoluteSubdivisions, 4);
    visit("NudgeAbstractX", s.NudgeAbstractX, "0.1");
    visit("NudgeAbstractY", s.NudgeAbstractY, "0.1");
    visit("NudgeAbsoluteUnits", s.NudgeAbsoluteUnits, false);
    visit("NudgeAbsoluteX", s.NudgeAbsoluteX, "0.1");
    visit("NudgeAbsoluteY", s.NudgeAbsoluteY, "0.1");
}

} // namespace

DesignerSettings& GetDesignerSettings()
{
    static DesignerSettings settings;
    return settings;
}

void DesignerSettings::Load()
{
    ForEachValue(*this, Reader{{kSection}});
}

void DesignerSettings::Save() const
{
    ForEachValue(*this, Writer{{kSection}});
}
