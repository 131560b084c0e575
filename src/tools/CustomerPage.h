// The "Customer" page: the customer list of "customer.dbf" in a grid, the
// current customer in four edit fields that are written to the table only by
// "Save", and the buttons "Add", "Save", "Cancel" and "Delete". New customers
// are numbered by the customer table's before-post rule.
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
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
    QPlainTextEdit* edCustomerAddress = nullptr;
    QLineEdit* edCustomerName = nullptr;
    QPushButton* btnCustomerAdd = nullptr;
    QPushButton* btnCustomerSave = nullptr;
    QPushButton* btnCustomerCancel = nullptr;
    QPushButton* btnCustomerDelete = nullptr;
    // Shown after the name field refused characters the customer file cannot
    // hold, naming them.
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
    // The edit fields take no more than their fields hold, so the table never
    // has to refuse an overlong value.
    void LimitEditFields();
    void ShowReadOnly();
    // Posts a new or changed record before an action that leaves it.
    void PostPending();

    TDbfTable* customers_;
};
