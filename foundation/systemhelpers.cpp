#include "foundation/systemhelpers.h"

#include "foundation/myexception.h"
#include "platform/ansi.h"
#include "platform/hresult.h"
#include "platform/random.h"

#include <QByteArray>
#include <QSysInfo>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <pwd.h>
#include <unistd.h>

namespace {

// What the system reports for a number its message table does not hold.
constexpr long ERROR_MR_MID_NOT_FOUND = 317;

QString messageText(DWORD number, const QStringList& args)
{
    QString text = HResultMessage(static_cast<HRESULT>(number));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (args.isEmpty() || text.isEmpty())
        return text;
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('%') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == QLatin1Char('%')) {
            out += next;
            ++i;
        } else if (next.isDigit() && next != QLatin1Char('0')) {
            int number = next.digitValue();
            int used = 1;
            if (i + 2 < text.size() && text[i + 2].isDigit()) {
                number = number * 10 + text[i + 2].digitValue();
                used = 2;
            }
            out += number <= args.size() ? args[number - 1] : QString();
            i += used;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

void InitRandom()
{
    static std::once_flag once;
    std::call_once(once, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
}

void FillRandom(void* buffer, std::size_t length)
{
    CurrentRandomSource().Fill(buffer, length);
}

int RandomInt(int n, bool fromOne)
{
    std::int32_t v = 0;
    FillRandom(&v, sizeof v);
    return RandomIntOf(v, n, fromOne);
}

int RandomIntOf(std::int32_t v, int n, bool fromOne)
{
    if (fromOne)
        return 1 + RandomIntOf(v, n - 1, false);
    // The most negative value has no magnitude of its own; it counts as the largest.
    const std::int64_t magnitude = v == INT32_MIN ? INT32_MAX : (v < 0 ? -std::int64_t(v) : v);
    const std::int64_t product = magnitude * n;
    const std::int64_t half = INT32_MAX / 2;
    return int((product >= 0 ? product + half : product - half) / INT32_MAX);
}

QString GetComputerName()
{
    return QSysInfo::machineHostName();
}

QString GetUserName()
{
    for (const char* name : {"USER", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString();
}

QString GetUserAtComputer()
{
    return GetUserName() + QLatin1Char('@') + GetComputerName();
}

QString FormatSystemMessage(DWORD number, const QStringList& args)
{
    const QString text = messageText(number, args);
    if (text.isEmpty())
        THROW_MY(HRESULT_FROM_WIN32(ERROR_MR_MID_NOT_FOUND), "win32api");
    return text;
}

bool FormatSystemMessageA(QByteArray& text, DWORD number, const QStringList& args)
{
    const QString wide = messageText(number, args);
    text = wide.isEmpty() ? QByteArray() : ansi::fromUnicode(wide);
    return !text.isEmpty();
}

std::string ComposeNamedExceptionText(HRESULT code, const QString& name, const char* sourceFile, int line)
{
    const std::string text = ComposeExceptionText(code, "hr", sourceFile, line);
    if (IsItfCodeFrom200(code))
        return text;
    // The composed text begins with the message as it is without inserts.
    const std::string bare = ansi::toStd(messageText(DWORD(code), QStringList()));
    if (bare.empty() || text.compare(0, bare.size(), bare) != 0)
        return text;
    return ansi::toStd(messageText(DWORD(code), {name})) + text.substr(bare.size());
}
