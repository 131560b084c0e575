#include "report/VehicleReport.h"

#include "j1979/OBD_J1979.h"
#include "records/DbfTable.h"

TReportReadings ReadVehicleForReport() {
    TReportReadings r;
    Mode01->Init();
    r.Status = Mode01->Status;
    r.OBDType = Mode01->OBDType;

    Mode02->Init();
    const TCodeList frameCode = Mode02->ReadFreezeFrameDtc();
    // Without a code the field stays empty; FreezeFrameDtcNotRead then tells a failed read from a
    // car with no frozen code.
    if (!frameCode.Codes.isEmpty())
        r.FreezeFrameDtc = frameCode.Codes.first();
    r.FreezeFrameDtcNotRead = NotReadText(frameCode);
    r.FreezeFrameValues = Mode02->ReadFreezeFrameValues();

    const TCodeList stored = Mode03->ReadStoredDtcs();
    r.StoredDtcs = stored.Codes;
    // Sorted as text, so P0133 comes before P0300 whatever order the car sent.
    r.StoredDtcs.sort();
    r.StoredRemark = CodeListRemark(stored);
    r.PermanentDtcs = ReadPermanentDtcs();
    Mode06->Init();
    r.MonitorTests = ReadMonitorTests();
    const TCodeList pending = Mode07->ReadPendingDtcs();
    r.PendingDtcs = pending.Codes;
    r.PendingDtcs.sort();
    r.PendingRemark = CodeListRemark(pending);
    Mode08->Init();
    Mode09->Init();
    r.VIN = Mode09->VIN;
    r.CalIDs = Mode09->CalIDs;
    r.Date = QDate::currentDate();
    // Set last: an exception from a step above leaves the caller without half-filled readings.
    r.VehicleRead = true;
    return r;
}

namespace {

TReportCustomer CustomerAt(TDbfTable& customers, int row) {
    const int name = customers.fieldIndex(QStringLiteral("NAME"));
    const int number = customers.fieldIndex(QStringLiteral("CUST_NR"));
    const int date = customers.fieldIndex(QStringLiteral("DATE"));
    return {customers.text(row, name), customers.text(row, number), customers.text(row, date)};
}

}  // namespace

std::optional<TReportCustomer> FindCustomer(TDbfTable& customers, int number) {
    const int field = customers.fieldIndex(QStringLiteral("CUST_NR"));
    if (!customers.isActive() || field < 0)
        return std::nullopt;
    for (int row = 0; row < customers.recordCount(); ++row) {
        bool ok = false;
        if (customers.text(row, field).toInt(&ok) == number && ok)
            return CustomerAt(customers, row);
    }
    return std::nullopt;
}

std::optional<TReportCustomer> CurrentCustomer(TDbfTable& customers) {
    if (!customers.isActive() || customers.state() == TDbfTable::State::Insert ||
        customers.recordCount() == 0 || customers.currentRow() < 0)
        return std::nullopt;
    return CustomerAt(customers, customers.currentRow());
}
