#pragma once

// The one way in which stores, the database layer and commands ask the user: a message box
// with a text, a caption and a style in the Win32 MB_* values, answered with an ID* value.
// The program installs a message box service at start-up (controls/messageboxprompts.h);
// tests install ScriptedPrompts, which answers from a queue and records what was asked, so
// every path that asks is testable without a display.

#include "platform/noncopyable.h"
#include "platform/wintypes.h"

#include <QString>

#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <vector>

// Buttons (the low four bits of the style).
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons.
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONHAND = MB_ICONERROR;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_ICONMASK = 0x000000F0;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
constexpr UINT MB_DEFMASK = 0x00000F00;
// Modality and window behaviour.
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

class PromptService {
public:
    virtual ~PromptService();
    // Shows the box and answers the ID* value of the button chosen.
    virtual int MessageBox(const QString& text, const QString& caption, UINT style) = 0;
    // The same with a "Details" part the user opens on demand (the technical text of a
    // failure); a service without one shows the box alone.
    virtual int MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                                      UINT style);
};

// Installs the process-wide service and answers the one it replaces; null restores the
// log service below. The service is not owned.
PromptService* SetPromptService(PromptService* service);
PromptService& GetPromptService();

// A box through the installed service, caption as given. A text made by WithPromptDetails
// shows its details behind the box's "Details" button.
int PromptMessageBox(const QString& text, const QString& caption, UINT style);
// A box captioned with the application's title.
int AfxMessageBox(const QString& text, UINT style = MB_OK);
// A box with a "Details" part, captioned as given; the details also go to the log.
int PromptMessageBoxWithDetails(const QString& text, const QString& details, const QString& caption, UINT style);

// The application's title: as set, else QCoreApplication::applicationName().
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The buttons of a style as ID* values, left to right as the system shows them.
std::vector<int> PromptButtons(UINT style);
// The answer of the style's default button.
int PromptDefaultAnswer(UINT style);
// The text as a box shows it: system texts end in a line break that would show as an
// empty line.
QString PromptDisplayText(QString text);

// A text that carries its details (the raw text of a failure) to the box that shows it, for
// texts that travel as one string (an exception's message, a composed report).
QString WithPromptDetails(const QString& text, const QString& details);
// The text and its details; the details are empty for a text without any.
QString PromptMainText(const QString& text);
QString PromptDetails(const QString& text);

// The service in force while none is installed (a tool without a window, for instance):
// it writes the text to the log and answers the default button.
class LogPrompts : public PromptService {
public:
    int MessageBox(const QString& text, const QString& caption, UINT style) override;
    int MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                              UINT style) override;
};

// The test service. While it lives it is the installed service (the previous one comes
// back when it is destroyed). Each box takes the next queued answer; a box with no answer
// left is recorded in unanswered(), reported to the failure hook when one is set, and
// raised as UnansweredPrompt. Boxes may come from worker threads; read the records once
// they are done.
class ScriptedPrompts : public PromptService, private NonCopyable {
public:
    struct Asked {
        QString text;
        QString caption;
        UINT style = 0;
        QString details; // the box's "Details" part; empty for a box without one
    };

    class UnansweredPrompt : public std::logic_error {
    public:
        explicit UnansweredPrompt(const QString& text);
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    // Queues answers in the order the boxes will be shown.
    ScriptedPrompts& answer(int id);
    ScriptedPrompts& answer(std::initializer_list<int> ids);

    const std::vector<Asked>& asked() const { return m_asked; }
    const std::vector<Asked>& unanswered() const { return m_unanswered; }
    int pendingAnswers() const;

    int MessageBox(const QString& text, const QString& caption, UINT style) override;
    int MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                              UINT style) override;

    // Called for every unanswered box of any ScriptedPrompts, before it is raised; a test
    // main can turn it into a test failure, since the raise may be swallowed on the way.
    static void setFailureHook(std::function<void(const Asked&)> hook);

private:
    int Take(const Asked& asked);

    PromptService* m_previous = nullptr;
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<Asked> m_asked;
    std::vector<Asked> m_unanswered;
};
