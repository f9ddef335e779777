#include "platform/desktop/desktop_session.h"

#include <QGuiApplication>

namespace desktop {

void SetDesktopIdentity(const std::string& id) {
    const QString name = QString::fromStdString(id);
    QGuiApplication::setDesktopFileName(name);
    // X11 window managers match StartupWMClass against the class part of WM_CLASS, which Qt
    // takes from the application name.
    QCoreApplication::setApplicationName(name);
}

bool ApplicationActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace desktop
