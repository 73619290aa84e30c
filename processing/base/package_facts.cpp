#include "processing/base/package_facts.h"

#include <QRegularExpression>

QString stamp_file_name(int number) {
    return QStringLiteral("stamp_%1.png").arg(number, 2, 10, QLatin1Char('0'));
}

int stamp_file_number(const QString& name) {
    static const QRegularExpression STAMP(QStringLiteral("^stamp_(\\d{2,9})\\.png$"));
    const QRegularExpressionMatch match = STAMP.match(name);
    if (!match.hasMatch())
        return 0;
    const int number = match.captured(1).toInt();
    return number > 0 && stamp_file_name(number) == name ? number : 0;
}

QString dated_package_folder_name(const QDateTime& started) {
    return QStringLiteral("LINE_STAMP_") + started.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}
