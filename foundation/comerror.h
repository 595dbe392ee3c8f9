#pragma once

// COM-style failures: `_com_error` (an HRESULT with an optional error-information object),
// the calling thread's error information, and the texts an error box shows for them.

#include "platform/hresult.h"

#include <QString>

#include <memory>
#include <utility>

// What an error-information object carries: the interface that failed, the source (a
// program id) and the description.
struct ComErrorInfo {
    GUID guid;
    QString source;
    QString description;
};
using ComErrorInfoPtr = std::shared_ptr<const ComErrorInfo>;

// The calling thread's error information. GetErrorInfo hands it over and clears it.
void SetErrorInfo(ComErrorInfoPtr info);
ComErrorInfoPtr GetErrorInfo();

// Makes an error-information object with the description the thread's error information
// and answers the code; on failure clears it and answers the failure code.
HRESULT SetErrorInfoDescription(HRESULT code, const QString& description);

// Not a std::exception: the standard handler chain catches it after those.
class _com_error {
public:
    explicit _com_error(HRESULT hr, ComErrorInfoPtr info = nullptr) noexcept
        : m_hr(hr), m_info(std::move(info))
    {
    }

    HRESULT Error() const noexcept { return m_hr; }
    const ComErrorInfoPtr& ErrorInfo() const noexcept { return m_info; }
    QString Source() const { return m_info ? m_info->source : QString(); }
    QString Description() const { return m_info ? m_info->description : QString(); }
    GUID Guid() const { return m_info ? m_info->guid : GUID(); }

private:
    HRESULT m_hr;
    ComErrorInfoPtr m_info;
};

// Raises a `_com_error` for a failed call. With an interface id it takes over the thread's
// error information when there is one, else an object naming only that interface.
[[noreturn]] void ThrowComError(HRESULT hr);
[[noreturn]] void ThrowComError(HRESULT hr, const IID& iid);
// Raises the `_com_error` of a failed call; a success passes.
inline void ThrowIfFailed(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr);
}

// Caption and message of the error box of a `_com_error` (caption empty when the error
// names no source).
std::pair<QString, QString> GetComErrorTexts(const _com_error& error);

// The descriptions that stand for the default values under HKEY_CLASSES_ROOT: key is a
// program id, or "CLSID\" followed by a class id in braces. Empty when not registered.
void SetClassesRootDescription(const QString& key, const QString& description);
QString ClassesRootDescription(const QString& key);
