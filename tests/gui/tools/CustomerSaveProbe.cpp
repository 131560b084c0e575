// The Customer page worked as a user works it, for the test that kills it:
// opens the tables in FOLDER, then for each of COUNT customers (0: until
// killed) presses "Add", types the name, presses "Save" and prints
// "saved N NAME" with the number the page shows. After the last one it idles
// with the page and the tables still open, waiting to be killed.
//   customer_save_probe FOLDER NAME [COUNT]
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <exception>

#include "records/DataTables.h"
#include "tools/CustomerPage.h"
#include "widgets/Dialogs.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fputs("usage: customer_save_probe FOLDER NAME [COUNT]\n", stderr);
        return 2;
    }
    const int count = args.size() > 3 ? args.at(3).toInt() : 1;
    TDialogRecorder dialogs;
    TDataTables tables;
    try {
        tables.open(args.at(1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "customer_save_probe: %s\n", e.what());
        return 1;
    }
    TCustomerPage page(tables.tCustomer);
    page.show();
    for (int i = 0; count == 0 || i < count; ++i) {
        const QString name = QStringLiteral("%1 %2").arg(args.at(2)).arg(i);
        page.btnCustomerAdd->click();
        page.edCustomerName->setText(name);
        page.btnCustomerSave->click();
        // A box means the save did not go through: say so and stop.
        if (!dialogs.Dialogs().isEmpty()) {
            std::fprintf(stderr, "box %s\n", dialogs.Dialogs().first().text.toLocal8Bit().constData());
            return 1;
        }
        std::printf("saved %s %s\n", page.edCustomerNr->text().toUtf8().constData(),
                    name.toUtf8().constData());
        std::fflush(stdout);
    }
    return QApplication::exec();
}
