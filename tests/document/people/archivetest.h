#pragma once

// Writing records to bytes and reading them back, for the record tests of this folder.

#include "foundation/archive.h"
#include "foundation/myexception.h"

#include "support/testsupport.h"

#include <QByteArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace peopletest {

// The call raises CMyException with the code, whose text is the system's message for the
// code followed by the place that raised it, "file(line)".
inline void expectCode(const std::function<void()>& call, HRESULT code)
{
    static const std::map<HRESULT, QString> kMessages = {
        {E_INVALIDARG, QStringLiteral("The parameter is incorrect.")},
        {E_HANDLE, QStringLiteral("The handle is invalid.")},
        {E_UNEXPECTED, QStringLiteral("Catastrophic failure")},
    };
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, code) << e.what();
        ASSERT_EQ(kMessages.count(code), 1u) << "a code this helper has no message for";
        const QRegularExpression text(QRegularExpression::escape(kMessages.at(code)) +
                                      QStringLiteral(" [^ ()]+\\(\\d+\\)$"));
        EXPECT_TRUE(text.match(QString::fromLocal8Bit(e.what())).hasMatch()) << e.what();
    }
}

template <class T>
QByteArray bytesOf(const T& value)
{
    ArchiveMemory ar(256);
    ar << value;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Reads the value and checks that every byte was used.
template <class T>
void readFrom(QByteArray bytes, T& value)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> value;
    EXPECT_EQ(ar.GetPosition(), bytes.size()) << "bytes left after the record";
}

// Every cut of a valid record short of its end raises Archive::EndOfFile.
template <class T>
void expectEveryCutEndsInEndOfFile(const QByteArray& whole)
{
    for (int length = 0; length < whole.size(); ++length) {
        QByteArray cut = whole.left(length);
        ArchiveMemory ar(cut.data(), cut.size());
        T value;
        EXPECT_THROW(ar >> value, Archive::EndOfFile) << "cut at " << length;
    }
}

// Stored forms that several records embed.
constexpr const char* kEmptyValues = "00 01 00 00 00 00";
constexpr const char* kEmptyFieldsValues = "00 01  00 01 00 00 00 00  00 01 00 00 00 00";

} // namespace peopletest
