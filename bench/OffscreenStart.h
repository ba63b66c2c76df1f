#pragma once

#include <cstdio>
#include <cstdlib>

#include <QString>
#include <QtGlobal>

namespace quillet::bench {

// The window benches run offscreen unless told otherwise; that platform warns
// about every window it cannot resize itself, which would bury the figures.
// Call before the application object is made.
inline void startOffscreen()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg || !text.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace quillet::bench
