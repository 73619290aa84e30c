#include "zip_names.h"

#include <QFileInfo>

QString store_zip_name(const QString& zip_file, qsizetype stores, const StoreProfile& store,
                       int pack) {
    QString suffix;
    if (stores > 1)
        suffix += u'-' + store.name;
    if (pack > 1)
        suffix += QStringLiteral("-pack%1").arg(pack);
    const QString extension = QStringLiteral(".zip");
    if (zip_file.endsWith(extension, Qt::CaseInsensitive))
        return zip_file.left(zip_file.size() - extension.size()) + suffix +
               zip_file.right(extension.size());
    return zip_file + suffix;
}

bool names_later_pack_zip(const QString& path, const QString& zip_file, qsizetype stores,
                          const StoreProfile& store) {
    if (store.pack_size == 0)
        return false;
    const QString wanted = QFileInfo(path).absoluteFilePath();
    // The packs after the first differ only in their number: the name of the
    // second, split round its "2".
    const QString second = QFileInfo(store_zip_name(zip_file, stores, store, 2)).absoluteFilePath();
    const qsizetype at = second.lastIndexOf(QStringLiteral("-pack2")) + 5;
    const QString head = second.left(at), tail = second.mid(at + 1);
    if (!wanted.startsWith(head) || !wanted.endsWith(tail) ||
        wanted.size() <= head.size() + tail.size())
        return false;
    const QString digits = wanted.mid(head.size(), wanted.size() - head.size() - tail.size());
    bool ok = false;
    const int pack = digits.toInt(&ok);
    return ok && pack >= 2 && QString::number(pack) == digits;
}
