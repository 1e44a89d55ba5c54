#include "insurer/ui/insurer_procedures.h"

#include <QApplication>
#include <QCursor>

#include "insurer/insurer_send.h"
#include "insurer/ui/upload_settings_window.h"
#include "ui/progress_window.h"

namespace tova::insurer::ui {

void Send_Credit_Life(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                      QWidget* frame) {
    WorkstationSettings writable(settings.folder());
    CurlInsurerUploader uploader;
    QtUploadSettingsEditor editor(prompter, frame);
    tova::ui::ProgressWindow progress(QStringLiteral("Generating Credit Life"),
                                      QStringLiteral("Collecting Insurance, please wait ..."), false, frame);
    // The window opens once the message box is confirmed.
    struct ShowOnFirstStep : Progress {
        tova::ui::ProgressWindow& window;
        explicit ShowOnFirstStep(tova::ui::ProgressWindow& w) : window(w) {}
        void step(int percent, std::int64_t records) override {
            if (!window.isVisible()) window.show();
            window.step(percent, records);
        }
        bool cancelled() override { return false; }
    } shown(progress);
    SendContext ctx{db, session, prompter, writable, uploader, editor, shown,
                    [frame](const std::string& file) { return sendingWindow(file, frame); }};
    insurer::Send_Credit_Life(ctx);
}

}  // namespace tova::insurer::ui
