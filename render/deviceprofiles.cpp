/*
 * Finds the colour profile of an output device in two ways. For an X11 screen it reads the
 * profile's bytes from a root window property over a short-lived xcb connection. For colord it
 * returns a file name instead: the device is looked up over the system bus, then its first
 * profile, then that profile's file. Failures along either path end in an empty result, not an
 * exception.
 */
#include "render/deviceprofiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// Far above any real display profile; a property that large is not a profile.
constexpr std::uint32_t kMaxProfileWords = (64u << 20) / 4;

const QString kColordService = QStringLiteral("org.freedesktop.ColorManager");
const QString kColordPath = QStringLiteral("/org/freedesktop/ColorManager");
const QString kColordDevice = QStringLiteral("org.freedesktop.ColorManager.Device");
const QString kColordProfile = QStringLiteral("org.freedesktop.ColorManager.Profile");
constexpr int kColordTimeoutMs = 2000;

// xcb hands out replies allocated with malloc and leaves freeing to the caller, hence std::free as
// the deleter.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

bool ColordRunning()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // This asks whether the name has an owner at this moment, so a colord that the bus would start
    // on demand counts as not running. The checks run left to right because a bus that is not
    // connected has no interface to ask.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kColordService).value();
}

// The file of the device's first (default) profile.
QString DeviceProfileFile(const QDBusObjectPath& device)
{
    QDBusInterface deviceObject(kColordService, device.path(), kColordDevice, QDBusConnection::systemBus());
    deviceObject.setTimeout(kColordTimeoutMs);
    // A failed property read gives an invalid variant, which casts to an empty list, the same as a
    // device without profiles.
    const auto profiles = qvariant_cast<QList<QDBusObjectPath>>(deviceObject.property("Profiles"));
    if (profiles.isEmpty())
        return {};
    QDBusInterface profile(kColordService, profiles.front().path(), kColordProfile, QDBusConnection::systemBus());
    profile.setTimeout(kColordTimeoutMs);
    return profile.property("Filename").toString();
}

QDBusMessage CallManager(const QString& method, const QList<QVariant>& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kColordService, kColordPath, kColordService, method);
    call.setArguments(arguments);
    // Blocks the caller for at most kColordTimeoutMs. A failure comes back as an error message,
    // which makes the QDBusReply built from it invalid.
    return QDBusConnection::systemBus().call(call, QDBus::Block, kColordTimeoutMs);
}

} // namespace

QByteArray ReadX11DisplayProfile(const QByteArray& displayName, int screen)
{
    int defaultScreen = 0;
    xcb_connection_t* connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(),
                                               &defaultScreen);
    QByteArray profile;
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // disconnect below is due in both cases.
    if (!xcb_connection_has_error(connection)) {
        const QByteArray atomName = screen > 0 ? "_ICC_PROFILE_" + QByteArray::number(screen)
                                               : QByteArrayLiteral("_ICC_PROFILE");
        // The argument 1 means "only if it exists": the lookup does not create the atom, and a
        // missing one comes back as XCB_ATOM_NONE.
        XcbReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 1, uint16_t(atomName.size()), atomName.constData()),
                                  nullptr),
            &std::free);
        // The atoms live on the root window of the connection's first screen.
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (atom && atom->atom != XCB_ATOM_NONE && root) {
            XcbReply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(connection,
                                       xcb_get_property(connection, 0, root->root, atom->atom,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxProfileWords),
                                       nullptr),
                &std::free);
            // Bytes left over mean the value exceeds kMaxProfileWords, 16777216 words of 4 bytes
            // or 64 MiB; a cut-off profile is dropped whole.
            if (reply && reply->format == 8 && reply->bytes_after == 0) {
                const int length = xcb_get_property_value_length(reply.get());
                profile = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            }
        }
    }
    xcb_disconnect(connection);
    return profile;
}

QString ColordDisplayProfile(const QString& outputName)
{
    if (!ColordRunning())
        return {};
    QDBusReply<QDBusObjectPath> named =
        CallManager(QStringLiteral("FindDeviceByProperty"), {QStringLiteral("XRANDR_name"), outputName});
    // A device found by name settles the answer, even if it has no profile; the first display is
    // used only when the lookup fails.
    if (named.isValid())
        return DeviceProfileFile(named.value());
    QDBusReply<QList<QDBusObjectPath>> displays =
        CallManager(QStringLiteral("GetDevicesByKind"), {QStringLiteral("display")});
    if (!displays.isValid() || displays.value().isEmpty())
        return {};
    return DeviceProfileFile(displays.value().front());
}

QString ColordPrinterProfile(const QString& printerName)
{
    if (!ColordRunning())
        return {};
    // The queue "Office" is looked up as "cups-Office".
    QDBusReply<QDBusObjectPath> device =
        CallManager(QStringLiteral("FindDeviceById"), {QStringLiteral("cups-") + printerName});
    return device.isValid() ? DeviceProfileFile(device.value()) : QString();
}
