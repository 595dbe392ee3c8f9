#include "platform/prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

std::atomic<PromptService*> installed{nullptr};

std::mutex titleMutex;
QString titleOverride;

std::function<void(const ScriptedPrompts::Asked&)>& failureHook()
{
    static std::function<void(const ScriptedPrompts::Asked&)> hook;
    return hook;
}

// The answers of the buttons of a style, left to right as the system shows them.
std::vector<int> buttonIds(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
    }
}

int defaultIndex(UINT style, std::size_t count)
{
    const std::size_t index = (style & MB_DEFMASK) >> 8;
    return int(index < count ? index : 0);
}

QAbstractButton* addButton(QMessageBox& box, int id)
{
    switch (id) {
    case IDOK: return box.addButton(QMessageBox::Ok);
    case IDCANCEL: return box.addButton(QMessageBox::Cancel);
    case IDABORT: return box.addButton(QMessageBox::Abort);
    case IDRETRY: return box.addButton(QMessageBox::Retry);
    case IDIGNORE: return box.addButton(QMessageBox::Ignore);
    case IDYES: return box.addButton(QMessageBox::Yes);
    case IDNO: return box.addButton(QMessageBox::No);
    case IDTRYAGAIN: return box.addButton(QMessageBox::tr("&Try Again"), QMessageBox::AcceptRole);
    case IDCONTINUE: return box.addButton(QMessageBox::tr("&Continue"), QMessageBox::AcceptRole);
    default: return box.addButton(QMessageBox::Ok);
    }
}

QMessageBox::Icon iconOf(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// System texts end in a line break that would show as an empty line.
QString displayText(QString text)
{
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

int showBox(const QString& text, const QString& caption, UINT style)
{
    const std::vector<int> ids = buttonIds(style);
    QMessageBox box;
    box.setWindowTitle(caption);
    box.setText(displayText(text));
    box.setIcon(iconOf(style));
    box.setWindowModality(Qt::ApplicationModal);
    if (style & MB_TOPMOST)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);

    std::vector<QAbstractButton*> buttons;
    for (int id : ids)
        buttons.push_back(addButton(box, id));
    if (auto* button = qobject_cast<QPushButton*>(buttons[std::size_t(defaultIndex(style, ids.size()))]))
        box.setDefaultButton(button);
    // As on the system, Escape and closing mean Cancel where there is one, and OK alone.
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == IDCANCEL || ids.size() == 1)
            box.setEscapeButton(buttons[i]);

    if (style & MB_SETFOREGROUND) {
        box.show();
        box.raise();
        box.activateWindow();
    }
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (buttons[i] == clicked)
            return ids[i];
    for (int id : ids)
        if (id == IDCANCEL)
            return id;
    return ids.front();
}

} // namespace

PromptService::~PromptService() = default;

PromptService* SetPromptService(PromptService* service)
{
    return installed.exchange(service);
}

PromptService& GetPromptService()
{
    if (PromptService* service = installed.load())
        return *service;
    static QMessageBoxPrompts program;
    return program;
}

int PromptMessageBox(const QString& text, const QString& caption, UINT style)
{
    return GetPromptService().MessageBox(text, caption, style);
}

int AfxMessageBox(const QString& text, UINT style)
{
    return PromptMessageBox(text, ApplicationTitle(), style);
}

QString ApplicationTitle()
{
    {
        std::lock_guard<std::mutex> lock(titleMutex);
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

int QMessageBoxPrompts::MessageBox(const QString& text, const QString& caption, UINT style)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        const std::vector<int> ids = buttonIds(style);
        const int answer = ids[std::size_t(defaultIndex(style, ids.size()))];
        qWarning("%s: %s (answered %d without a display)", qUtf8Printable(caption),
                 qUtf8Printable(displayText(text)), answer);
        return answer;
    }
    if (QThread::currentThread() == app->thread())
        return showBox(text, caption, style);
    // Widgets live on the GUI thread only; a worker waits there for the answer, as a
    // system message box would keep it waiting.
    int answer = IDCANCEL;
    QMetaObject::invokeMethod(
        app, [&] { answer = showBox(text, caption, style); }, Qt::BlockingQueuedConnection);
    return answer;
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
    const Asked asked{text, caption, style};
    {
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
    throw UnansweredPrompt(text);
}

void ScriptedPrompts::setFailureHook(std::function<void(const Asked&)> hook)
{
    failureHook() = std::move(hook);
}
