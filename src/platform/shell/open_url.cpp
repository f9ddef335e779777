#include "platform/shell/open_url.h"

#include <QDesktopServices>
#include <QUrl>

namespace shell {

void OpenUrl(const std::string& url) {
    if (url.empty())
        return;
    const QString text = QString::fromStdString(url);
    // A path names a file shown the default way (a README in the browser or a viewer).
    QDesktopServices::openUrl(text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text));
}

} // namespace shell
