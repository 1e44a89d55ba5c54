#pragma once
// Shows a result page (the bureau's HTML pages) in the desktop's web browser. Procedures get
// a launcher passed in; the desktop one hands the page to the system's default browser
// without any command line, tests use RecordingBrowser.

#include <filesystem>
#include <vector>

namespace tova::bureau {

class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    // Starts showing the page and returns without waiting; false when it could not be handed
    // to a browser. A page that does not exist is the browser's to report.
    virtual bool open(const std::filesystem::path& page) = 0;
};

// Remembers the pages it was asked to show.
class RecordingBrowser : public BrowserLauncher {
public:
    bool open(const std::filesystem::path& page) override {
        opened.push_back(page);
        return true;
    }
    std::vector<std::filesystem::path> opened;
};

}  // namespace tova::bureau
