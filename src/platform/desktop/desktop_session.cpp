#include "platform/desktop/desktop_session.h"

#include <QGuiApplication>
#include <QIcon>

namespace desktop {

void SetDesktopIdentity(const std::string& id) {
    const QString name = QString::fromStdString(id);
    QGuiApplication::setDesktopFileName(name);
    // X11 window managers match StartupWMClass against the class part of WM_CLASS, which Qt
    // takes from the application name.
    QCoreApplication::setApplicationName(name);
    // Installed, the theme has our icon under the same name; task bars that read the window's
    // own icon show it too.
    if (const QIcon icon = QIcon::fromTheme(name); !icon.isNull())
        QGuiApplication::setWindowIcon(icon);
}

bool ApplicationActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace desktop
