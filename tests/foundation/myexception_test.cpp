#include "foundation/comerror.h"
#include "foundation/explainederror.h"
#include "foundation/myexception.h"
#include "foundation/systemhelpers.h"
#include "platform/prompt.h"

#include <QCoreApplication>

#include "support/printers.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <thread>


namespace {

const QString unexpectedText = QStringLiteral("An unexpected error occurred.\r\n");

struct ComposeCase {
    std::uint32_t code;
    const char* name;
    const char* path;
    int line;
    const char* text;
};

void PrintTo(const ComposeCase& c, std::ostream* out)
{
    *out << "0x" << std::hex << std::uppercase << c.code << std::dec << ' ' << (c.name ? c.name : "unnamed") << ' '
         << c.path << '(' << c.line << ')';
}

class ComposedText : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposedText, IsTheMessageOrNameThenFileAndLine)
{
    const ComposeCase& c = GetParam();
    const CMyException e(MakeHResult(c.code), c.name, c.path, c.line);
    EXPECT_STREQ(e.what(), c.text);
    EXPECT_EQ(e.code, MakeHResult(c.code));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposedText,
    ::testing::Values(
        // The program's own codes keep the name they were raised with.
        ComposeCase{0x80040201u, "E_CANNOT_CREATE_BITMAP", "c:\\src\\render\\images.cpp", 12,
                    "E_CANNOT_CREATE_BITMAP images.cpp(12)"},
        // A code the system knows shows its sentence, whatever the name.
        ComposeCase{0x80070057u, "E_INVALIDARG", "c:\\src\\familieslist.cpp", 150,
                    "The parameter is incorrect. familieslist.cpp(150)"},
        ComposeCase{0x80004005u, "hr", "/work/main/foundation/archive.cpp", 7,
                    "Unspecified error archive.cpp(7)"},
        ComposeCase{0x80070002u, nullptr, "x.cpp", 1, "The system cannot find the file specified. x.cpp(1)"},
        ComposeCase{0x80030002u, "STG_E_FILENOTFOUND", "x.cpp", 2, "%1 could not be found. x.cpp(2)"},
        // No text and no name.
        ComposeCase{0x8123ABCDu, nullptr, "c:\\a\\b.cpp", 33, "Error b.cpp(33)"},
        ComposeCase{0x80040250u, "", "b.cpp", 34, "Error b.cpp(34)"},
        // Interface-specific but below 0x200, without text: the name.
        ComposeCase{0x80040150u, "OLE_CODE", "b.cpp", 35, "OLE_CODE b.cpp(35)"},
        // A path without separator is used whole; either separator ends a folder.
        ComposeCase{0x80040202u, "E_CANNOT_FIND_IMAGE_FILE", "plain.cpp", 9, "E_CANNOT_FIND_IMAGE_FILE plain.cpp(9)"},
        ComposeCase{0x80040203u, "N", "dir/sub\\mixed.cpp", 10, "N mixed.cpp(10)"},
        ComposeCase{0x80040203u, "N", "", 11, "N (11)"}),
    testsupport::PrintedName());

TEST(CMyException, TextConstructorsEncodeInTheAnsiCodePage)
{
    const QByteArray expected("caf\xE9", 4);
    EXPECT_EQ(QByteArray(CMyException(E_FAIL, QStringLiteral("caf\u00E9")).what()), expected);
    EXPECT_EQ(QByteArray(CMyException(E_FAIL, CStringW(u"caf\u00E9")).what()), expected);
    EXPECT_EQ(QByteArray(CMyException(E_FAIL, u"caf\u00E9").what()), expected);
    // 8-bit texts are taken as they are.
    EXPECT_EQ(QByteArray(CMyException(E_FAIL, "caf\xE9").what()), expected);
    EXPECT_EQ(QByteArray(CMyException(E_FAIL, expected).what()), expected);
    EXPECT_EQ(QByteArray(CMyException(E_FAIL, CStringA("caf\xE9")).what()), expected);
    EXPECT_STREQ(CMyException(E_FAIL, static_cast<const char*>(nullptr)).what(), "");
}

TEST(CMyException, CopiesShareTheirText)
{
    const CMyException original(0x8004020E, "Cannot create auxiliary file: /tmp/x.auxiliary");
    const CMyException copy = original; // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copy.what(), original.what());
    EXPECT_EQ(copy.code, E_CANNOT_CREATE_AUXILIARY);
}

std::string lineSuffix(int line)
{
    return " myexception_test.cpp(" + std::to_string(line) + ")";
}

TEST(RaiseMacros, PassTheExpressionFileAndLine)
{
    int line = 0;
    try {
        line = __LINE__ + 1;
        THROW_HR(E_CANNOT_CREATE_BITMAP);
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_CANNOT_CREATE_BITMAP);
        EXPECT_EQ(std::string(e.what()), "E_CANNOT_CREATE_BITMAP" + lineSuffix(line));
    }
    try {
        const HRESULT hr = E_FILE_INVALID;
        line = __LINE__ + 1;
        THROW_HR(hr);
    } catch (const CMyException& e) {
        EXPECT_EQ(std::string(e.what()), "hr" + lineSuffix(line));
    }
    try {
        line = __LINE__ + 1;
        THROW_MY(E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE");
    } catch (const CMyException& e) {
        EXPECT_EQ(std::string(e.what()), "E_CANNOT_OPEN_IMAGE_FILE" + lineSuffix(line));
    }
}

TEST(RaiseMacros, CheckRaisesOnlyFailures)
{
    EXPECT_NO_THROW(CHECK_HR(S_OK));
    EXPECT_NO_THROW(CHECK_HR(S_FALSE));
    int line = 0;
    try {
        line = __LINE__ + 1;
        CHECK_HR(E_UNEXPECTED);
        ADD_FAILURE() << "no raise";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_UNEXPECTED);
        EXPECT_EQ(std::string(e.what()), "Catastrophic failure" + lineSuffix(line));
    }
}

TEST(RaiseMacros, LastErrorRaisesTheWin32Code)
{
    int line = 0;
    try {
        errno = ENOENT;
        line = __LINE__ + 1;
        THROW_LAST_ERROR();
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, MakeHResult(0x80070002));
        EXPECT_EQ(std::string(e.what()), "The system cannot find the file specified." + lineSuffix(line));
    }
}

TEST(ErrorBoxes, UnexpectedErrorTextIsTheSystemsWithItsLineBreak)
{
    EXPECT_EQ(GetUnexpectedErrorText(), unexpectedText);
}

struct ShownBox {
    QString text;
    QString caption;
    UINT style;
};

struct ReportCase {
    const char* label;
    std::function<void()> fail;
    QString text;
    QString caption; // empty: the application's title
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.label; }

class StandardHandlerChain : public ::testing::TestWithParam<ReportCase> {};

TEST_P(StandardHandlerChain, ShowsOneErrorBoxForEachKindOfFailure)
{
    const ReportCase& c = GetParam();
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    EXPECT_FALSE(RunCommand(c.fail));
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, c.text);
    EXPECT_EQ(prompts.asked()[0].caption, c.caption.isEmpty() ? ApplicationTitle() : c.caption);
    EXPECT_EQ(prompts.asked()[0].style, MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
}

ComErrorInfoPtr infoWith(const QString& source, const QString& description, GUID guid = GUID())
{
    auto info = std::make_shared<ComErrorInfo>();
    info->source = source;
    info->description = description;
    info->guid = guid;
    return info;
}

GUID sampleIid()
{
    GUID g;
    g.Data1 = 0xA572BAD3;
    g.Data2 = 0xE936;
    g.Data3 = 0x11D0;
    const BYTE tail[8] = {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F};
    std::copy(tail, tail + 8, g.Data4);
    return g;
}

void throwOwn() { THROW_MY(E_FILE_INVALID, "E_FILE_INVALID"); }

INSTANTIATE_TEST_SUITE_P(
    Kinds, StandardHandlerChain,
    ::testing::Values(
        // A source file and line are for the log, never for the box.
        ReportCase{"own", throwOwn, QStringLiteral("E_FILE_INVALID"), {}},
        ReportCase{"namedStorage",
                   [] { CHECK_HR_NAMED(STG_E_FILENOTFOUND, QStringLiteral("/jobs/a.wkz")); },
                   QStringLiteral("/jobs/a.wkz could not be found."), {}},
        ReportCase{"siteInAStandardText", [] { throw std::runtime_error("count[3] >= size[3] detailsvalues.cpp(88)"); },
                   QStringLiteral("count[3] >= size[3]"), {}},
        ReportCase{"onlyASite", [] { throw std::runtime_error("x.cpp(1):"); }, unexpectedText, {}},
        ReportCase{"comDescriptionWithASite",
                   [] { throw _com_error(E_FAIL, infoWith("Unregistered.Source", "Locked. image.cpp(12)")); },
                   QStringLiteral("Locked."), QStringLiteral("Unregistered.Source")},
        ReportCase{"aNameLikeAFile", [] { throw std::runtime_error("Cannot read notes.txt(2)"); },
                   QStringLiteral("Cannot read notes.txt(2)"), {}},
        ReportCase{"ansiText", [] { throw CMyException(E_FAIL, QByteArray("Datei \xFC" "berschrieben")); },
                   QStringLiteral("Datei \u00FCberschrieben"), {}},
        ReportCase{"standard", [] { throw std::runtime_error("MySQL Error (2006): gone away"); },
                   QStringLiteral("MySQL Error (2006): gone away"), {}},
        ReportCase{"emptyWhat", [] { throw std::runtime_error(""); }, unexpectedText, {}},
        ReportCase{"comItfNoInfo", [] { throw _com_error(E_CANNOT_CREATE_BITMAP); },
                   QStringLiteral("#{00000000-0000-0000-0000-000000000000}#80040201#"), {}},
        ReportCase{"comItfWithIid", [] { ThrowComError(E_CANNOT_CREATE_BITMAP, sampleIid()); },
                   QStringLiteral("#{A572BAD3-E936-11D0-B5D8-A0332E90214F}#80040201#"), {}},
        ReportCase{"comNoText", [] { throw _com_error(MakeHResult(0x8123ABCD)); },
                   QStringLiteral("Unknown error 0x8123ABCD"), {}},
        ReportCase{"comLowItfNoText", [] { throw _com_error(MakeHResult(0x80040150)); },
                   QStringLiteral("Unknown error 0x80040150"), {}},
        ReportCase{"comSystemText", [] { throw _com_error(E_INVALIDARG); },
                   QStringLiteral("The parameter is incorrect."), {}},
        ReportCase{"comDescription",
                   [] { throw _com_error(E_FAIL, infoWith("Unregistered.Source", "The picture is locked.")); },
                   QStringLiteral("The picture is locked."), QStringLiteral("Unregistered.Source")},
        ReportCase{"comRegisteredSource",
                   [] { throw _com_error(E_CANNOT_CREATE_BITMAP, infoWith("ovuImage.Image", QString())); },
                   QStringLiteral("#{00000000-0000-0000-0000-000000000000}#80040201#"),
                   QStringLiteral("Orvalline Image")},
        ReportCase{"comRegisteredClassId",
                   [] { throw _com_error(E_FAIL, infoWith("{A572BAD2-E936-11D0-B5D8-A0332E90214F}", "x")); },
                   QStringLiteral("x"), QStringLiteral("Image Class")},
        ReportCase{"anythingElse", [] { throw 42; }, unexpectedText, {}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.label); });

class RegisteredSources : public ::testing::Environment {
public:
    void SetUp() override
    {
        SetClassesRootDescription("ovuImage.Image", "Orvalline Image");
        SetClassesRootDescription("CLSID\\{A572BAD2-E936-11D0-B5D8-A0332E90214F}", "Image Class");
    }
};
const auto* const registeredSources = ::testing::AddGlobalTestEnvironment(new RegisteredSources);

TEST(StandardHandlerChainRun, ASucceedingCommandShowsNothing)
{
    ScriptedPrompts prompts;
    bool ran = false;
    EXPECT_TRUE(RunCommand([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(prompts.asked().empty());
}

TEST(StandardHandlerChainRun, TryCatchMacrosReportTheSameWay)
{
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    TRY_COMMAND { throw std::logic_error("bad state"); }
    CATCH_COMMAND
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, "bad state");
}

// A failure with words and a key, as a lost connection is told.
class KeyedFailure : public std::runtime_error, public ExplainedError {
public:
    KeyedFailure(const char* words, QString key)
        : std::runtime_error("MySQL Error (2013)"), m_words(words), m_key(std::move(key))
    {
    }
    QString UserText() const override { return QString::fromLatin1(m_words); }
    QString OnceKey() const override { return m_key; }

private:
    const char* m_words;
    QString m_key;
};

TEST(StandardHandlerChainRun, AFailureMetAgainUnderTheSameKeyIsSaidOnce)
{
    ScriptedPrompts prompts;
    for (int box = 0; box < 4; ++box)
        prompts.answer(IDOK);
    // Keys of this run alone, so a repeated run starts afresh.
    static int run = 0;
    ++run;
    const auto fail = [](const char* words, const char* key) {
        const QString keyOfRun = *key ? QStringLiteral("%1/%2").arg(run).arg(QLatin1String(key)) : QString();
        EXPECT_FALSE(RunCommand([&] { throw KeyedFailure(words, keyOfRun); }));
    };
    fail("lost", "session/1");
    fail("lost", "session/1");
    fail("lost", "session/1");
    fail("lost again", "session/2");
    fail("unkeyed", "");
    fail("unkeyed", "");
    ASSERT_EQ(prompts.asked().size(), 4u);
    EXPECT_EQ(prompts.asked()[0].text, "lost");
    EXPECT_EQ(prompts.asked()[1].text, "lost again");
    EXPECT_EQ(prompts.asked()[2].text, "unkeyed");
    EXPECT_EQ(prompts.asked()[3].text, "unkeyed");
}

TEST(GetComErrorTexts, GivesAnEmptyCaptionWithoutSource)
{
    const auto texts = GetComErrorTexts(_com_error(E_POINTER));
    EXPECT_TRUE(texts.first.isEmpty());
    EXPECT_EQ(texts.second, "Invalid pointer");
}

TEST(ComErrorInfo, ThrowComErrorTakesOverTheThreadsErrorInformation)
{
    SetErrorInfo(infoWith("ovuImage.Image", "Cannot load file"));
    try {
        ThrowComError(E_FAIL, sampleIid());
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_FAIL);
        EXPECT_EQ(e.Description(), "Cannot load file");
        EXPECT_EQ(e.Source(), "ovuImage.Image");
    }
    EXPECT_EQ(GetErrorInfo(), nullptr);
}

TEST(ComErrorInfo, SetErrorInfoDescriptionActsOnTheCallingThreadOnly)
{
    EXPECT_EQ(SetErrorInfoDescription(E_ACCESSDENIED, "Locked by another user"), E_ACCESSDENIED);
    ComErrorInfoPtr seenByOther = infoWith("sentinel", "");
    std::thread([&] { seenByOther = GetErrorInfo(); }).join();
    EXPECT_EQ(seenByOther, nullptr);
    const ComErrorInfoPtr mine = GetErrorInfo();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->description, "Locked by another user");
    EXPECT_EQ(GetErrorInfo(), nullptr);
}

struct CaughtCase {
    const char* label;
    std::function<void()> fail;
    QString message;
    HRESULT code;
    HRESULT comResult;
    const char* threadDescription; // nullptr: no error information left on the thread
};

void PrintTo(const CaughtCase& c, std::ostream* out) { *out << c.label; }

class CaughtException : public ::testing::TestWithParam<CaughtCase> {};

TEST_P(CaughtException, GivesMessageCodeAndComErrorInformation)
{
    const CaughtCase& c = GetParam();
    SetErrorInfo(infoWith("stale", "left from an earlier call"));
    try {
        c.fail();
        FAIL() << "no raise";
    } catch (...) {
        const CCaughtException caught;
        QString message;
        EXPECT_EQ(caught.GetQMessage(message), c.code);
        EXPECT_EQ(message, c.message);
        CStringW wide;
        EXPECT_EQ(caught.GetMessage(wide), c.code);
        EXPECT_EQ(QString::fromStdU16String(wide), c.message);
        EXPECT_EQ(caught.SetComErrorInfo(), c.comResult);
    }
    const ComErrorInfoPtr info = GetErrorInfo();
    if (c.threadDescription) {
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->description, QString::fromLatin1(c.threadDescription));
    } else {
        EXPECT_EQ(info, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CaughtException,
    ::testing::Values(
        CaughtCase{"own", [] { throw CMyException(E_ABORT, "Aborted by the user"); },
                   QStringLiteral("Aborted by the user"), E_ABORT, E_ABORT, "Aborted by the user"},
        CaughtCase{"ownEmpty", [] { throw CMyException(E_ABORT, ""); }, unexpectedText, E_ABORT, E_ABORT,
                   "An unexpected error occurred.\r\n"},
        CaughtCase{"standard", [] { throw std::out_of_range("index"); }, QStringLiteral("index"), E_FAIL,
                   E_FAIL, "index"},
        CaughtCase{"outOfMemory", [] { throw std::bad_alloc(); }, QStringLiteral("std::bad_alloc"), E_FAIL,
                   E_OUTOFMEMORY, nullptr},
        CaughtCase{"comWithInfo", [] { throw _com_error(E_INVALIDARG, infoWith("src", "From the component")); },
                   QStringLiteral("From the component"), E_INVALIDARG, E_INVALIDARG, "From the component"},
        CaughtCase{"comWithoutInfo", [] { throw _com_error(E_POINTER); }, QStringLiteral("Invalid pointer"),
                   E_POINTER, E_POINTER, nullptr},
        CaughtCase{"anythingElse", [] { throw 3.5; }, unexpectedText, E_FAIL, E_FAIL, nullptr}),
    [](const ::testing::TestParamInfo<CaughtCase>& info) { return std::string(info.param.label); });

TEST(WideToQString, KeepsTheUnitsGiven)
{
    const WCHAR units[] = {u'a', 0xD83D, 0xDE00, 0, u'b'};
    const QString text = WideToQString(units, 5);
    ASSERT_EQ(text.size(), 5);
    EXPECT_EQ(text.at(1).unicode(), 0xD83D);
    EXPECT_EQ(text.at(3).unicode(), 0);
    EXPECT_EQ(text.at(4), QLatin1Char('b'));
}

} // namespace
