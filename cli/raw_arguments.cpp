#include "raw_arguments.h"

#include <QCoreApplication>
#include <QList>
#include <QRegularExpression>

#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#endif

namespace {

// The paths made, each with the name it stands for.
QList<std::pair<QString, QString>>& made_paths() {
    static QList<std::pair<QString, QString>> paths;
    return paths;
}

#ifdef Q_OS_UNIX
// A path that opens what `raw` names, kept open for the whole run; empty
// when it does not open. Not blocking on a FIFO without a writer: the reader
// waits for its data later, as it would for the name itself.
QString open_by_bytes(const char* raw) {
    const int fd = ::open(raw, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return QStringLiteral("/dev/fd/%1").arg(fd);
}
#endif

} // namespace

QStringList openable_arguments([[maybe_unused]] int argc, [[maybe_unused]] char* argv[]) {
    QStringList arguments = QCoreApplication::arguments();
#ifdef Q_OS_UNIX
    // Windows passes the arguments as UTF-16: nothing is lost there.
    if (arguments.size() != argc)
        return arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        if (arguments[i].toLocal8Bit() == raw)
            continue;
        const QString path = open_by_bytes(argv[i]);
        if (path.isEmpty())
            continue;
        made_paths().append({path, arguments[i]});
        arguments[i] = path;
    }
#endif
    return arguments;
}

QString shown_name(const QString& path) {
    for (const auto& [made, name] : std::as_const(made_paths())) {
        if (made == path)
            return name;
    }
    return path;
}

QString with_names_shown(QString text) {
    for (const auto& [made, name] : std::as_const(made_paths())) {
        // "/dev/fd/3" and not the start of "/dev/fd/31". Replaced by hand:
        // QString::replace would read a backslash and digit in the name as
        // a back reference.
        const QRegularExpression at(QRegularExpression::escape(made) + QStringLiteral("(?!\\d)"));
        QString shown;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = at.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            shown += QStringView(text).mid(from, match.capturedStart() - from);
            shown += name;
            from = match.capturedEnd();
        }
        shown += QStringView(text).mid(from);
        text = shown;
    }
    return text;
}
