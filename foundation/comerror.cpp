#include "foundation/comerror.h"

#include <QHash>

#include <mutex>
#include <new>

namespace {

thread_local ComErrorInfoPtr threadErrorInfo;

std::mutex classesRootMutex;

QHash<QString, QString>& classesRoot()
{
    static QHash<QString, QString> descriptions;
    return descriptions;
}

// The system's text with one final line feed, and a carriage return right before it, removed.
QString withoutFinalLineBreak(QString text)
{
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
    }
    return text;
}

} // namespace

void SetErrorInfo(ComErrorInfoPtr info)
{
    threadErrorInfo = std::move(info);
}

ComErrorInfoPtr GetErrorInfo()
{
    return std::exchange(threadErrorInfo, nullptr);
}

HRESULT SetErrorInfoDescription(HRESULT code, const QString& description)
{
    try {
        auto info = std::make_shared<ComErrorInfo>();
        info->description = description;
        SetErrorInfo(std::move(info));
    } catch (const std::bad_alloc&) {
        SetErrorInfo(nullptr);
        return E_OUTOFMEMORY;
    }
    return code;
}

void ThrowComError(HRESULT hr)
{
    throw _com_error(hr);
}

void ThrowComError(HRESULT hr, const IID& iid)
{
    ComErrorInfoPtr info = GetErrorInfo();
    if (!info) {
        auto own = std::make_shared<ComErrorInfo>();
        own->guid = iid;
        info = std::move(own);
    }
    throw _com_error(hr, std::move(info));
}

std::pair<QString, QString> GetComErrorTexts(const _com_error& error)
{
    const QString source = error.Source();
    QString caption;
    if (!source.isEmpty()) {
        caption = ClassesRootDescription(source);
        if (caption.isEmpty())
            caption = ClassesRootDescription(QStringLiteral("CLSID\\") + source);
        if (caption.isEmpty())
            caption = source;
    }

    QString message = error.Description();
    if (message.isEmpty()) {
        const HRESULT hr = error.Error();
        const auto code = static_cast<std::uint32_t>(hr);
        if (HRESULT_FACILITY(hr) != FACILITY_ITF || (code >= 0x80040000u && code < 0x80040200u)) {
            message = withoutFinalLineBreak(HResultMessage(hr));
            if (message.isEmpty())
                message = QString::asprintf("Unknown error 0x%X", code);
        } else {
            const GUID g = error.Guid();
            message = QString::asprintf("#{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}#%08X#",
                                        g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                                        g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7], code);
        }
    }
    return {caption, message};
}

void SetClassesRootDescription(const QString& key, const QString& description)
{
    std::lock_guard<std::mutex> lock(classesRootMutex);
    if (description.isEmpty())
        classesRoot().remove(key.toUpper());
    else
        classesRoot().insert(key.toUpper(), description);
}

QString ClassesRootDescription(const QString& key)
{
    std::lock_guard<std::mutex> lock(classesRootMutex);
    return classesRoot().value(key.toUpper());
}
