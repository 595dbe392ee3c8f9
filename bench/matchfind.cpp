// The find-and-match bar's lookup as the user types a subject's name into "Match image
// with": jobs of 20,000 and 80,000 subjects (1x and 4x) as job files, with the bar on them.
// Each keystroke from the fourth letter on (a prefix that names one subject or two in either
// job) runs what typing runs: the lower-bound search of the index and the pop-up's rows. The
// time per keystroke does not grow with the job. The first keystroke after the subjects
// changed builds the index and lists every name with its letter (first_keystroke_ms); the
// shorter prefixes list a share of the job and grow with it.
//
// Lookup alone times the index's search for the same keystrokes without the pop-up.

#include "controls/picklist.h"
#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "document/details/details.h"
#include "document/store/documentevents.h"
#include "document/ui/objectlookup.h"
#include "foundation/options.h"
#include "modes/match/findandmatchdlg.h"
#include "platform/profile.h"
#include "platform/variant.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int kFirstTimedLength = 4;
constexpr int kNameLength = 8;

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// Random upper-case names, the same for every run.
QString RandomName(uint32_t& random, int length)
{
    QString name;
    for (int i = 0; i < length; ++i) {
        random = random * 1103515245u + 12345u;
        name += QChar('A' + int((random >> 16) % 26));
    }
    return name;
}

// A job file of `count` subjects open in its document, and the last name typed: the one of
// the subject in the middle.
struct Job {
    std::unique_ptr<CTheDocument> document;
    QString typed;
};

// Emptied before the application goes.
std::map<int, Job>& Jobs()
{
    static std::map<int, Job> jobs;
    return jobs;
}

Job& JobOf(int count)
{
    Job& job = Jobs()[count];
    if (job.document)
        return job;
    job.document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
    CStringW name = Folder().filePath(QStringLiteral("match-%1.wkz").arg(count)).toStdU16String();
    if (!job.document->NewFile(&name, 0, nullptr, false))
        throw std::runtime_error("no job");
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
    job.document->SetItemDetailFields(fields);
    const CDetailsFields stored = job.document->GetItemDetailFields();
    uint32_t random = 20261215;
    for (int i = 0; i < count; ++i) {
        CDetailsValues values;
        const QString last = RandomName(random, kNameLength);
        values.SetValue(stored.GetAt(0).Id, VariantFromQString(RandomName(random, 5)));
        values.SetValue(stored.GetAt(1).Id, VariantFromQString(last));
        job.document->AddItemWithValues(CObjectID(), CStringW(), values);
        if (i == count / 2)
            job.typed = last;
    }
    return job;
}

void MatchTyping(benchmark::State& state)
{
    const int count = int(state.range(0));
    Job& job = JobOf(count);
    CFindAndMatchDlg bar(*job.document);
    FileOpenEvent open;
    job.document->FireEvent(open);
    QElapsedTimer timer;
    timer.start();
    bar.UpdatePicks(CFindAndMatchDlg::Subjects, job.typed.left(1));
    const double firstMs = double(timer.nsecsElapsed()) / 1e6;
    int candidates = 0;
    qint64 keystrokes = 0;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        for (int length = kFirstTimedLength; length <= kNameLength; ++length) {
            timer.restart();
            bar.UpdatePicks(CFindAndMatchDlg::Subjects, job.typed.left(length));
            nanoseconds += timer.nsecsElapsed();
            ++keystrokes;
            if (length == kFirstTimedLength)
                candidates = bar.Popup(CFindAndMatchDlg::Subjects)->GetCount();
        }
        benchmark::DoNotOptimize(bar.Popup(CFindAndMatchDlg::Subjects)->GetCount());
    }
    if (bar.Popup(CFindAndMatchDlg::Subjects)->GetCount() < 1) {
        state.SkipWithError("the typed name found nobody");
        return;
    }
    state.counters["keystroke_us"] = double(nanoseconds) / 1e3 / double(keystrokes);
    state.counters["first_keystroke_ms"] = firstMs;
    state.counters["rows_at_4_letters"] = candidates;
}

void LookupAlone(benchmark::State& state)
{
    const int count = int(state.range(0));
    Job& job = JobOf(count);
    CObjectLookupIndex index;
    for (const CObjectID& subject : job.document->GetItems())
        index.Add(QString::fromStdU16String(job.document->GetItemLastName(subject)), subject);
    qint64 keystrokes = 0;
    for (auto _ : state) {
        for (int length = kFirstTimedLength; length <= kNameLength; ++length) {
            benchmark::DoNotOptimize(index.Find(job.typed.left(length)));
            ++keystrokes;
        }
    }
    state.counters["keystroke_ns"] =
        benchmark::Counter(double(keystrokes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(MatchTyping)->Arg(20000)->Arg(80000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LookupAlone)->Arg(20000)->Arg(80000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ProfileFileOverride profile(Folder().filePath(QStringLiteral("profile.ini")));
    GetOptions().FilesPath = Folder().path();
    InstallJobFileStore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Jobs().clear();
    return 0;
}
