#pragma once
// The client workspace (Browse_Clients_Quote_New) and its branch-limited twin
// (Browse_Clients_Quote_Filter): the client list in three orders, the client's quotations
// and lay-byes, sales and the highlighted sale's transactions, the client panel, and the
// action buttons of workspace::workspaceButtons(), each running its row: one of the
// workspace's own, or the action of the program's procedure table under its control name.

#include <QDialog>
#include <QString>
#include <map>
#include <optional>

#include "core/ui/maintenance_windows.h"
#include "workspace/client_panel.h"
#include "workspace/ui/record_list.h"
#include "workspace/ui/workspace_actions.h"
#include "workspace/workspace_buttons.h"

class QTabWidget;
class QLabel;
class QCheckBox;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;

namespace tova::workspace::ui {

using core::ui::WindowContext;
using tova::ui::Request;
using tova::ui::Response;

class ClientWorkspace : public QDialog {
    Q_OBJECT
public:
    ClientWorkspace(WindowContext& ctx, Workspace mode);

    // The set-up of the opening (CONFIG's VAT rate, the lists, the first tab), then the
    // window modally.
    Response run();
    void start();

    // The tabs: 0 "By &Client No", 1 "By &Surname", 2 "By &ID Number", then "&Quotation"
    // (full workspace only) and "&Sales".
    enum TabIndex { ClientNoTab = 0, SurnameTab = 1, IdNumberTab = 2 };
    int quotationTab() const { return mode_ == Workspace::Full ? 3 : -1; }
    int salesTab() const { return mode_ == Workspace::Full ? 4 : 3; }

    // Presses a button as a click does (its checks, then its action).
    void press(const QString& control);
    QPushButton* button(const QString& control) const;
    // The row a button runs, with the right it needs: the workspace's own row for the
    // buttons it runs itself, else the procedure table's; none when neither has one.
    const tova::ui::ProcedureRow* row(const QString& control) const;

    RecordList* clients() const { return clients_; }
    RecordList* quotations() const { return quotations_; }
    RecordList* layByes() const { return layByes_; }
    RecordList* sales() const { return sales_; }
    RecordList* transactions() const { return transactions_; }
    QTabWidget* tabs() const { return tabs_; }
    QCheckBox* inactiveBox() const { return inactive_; }
    const ClientPanel& panel() const { return panel_; }
    // The "Payment" date of a client tab's panel.
    QLabel* paymentLabel(int tab = ClientNoTab) const { return panels_.at(static_cast<std::size_t>(tab)).payment; }
    QLabel* countLabel() const { return count_; }
    double totalCredit() const { return totalCredit_; }
    double totalDebit() const { return totalDebit_; }

    // A forced reset: every list read again and the panel recomputed.
    void resetAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct PanelLabels {
        QLabel* balance = nullptr;
        QLabel* payment = nullptr;
        QLabel* firstName = nullptr;
        QLabel* warning = nullptr;
        QLabel* employer = nullptr;
        QLabel* phone = nullptr;
        QLabel* remarks = nullptr;
    };

    void buildClientArea(QWidget* host);
    // The client list with the inactive clients or without them (the "Inactive" box).
    void showInactiveClients(bool on);
    QWidget* buildClientTab(int tab);
    QWidget* buildQuotationTab();
    QWidget* buildSalesTab();
    QPushButton* addButton(const WorkspaceButton& buttonDef, QWidget* parent);
    QPushButton* addPrint(const char* control, const char* caption, QWidget* parent);

    void pressed(const WorkspaceButton& buttonDef);
    void refused(OnRefusal onRefusal);
    WindowContext actionContext();
    tova::ui::ProcedureRows ownRows();
    // The branch workspace's prints in the program's procedure table.
    WorkspaceActions branchActions() const { return {ctx_.procedures, tova::ui::Reach::BranchWorkspace}; }

    void tabChanged(int index);
    void clientChanged();
    void quotationChanged();
    void saleChanged();
    void transactionChanged();
    // After a reset: the list highlights the client `id` again when it is there to show.
    void keepClient(const std::string& id);
    void refreshPanel();
    void showPanel();
    void countClients();

    // The workspace's own rows.
    After insertClient();
    After changeClient();
    After deleteClient();
    After reactivate();
    After blackList();
    After deleteLayBye();

    WindowContext& ctx_;
    Workspace mode_;
    tova::ui::ProcedureTable own_;   // the rows of ownRows()
    ClientPanel panel_;
    std::string rememberedClient_;
    std::string branch_;   // the branch workspace's branch
    double totalCredit_ = 0, totalDebit_ = 0;

    QTabWidget* tabs_ = nullptr;
    QWidget* clientArea_ = nullptr;
    QPlainTextEdit* remarks_ = nullptr;
    RecordList* clients_ = nullptr;
    RecordList* quotations_ = nullptr;
    RecordList* layByes_ = nullptr;
    RecordList* sales_ = nullptr;
    RecordList* transactions_ = nullptr;
    QLabel* count_ = nullptr;
    QCheckBox* inactive_ = nullptr;
    std::vector<PanelLabels> panels_;
    std::map<QString, QPushButton*> buttons_;
    std::map<QString, QLabel*> details_;
    QLineEdit* locators_[3] = {};
};

Response Browse_Clients_Quote_New(WindowContext& ctx);
Response Browse_Clients_Quote_Filter(WindowContext& ctx);

}  // namespace tova::workspace::ui
