/*
 * Finds the active systemd service that runs a given file, and stops or starts services by name
 * over the system bus; a second implementation does the same on a list in memory. serviceOf first
 * lists the units with one call, then fetches each unit's ExecStart and compares canonical paths
 * until one matches. The name it returns is what stopService and startService take. The bus calls
 * block the calling thread, and stopService also sleeps between its polls.
 */
#include "toolkit/Services.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include "base/Logging.h"

namespace zam::tools {

namespace {
const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

// Resolves symbolic links so that two spellings of one file compare equal. For a file that does
// not exist canonicalFilePath is empty, and the absolute path takes its place; otherwise any two
// missing files would match as equal empty texts.
QString canonical(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
}

QDBusConnection bus()
{
    return QDBusConnection::systemBus();
}

// The program paths of a unit's ExecStart entries (a(sasbttttuii): path first in each record).
QStringList execPrograms(const QDBusArgument &arg)
{
    QStringList out;
    arg.beginArray();
    while (!arg.atEnd()) {
        arg.beginStructure();
        QString path;
        QStringList argv;
        bool ignore = false;
        qulonglong t1, t2, t3, t4;
        uint pid;
        int code, status;
        // The argument is a stream, so the fields must be read in exactly this order and with
        // these types. Those after the path are read only to reach the end of the record.
        arg >> path >> argv >> ignore >> t1 >> t2 >> t3 >> t4 >> pid >> code >> status;
        arg.endStructure();
        out.append(path);
    }
    arg.endArray();
    return out;
}

QVariant unitProperty(const QString &unitPath, const QString &iface, const QString &name)
{
    QDBusInterface props(kService, unitPath, kProps, bus());
    QDBusReply<QDBusVariant> r = props.call(QStringLiteral("Get"), iface, name);
    // A failed call becomes an invalid QVariant, which the callers meet as a value that does not
    // convert or as empty text.
    return r.isValid() ? r.value().variant() : QVariant();
}

QString unitPathOf(const QString &name)
{
    QDBusInterface manager(kService, kPath, kManager, bus());
    QDBusReply<QDBusObjectPath> r = manager.call(QStringLiteral("GetUnit"), name);
    // GetUnit knows only loaded units; for another name the call fails and the path is empty.
    return r.isValid() ? r.value().path() : QString();
}
} // namespace

bool SystemdServiceControl::available()
{
    // A working bus is not enough, as it can run without systemd on it, so the manager's interface
    // is tested too.
    return bus().isConnected() && QDBusInterface(kService, kPath, kManager, bus()).isValid();
}

QString SystemdServiceControl::serviceOf(const QString &program)
{
    if (!bus().isConnected())
        return {};
    const QString target = canonical(program);
    QDBusInterface manager(kService, kPath, kManager, bus());
    // The "active" filter leaves out stopped units and those still starting.
    QDBusMessage reply = manager.call(QStringLiteral("ListUnitsByPatterns"), QStringList{QStringLiteral("active")},
                                      QStringList{QStringLiteral("*.service")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // a(ssssssouso): name, description, load, active, sub, following, unit path, job id, job type, job path.
    const QDBusArgument units = reply.arguments().at(0).value<QDBusArgument>();
    QList<QPair<QString, QString>> found;
    units.beginArray();
    while (!units.atEnd()) {
        units.beginStructure();
        QString name, description, load, active, sub, following, jobType;
        QDBusObjectPath unitPath, jobPath;
        uint jobId;
        units >> name >> description >> load >> active >> sub >> following >> unitPath >> jobId >> jobType >> jobPath;
        units.endStructure();
        found.append({name, unitPath.path()});
    }
    units.endArray();
    for (const auto &[name, path] : found) {
        const QVariant v =
            unitProperty(path, QStringLiteral("org.freedesktop.systemd1.Service"), QStringLiteral("ExecStart"));
        // A unit can vanish between the listing and this query. It is skipped, so the search goes
        // on with the others.
        if (!v.canConvert<QDBusArgument>())
            continue;
        for (const QString &p : execPrograms(v.value<QDBusArgument>()))
            if (canonical(p) == target)
                return name;
    }
    return {};
}

bool SystemdServiceControl::stopService(const QString &name, int waitMs)
{
    QDBusInterface manager(kService, kPath, kManager, bus());
    // "replace" also stops the units that require this one, as a stop of a service with dependants must.
    QDBusReply<QDBusObjectPath> r = manager.call(QStringLiteral("StopUnit"), name, QStringLiteral("replace"));
    if (!r.isValid()) {
        qCWarning(lcTools) << "cannot stop service" << name << r.error().message();
        return false;
    }
    // The reply to StopUnit only says that the stop job was queued, so the state has to be polled.
    // A unit that systemd has already unloaded has no path here and no state below, and the empty
    // state counts as stopped.
    const QString path = unitPathOf(name);
    // With the default of 10000 ms and 100 ms between polls there are at most about 100 queries. A
    // waitMs of 0 polls not once and returns false, though the stop was requested.
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        const QString state =
            unitProperty(path, QStringLiteral("org.freedesktop.systemd1.Unit"), QStringLiteral("ActiveState"))
                .toString();
        if (state == QLatin1String("inactive") || state == QLatin1String("failed") || state.isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool SystemdServiceControl::startService(const QString &name)
{
    QDBusInterface manager(kService, kPath, kManager, bus());
    QDBusReply<QDBusObjectPath> r = manager.call(QStringLiteral("StartUnit"), name, QStringLiteral("replace"));
    // True means that the start job was accepted, not that the service is already up.
    return r.isValid();
}

QString MemoryServiceControl::serviceOf(const QString &program)
{
    const QString target = canonical(program);
    // Only running records match, as the systemd version asks only for active units.
    for (const Service &s : services)
        if (s.running && canonical(s.program) == target)
            return s.name;
    return {};
}

bool MemoryServiceControl::stopService(const QString &name, int)
{
    // Logged before the lookup, so a call with an unknown name leaves its entry too and then
    // returns false. The wait time is unused because the record changes at once.
    log.append(QStringLiteral("stop ") + name);
    for (Service &s : services)
        if (s.name == name) {
            s.running = false;
            return true;
        }
    return false;
}

bool MemoryServiceControl::startService(const QString &name)
{
    log.append(QStringLiteral("start ") + name);
    for (Service &s : services)
        if (s.name == name) {
            s.running = true;
            return true;
        }
    return false;
}

} // namespace zam::tools
