#pragma once
// "Update the Affact File": the affordability and quotation form (UpdateAfford), and the
// employment-date prompt it opens first for a client without one (Get_Emp_Date). The window
// shows the form model's values (origination/afford_form.h) and hands it each entry the user
// accepts; every rule is the model's.
//
// The caller sets the hand-over values in the session (CLIENT_ID, NEW_LOAN_NO, END_DATE,
// PURCHASE_AMOUNT, DEPOSIT_AMOUNT, LAYBYE_AMOUNT, HANDLING_FEE, INVOICE_NO, SALES_DESCRIP)
// and calls UpdateAfford; after a saved quotation session.LOAN_NO is its sale number.

#include <QDialog>
#include <filesystem>
#include <map>

#include "core/session.h"
#include "origination/afford_form.h"
#include "origination/ui/entry_widgets.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "store/database.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace tova::origination::ui {

class AffordWindow : public QDialog {
    Q_OBJECT
public:
    // `form` has been opened.
    AffordWindow(AffordForm& form, report::ReportOutput& output, std::filesystem::path moneyIni,
                 QWidget* parent = nullptr);

    // The entry of a form value by its name ("LOC:PURCHASE", "LOC:A_TOT", ...).
    QLineEdit* entry(const std::string& name) const;
    QComboBox* choice(const std::string& name) const;
    QLabel* shown(const std::string& name) const;
    QTabWidget* tabs() const { return tabs_; }
    QTableWidget* scheduleList() const { return list_; }
    QCheckBox* confirm() const { return confirm_; }
    QPushButton* generateButton() const { return generate_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    bool saved() const { return saved_; }
    // The light of a tab (0 to 2) as shown: "Red", "Amber" or "Green".
    QString lightOf(int tab) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* financialTab();
    QWidget* salesTab();
    QWidget* legalTab();
    QLineEdit* addAmount(const std::string& name);
    QLabel* addShown(const std::string& name);
    QComboBox* addChoice(const std::string& name, const std::vector<std::string>& items);
    // `accepted` takes the entry's value to the form; false when it refused the text.
    void onEntry(QLineEdit* entry, std::function<bool(QLineEdit*)> accepted);
    // An amount entry whose value, read through the amount picture, goes to `changed`.
    void onAmount(QLineEdit* entry, const QString& field, std::function<void(double)> changed,
                  const char* picture = kAmountPicture);
    // An amount entry handed to `changed` when accepted; an income or expense line's entry;
    // a Yes/No document answer handed to `changed`. No lambda here holds `this` together with
    // a pointer to a member function: GCC's vptr check (-fsanitize=vptr) misreads such a
    // captured `this` as a broken object and stops the sanitizer build.
    QLineEdit* saleEntry(const char* name, const QString& caption, void (AffordForm::*changed)(double));
    QLineEdit* lineEntry(const char* name, const QString& caption, char letter);
    QComboBox* answerChoice(const char* name, void (AffordForm::*changed)(const std::string&));
    void onDate(QLineEdit*& entry, const char* name, DayNumber start, QWidget*& row,
                std::function<void(DayNumber)> accepted);
    void refresh();
    void moveFocus();
    void okPressed();

    AffordForm& form_;
    report::ReportOutput& output_;
    std::filesystem::path moneyIni_;
    bool saved_ = false;
    bool refreshing_ = false;
    std::map<std::string, QLineEdit*> entries_;
    std::map<std::string, QComboBox*> choices_;
    std::map<std::string, QLabel*> shown_;
    QLabel* lights_[3] = {};
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* descrip_ = nullptr;
    QTableWidget* list_ = nullptr;
    QCheckBox* confirm_ = nullptr;
    QPushButton *generate_ = nullptr, *ok_ = nullptr, *cancel_ = nullptr;
};

// "Action Date": the employment date, in session.EMP_DATE.
class EmpDateWindow : public QDialog {
    Q_OBJECT
public:
    EmpDateWindow(Session& session, Prompter& prompter, QWidget* parent = nullptr);
    QLineEdit* date() const { return date_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    Session& session_;
    Prompter& prompter_;
    QLineEdit* date_;
    QPushButton *ok_, *cancel_;
};

void Get_Emp_Date(Session& session, Prompter& prompter, QWidget* parent = nullptr);

// The affordability and quotation form for the values handed in through the session. True
// when a quotation was saved (and its document printed); the fund source is remembered in
// `moneyIni` when given.
bool UpdateAfford(store::Database& db, Session& session, Prompter& prompter, QWidget* parent = nullptr,
                  const std::filesystem::path& moneyIni = {});

}  // namespace tova::origination::ui
