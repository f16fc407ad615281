#pragma once
// Internal: the runtime's fonts on this system. "MS Sans Serif", the default of
// every form and control, is Liberation Sans (the face with the widths the windows
// were laid out for), pinned so that text measures and draws the same on every
// machine.

#include <QFont>
#include <string>

namespace gdi::detail {

QFont runtimeFont(const std::string& name, double points, bool bold, bool italic, bool underline);
QFont defaultFont(); // 8-point MS Sans Serif

} // namespace gdi::detail
