/*
 * Keeps two answers to "what is this work for", both read when an error is put into words. One is
 * a mutex-guarded table from a connection's address to its owners' functions, searched from the
 * latest owner back. The other is a per-thread chain of scopes on the stack, where each scope
 * remembers the one it covers and puts it back when it ends.
 */
#include "sql/connectionsubject.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace sql {

namespace {

// Connections may live on other threads, so the table is guarded.
std::mutex g_subjectsMutex;
using Subject = std::pair<const void*, std::function<CStringW()>>;
std::map<const Server*, std::vector<Subject>> g_subjects;

} // namespace

void SetConnectionSubject(const Server& connection, const void* owner, std::function<CStringW()> subject)
{
    // Forgetting first keeps one entry per owner and moves an owner that sets again to the end, as
    // the latest. It must come before the lock, since the mutex is not recursive.
    ForgetConnectionSubject(connection, owner);
    std::lock_guard<std::mutex> lock(g_subjectsMutex);
    g_subjects[&connection].emplace_back(owner, std::move(subject));
}

void ForgetConnectionSubject(const Server& connection, const void* owner)
{
    std::lock_guard<std::mutex> lock(g_subjectsMutex);
    const auto found = g_subjects.find(&connection);
    if (found == g_subjects.end())
        return;
    std::vector<Subject>& owners = found->second;
    owners.erase(std::remove_if(owners.begin(), owners.end(), [&](const Subject& s) { return s.first == owner; }),
                 owners.end());
    if (owners.empty())
        g_subjects.erase(found);
}

CStringW ConnectionSubjectName(const Server& connection)
{
    std::vector<std::function<CStringW()>> subjects;
    {
        std::lock_guard<std::mutex> lock(g_subjectsMutex);
        const auto found = g_subjects.find(&connection);
        if (found != g_subjects.end())
            for (const Subject& owner : found->second)
                subjects.push_back(owner.second);
    }
    // Asked outside the lock: an owner's answer may reach the connection again.
    CStringW name;
    // With owners A, B, C where C answers empty, B's name is returned and A is not asked.
    for (auto subject = subjects.rbegin(); subject != subjects.rend() && name.empty(); ++subject)
        name = (*subject)();
    return name;
}

namespace {

thread_local WritingScope* t_writing = nullptr;

} // namespace

WritingScope::WritingScope(QString what, ReadBack readBack)
    : m_what(std::move(what)), m_readBack(std::move(readBack)), m_outer(t_writing)
{
    t_writing = this;
}

WritingScope::~WritingScope()
{
    // Scopes must end in reverse order of their making, on the thread that made them.
    t_writing = m_outer;
}

QString WritingScope::Current()
{
    return t_writing ? t_writing->m_what : QString();
}

ReadBack WritingScope::CurrentReadBack()
{
    return t_writing ? t_writing->m_readBack : ReadBack();
}

} // namespace sql
