#include "platform/ui/desktop_browser.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tova::bureau {

bool DesktopBrowser::open(const std::filesystem::path& page) {
    // A file URL: the path is never parsed by a shell, whatever characters it holds.
    auto url = QUrl::fromLocalFile(QString::fromStdString(std::filesystem::absolute(page).string()));
    return QDesktopServices::openUrl(url);
}

}  // namespace tova::bureau
