#pragma once

#include <QCoreApplication>

// The translation context of the processor's messages: the texts of the
// StampErrors that the window shows are written as ProcessorText::tr("..."),
// so that lupdate finds them and the window, which installs a translator,
// shows them in its language. The CLI installs none and prints the English
// source texts as they are.
class ProcessorText {
    Q_DECLARE_TR_FUNCTIONS(ProcessorText)
};
