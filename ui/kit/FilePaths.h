#pragma once

#include <QString>

namespace quillet::ui {

// The name by which two names of one file (through a link, or a relative
// path) compare equal: links and relative parts resolved, or, for a file
// not there, its absolute name. Empty stays empty. Safe in a worker thread.
QString canonicalFileName(const QString& path);

} // namespace quillet::ui
