#pragma once
// Internal: the runtime's fonts on this system. "MS Sans Serif", the default of
// every form and control, is DejaVu Sans, pinned so that text measures and
// draws the same on every machine.

#include <QFont>
#include <string>

namespace gdi::detail {

QFont runtimeFont(const std::string& name, double points, bool bold, bool italic, bool underline);
QFont defaultFont(); // 8-point MS Sans Serif

} // namespace gdi::detail
