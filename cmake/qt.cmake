# Qt 6 for the platform layer (forms, gdi, system, print). No moc: signals are
# connected to lambdas and events are handled by overriding virtuals.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
find_package(X11 REQUIRED)
