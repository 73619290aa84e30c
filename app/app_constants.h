#pragma once

#include "processing/base/package_facts.h"

#include <QString>

// The program's fixed identity, shown in the title bar, the footer and the
// version dialog. Defined once here.
inline const QString APP_NAME = QStringLiteral("Panelquill");
inline const QString VERSION = PROGRAM_VERSION;
inline const QString PROJECT_NAME = QStringLiteral("VORLINDEK");
inline const QString AUTHOR = QStringLiteral("Tessvane");
// Composed once, when the constants are defined.
inline const QString COPYRIGHT =
    QStringLiteral("© ") + PROJECT_NAME + QStringLiteral(" / ") + AUTHOR;
