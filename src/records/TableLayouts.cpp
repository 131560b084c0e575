#include "records/TableLayouts.h"

#include <QStringList>

#include "records/DbfErrors.h"
#include "records/DbfTable.h"

namespace TTableLayouts {

TDbfFieldDefs options() {
    return {TDbfFieldDef::integer(QStringLiteral("CUSTOMERNR"), 10)};
}

TDbfFieldDefs customer() {
    return {TDbfFieldDef::character(QStringLiteral("NAME"), 60),
            TDbfFieldDef::integer(QStringLiteral("CUST_NR"), 10), TDbfFieldDef::date(QStringLiteral("DATE"))};
}

TDbfFieldDefs dtcHead() {
    return {TDbfFieldDef::character(QStringLiteral("NAME"), 40)};
}

TDbfFieldDefs dtcMain() {
    return {TDbfFieldDef::character(QStringLiteral("CODE"), kCodeWidth),
            TDbfFieldDef::character(QStringLiteral("DESCRIPTIO"), kDescriptionWidth)};
}

namespace {

// Numbers come as 'N' or, from other programs, as 'F'; both read the same.
bool SameKind(char a, char b) {
    auto kind = [](char type) { return type == 'F' ? 'N' : type; };
    return kind(a) == kind(b);
}

}  // namespace

void requireLayout(TDbfTable& table) {
    TDbfFieldDefs layout;
    if (table.fileName() == kOptionsFile)
        layout = options();
    else if (table.fileName() == kCustomerFile)
        layout = customer();
    else if (table.fileName() == kDTCMainFile)
        layout = dtcMain();
    for (const TDbfFieldDef& wanted : layout) {
        const int index = table.fieldIndex(wanted.name);
        if (index >= 0 && SameKind(table.fieldDef(index).type, wanted.type))
            continue;
        QStringList fields;
        for (int i = 0; i < table.fieldCount(); ++i)
            fields << table.fieldDef(i).name + QLatin1Char(' ') + QLatin1Char(table.fieldDef(i).type);
        const QString path = table.filePath();
        table.close();
        throw EDbfError::foreignLayout(path, wanted.name + QLatin1Char(' ') + QLatin1Char(wanted.type),
                                       fields.join(QStringLiteral(", ")));
    }
}

}  // namespace TTableLayouts
