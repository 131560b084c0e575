// What the printed report is filled with in the window: what the last
// initialisation (and any later reading on the pages) has shown, and the
// customer chosen on the Customer page.
#include <QListWidget>
#include <QTableWidget>

#include "j1979/CodeList.h"
#include "j1979/ServiceObjects.h"
#include "link/OBD_ComPort.h"
#include "pages/DtcPage.h"
#include "pages/FreezeFramesPage.h"
#include "pages/O2SensorsPage.h"
#include "pages/StatusOverview.h"
#include "records/DataTables.h"
#include "report/VehicleReport.h"
#include "shell/Main.h"
#include "shell/StartPage.h"

namespace {

QStringList listTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

QString cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item != nullptr ? item->text() : QString();
}

}  // namespace

TReportReadings TfMain::ReportReadings() const {
    TReportReadings r;
    r.Date = QDate::currentDate();
    // Until a run has reached the car the pages show nothing of it, and the
    // report stays the empty form.
    r.VehicleRead = !LinkFailed && Mode01 != nullptr && Mode09 != nullptr;
    if (!r.VehicleRead)
        return r;
    // What the Start page shows now: after a "Read" or a clear that is newer
    // than what the initialisation found, and the code lists beside it are of
    // the same reading.
    const TStatusOverview* overview = StartPage->StatusOverview;
    if (overview->ShownStatus())
        r.Status = *overview->ShownStatus();
    else
        r.StatusNotRead = strNotRead + QStringLiteral(" (") +
                          (overview->NotRead().isEmpty() ? NotReadReasonText(TNotReadReason::NoAnswer)
                                                         : overview->NotRead()) +
                          QLatin1Char(')');
    r.OBDType = Mode01->OBDType;
    r.VIN = Mode09->VIN;
    r.CalIDs = Mode09->CalIDs;
    r.StoredDtcs = listTexts(DtcPage->DTC_ListBox);
    r.PendingDtcs = listTexts(DtcPage->PDTC_ListBox);
    r.StoredRemark = CodeListRemark(DtcPage->StoredOutcome());
    r.PendingRemark = CodeListRemark(DtcPage->PendingOutcome());
    const QStringList frameCodes = listTexts(FreezeFramesPage->listboxDTCFreezeFrames);
    if (!frameCodes.isEmpty())
        r.FreezeFrameDtc = frameCodes.first();
    r.FreezeFrameDtcNotRead = NotReadText(FreezeFramesPage->LastCode);
    const QTableWidget* grid = FreezeFramesPage->gridFreezeFrames;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const TReportValue value{cellText(grid, row, 0), cellText(grid, row, 1), cellText(grid, row, 2),
                                 cellText(grid, row, 3)};
        if (!value.PID.isEmpty())
            r.FreezeFrameValues.append(value);
    }
    if (testsBeforeClear_)
        r.MonitorTestsNotRead = QStringLiteral("not read (codes cleared since they were read)");
    else
        r.MonitorTests = O2SensorsPage->LastTests();
    r.Customer = CurrentCustomer(Tables->tCustomer);
    return r;
}
