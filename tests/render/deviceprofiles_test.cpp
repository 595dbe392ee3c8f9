// The display's profile as a colour server leaves it on a real X server (a private Xvfb):
// the _ICC_PROFILE atoms of screen 0 and of a further screen, and none at all.

#include "imaging/icm/colorspace.h"
#include "render/deviceprofiles.h"

#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class PrivateXServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "no Xvfb";
        // Xvfb picks a free display and writes its number to the descriptor; -noreset keeps
        // the root window's properties when the client that set them leaves.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("64x64x24"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        ASSERT_TRUE(m_server.waitForStarted(10000));
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
        }
        const QByteArray number = m_server.readLine().trimmed();
        ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display";
        m_display = ':' + number;
    }
    void TearDown() override
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }

    void SetRootProperty(const QByteArray& name, const QByteArray& value)
    {
        xcb_connection_t* connection = xcb_connect(m_display.constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(connection));
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        ASSERT_TRUE(atom);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8,
                            uint32_t(value.size()), value.constData());
        std::free(atom);
        // A round trip: the server has done the change before another client asks.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        xcb_disconnect(connection);
    }

    QProcess m_server;
    QByteArray m_display;
};

TEST_F(PrivateXServer, ReadsTheProfileOfEachScreenFromItsAtom)
{
    const QByteArray first = ColorSpace::FromStandard(2)->ProfileBytes();
    const QByteArray second = ColorSpace::FromStandard(9)->ProfileBytes();
    EXPECT_TRUE(ReadX11DisplayProfile(m_display, 0).isEmpty()) << "no profile set yet";
    SetRootProperty("_ICC_PROFILE", first);
    SetRootProperty("_ICC_PROFILE_1", second);
    EXPECT_EQ(ReadX11DisplayProfile(m_display, 0), first);
    EXPECT_EQ(ReadX11DisplayProfile(m_display, 1), second);
    EXPECT_TRUE(ReadX11DisplayProfile(m_display, 2).isEmpty());
}

TEST(X11DisplayProfile, NoServerGivesNoProfile)
{
    EXPECT_TRUE(ReadX11DisplayProfile(":987654", 0).isEmpty());
}

} // namespace
