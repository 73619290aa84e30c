#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Loads `file` (a path, or a name without ".qm" looked up in `folder`) and
// installs it, or leaves nothing behind when it cannot be loaded.
bool install_catalogue(const QString& file, const QString& folder = QString()) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(file, folder) && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

} // namespace

InstalledTranslations install_window_translations() {
    InstalledTranslations installed;
    installed.ours = install_catalogue(QString::fromLatin1(WINDOW_CATALOGUE));
    // Qt's installed translations hold a catalogue per module, qtbase_ja for
    // the widgets; windeployqt merges the modules a program uses into one
    // qt_ja in the same place instead.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    installed.qt = install_catalogue(QStringLiteral("qtbase_ja"), folder) ||
                   install_catalogue(QStringLiteral("qt_ja"), folder);
    return installed;
}
