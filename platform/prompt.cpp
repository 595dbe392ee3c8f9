/*
 * Routes each question to one process-wide service and brings back the ID* value chosen.
 * AfxMessageBox adds the title and calls PromptMessageBox, which splits off details carried inside
 * the text and hands them to PromptMessageBoxWithDetails; both end in GetPromptService. With
 * nothing installed, a log service answers with the style's default button. The scripted service
 * installs itself while it lives and serves answers from a queue, so its answers must be queued
 * before the boxes are asked.
 */
#include "platform/prompt.h"

#include <QCoreApplication>

#include <atomic>
#include <mutex>

namespace {

// Null stands for the log service. The pointer is borrowed, so an installed service must outlive
// every call that may still be using it.
std::atomic<PromptService*> installed{nullptr};

std::mutex titleMutex;
QString titleOverride;

std::function<void(const ScriptedPrompts::Asked&)>& failureHook()
{
    // Built on first use, so it is ready even for a caller running during static initialisation.
    // No lock guards it: set the hook before other threads ask.
    static std::function<void(const ScriptedPrompts::Asked&)> hook;
    return hook;
}

} // namespace

PromptService::~PromptService() = default;

int PromptService::MessageBoxWithDetails(const QString& text, const QString&, const QString& caption, UINT style)
{
    return MessageBox(text, caption, style);
}

std::vector<int> PromptButtons(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    // MB_OK and any type value not listed get the single OK button.
    default: return {IDOK};
    }
}

int PromptDefaultAnswer(UINT style)
{
    const std::vector<int> ids = PromptButtons(style);
    // The default button's number sits in bits 8 to 11, counted from 0. MB_YESNO | MB_DEFBUTTON2
    // gives 0x100 >> 8 = 1, so IDNO; MB_DEFBUTTON3 gives 2, past the two buttons, and falls back
    // to the first, IDYES.
    const std::size_t index = (style & MB_DEFMASK) >> 8;
    return ids[index < ids.size() ? index : 0];
}

QString PromptDisplayText(QString text)
{
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

PromptService* SetPromptService(PromptService* service)
{
    return installed.exchange(service);
}

PromptService& GetPromptService()
{
    if (PromptService* service = installed.load())
        return *service;
    static LogPrompts log;
    return log;
}

int PromptMessageBox(const QString& text, const QString& caption, UINT style)
{
    // A text that carries its details (WithPromptDetails) shows them behind the button.
    const QString details = PromptDetails(text);
    if (!details.isEmpty())
        return PromptMessageBoxWithDetails(PromptMainText(text), details, caption, style);
    return GetPromptService().MessageBox(text, caption, style);
}

int AfxMessageBox(const QString& text, UINT style)
{
    return PromptMessageBox(text, ApplicationTitle(), style);
}

int PromptMessageBoxWithDetails(const QString& text, const QString& details, const QString& caption, UINT style)
{
    // This function and PromptMessageBox call each other, but the way back is taken only with
    // non-empty details, so the calls end.
    if (details.isEmpty())
        return PromptMessageBox(text, caption, style);
    // The technical text is kept where support can find it, whatever the user does with the box.
    qWarning("%s: %s [%s]", qUtf8Printable(caption), qUtf8Printable(PromptDisplayText(text)),
             qUtf8Printable(details));
    return GetPromptService().MessageBoxWithDetails(text, details, caption, style);
}

QString ApplicationTitle()
{
    {
        std::lock_guard<std::mutex> lock(titleMutex);
        // Setting an empty title therefore brings back the application name.
        if (!titleOverride.isEmpty())
            return titleOverride;
    }
    return QCoreApplication::applicationName();
}

void SetApplicationTitle(const QString& title)
{
    std::lock_guard<std::mutex> lock(titleMutex);
    titleOverride = title;
}

namespace {

const QString kDetailsMark = QStringLiteral("\n\nDetails:\n");

} // namespace

QString WithPromptDetails(const QString& text, const QString& details)
{
    return details.isEmpty() ? text : text + kDetailsMark + details;
}

QString PromptMainText(const QString& text)
{
    const int mark = text.indexOf(kDetailsMark);
    return mark < 0 ? text : text.left(mark);
}

QString PromptDetails(const QString& text)
{
    // The first mark splits the text, so a later mark stays part of the details. In "Save
    // failed\n\nDetails:\nE5" the mark is at 11 and 11 characters long, so the details start at
    // 22: "E5".
    const int mark = text.indexOf(kDetailsMark);
    return mark < 0 ? QString() : text.mid(mark + kDetailsMark.size());
}

int LogPrompts::MessageBox(const QString& text, const QString& caption, UINT style)
{
    const int answer = PromptDefaultAnswer(style);
    qWarning("%s: %s (answered %d without a display)", qUtf8Printable(caption),
             qUtf8Printable(PromptDisplayText(text)), answer);
    return answer;
}

int LogPrompts::MessageBoxWithDetails(const QString& text, const QString&, const QString& caption, UINT style)
{
    // PromptMessageBoxWithDetails has logged the details already.
    return MessageBox(text, caption, style);
}

ScriptedPrompts::UnansweredPrompt::UnansweredPrompt(const QString& text)
    : std::logic_error(("unanswered prompt: " + text).toStdString())
{
}

ScriptedPrompts::ScriptedPrompts()
    : m_previous(SetPromptService(this))
{
}

ScriptedPrompts::~ScriptedPrompts()
{
    // Puts back the service saved at construction, so nested objects must be destroyed in reverse
    // order of creation.
    SetPromptService(m_previous);
}

ScriptedPrompts& ScriptedPrompts::answer(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(id);
    return *this;
}

ScriptedPrompts& ScriptedPrompts::answer(std::initializer_list<int> ids)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.insert(m_answers.end(), ids.begin(), ids.end());
    return *this;
}

int ScriptedPrompts::pendingAnswers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_answers.size());
}

int ScriptedPrompts::MessageBox(const QString& text, const QString& caption, UINT style)
{
    return Take(Asked{text, caption, style, QString()});
}

int ScriptedPrompts::MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                                           UINT style)
{
    return Take(Asked{text, caption, style, details});
}

int ScriptedPrompts::Take(const Asked& asked)
{
    {
        // Recording the box and taking its answer under one lock keeps both in the same order
        // across threads. The lock ends before the hook runs, so the hook may call
        // pendingAnswers(), which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asked.push_back(asked);
        if (!m_answers.empty()) {
            const int id = m_answers.front();
            m_answers.pop_front();
            return id;
        }
        m_unanswered.push_back(asked);
    }
    if (failureHook())
        failureHook()(asked);
    throw UnansweredPrompt(asked.text);
}

void ScriptedPrompts::setFailureHook(std::function<void(const Asked&)> hook)
{
    failureHook() = std::move(hook);
}
