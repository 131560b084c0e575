// The "Customer" page: the customer list of "customer.dbf" in a grid, the
// current customer in three edit fields that are written to the table only by
// "Save", and the buttons "Add", "Save", "Cancel" and "Delete". New customers
// are numbered by the customer table's before-post rule. The table has no
// field for an address, so the page offers none: what a user typed there
// would be lost on the next Add.
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDbGrid;
class TDbfTable;

class TCustomerPage : public QWidget {
    Q_OBJECT
  public:
    // customers: the open (or, after a failed start, closed) customer table.
    explicit TCustomerPage(TDbfTable& customers, QWidget* parent = nullptr);

    TDbGrid* DBGrid1 = nullptr;
    QLineEdit* edCustomerNr = nullptr;
    QLineEdit* edCustomerDate = nullptr;
    QLineEdit* edCustomerName = nullptr;
    QPushButton* btnCustomerAdd = nullptr;
    QPushButton* btnCustomerSave = nullptr;
    QPushButton* btnCustomerCancel = nullptr;
    QPushButton* btnCustomerDelete = nullptr;
    // Shown after the name field refused characters the customer file cannot
    // hold, naming them, or a name longer than its field.
    QLabel* labCustomerNameRefused = nullptr;
    // Shown while the customer file can only be read, naming it.
    QLabel* labCustomerReadOnly = nullptr;
    QGroupBox* grpCustomerVehicles = nullptr;
    QTableWidget* DBGrid2 = nullptr;

  public Q_SLOTS:
    void dsCustomerDataChange();
    void btnCustomerAddClick();
    void btnCustomerSaveClick();
    void btnCustomerCancelClick();
    void btnCustomerDeleteClick();

  private:
    // The name field's width in the file, 0 while the table is closed.
    int NameWidth() const;
    void ShowReadOnly();
    // Whether the pending record, if any, has a name; warns when not.
    bool PendingHasName();
    // Posts a new or changed record before an action that leaves it; false
    // (with the warning) when it has no name, which no post takes.
    bool PostPending();

    TDbfTable* customers_;
};
