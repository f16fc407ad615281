# Qt 6 for the platform layer (forms, gdi, system, print). No moc: signals are
# connected to lambdas and events are handled by overriding virtuals. The one
# exception is platform/system's desktop portal client, since Qt's D-Bus module
# hands a signal's arguments only to a slot.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test DBus)
find_package(X11 REQUIRED)
