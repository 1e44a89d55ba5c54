#pragma once
// The desktop's default web browser, reached through Qt's desktop services.

#include "platform/bureau/browser.h"

namespace tova::bureau {

class DesktopBrowser : public BrowserLauncher {
public:
    bool open(const std::filesystem::path& page) override;
};

}  // namespace tova::bureau
