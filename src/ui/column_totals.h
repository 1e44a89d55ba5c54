#pragma once
// A line of totals under a list: each total stands under the column it adds up, whatever
// width the columns take or are given later, and a caption ("Totals") under the column the
// list names it in.
//
//   auto* totals = new ColumnTotals(list, page);
//   totals->place(0, new QLabel("Totals", totals));
//   totals->place(2, initFeeTotal);   // under "Init Fee"
//   layout->addWidget(list);
//   layout->addWidget(totals);

#include <QWidget>
#include <map>

class QTableView;

namespace tova::ui {

class ColumnTotals : public QWidget {
    Q_OBJECT
public:
    ColumnTotals(QTableView* list, QWidget* parent = nullptr);

    // Puts `cell` (made a child of this line) under column `column`.
    void place(int column, QWidget* cell);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void arrange();

    QTableView* list_;
    std::map<int, QWidget*> cells_;
};

}  // namespace tova::ui
