#include "DbfReadBack.h"

#include <QJsonDocument>
#include <QProcess>

namespace {

// Dates come back as ISO text, empty fields as null. Decoding is strict, so a
// byte the header's code page cannot read fails the read.
const char* const kScript = R"(
import json, sys, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
records = [{k: (v.isoformat() if hasattr(v, 'isoformat') else v) for k, v in r.items()} for r in t]
print(json.dumps({
    'encoding': t.encoding,
    'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
    'records': records,
    'deleted': len(list(t.deleted)),
    'header_count': t.header.numrecords,
}))
)";

}  // namespace

TReadBack readWithDbfread(const QString& path) {
    TReadBack result;
    QProcess python;
    // The python3 on PATH may not see Debian's packages; Debian's own does.
    python.start(QStringLiteral(TORQLYN_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kScript), path});
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        result.error =
            QStringLiteral("dbfread failed on %1: %2 %3")
                .arg(path, python.errorString(), QString::fromLocal8Bit(python.readAllStandardError()));
        return result;
    }
    const QJsonObject out = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    result.ok = true;
    result.encoding = out.value(QStringLiteral("encoding")).toString();
    result.fields = out.value(QStringLiteral("fields")).toArray();
    result.records = out.value(QStringLiteral("records")).toArray();
    result.deleted = out.value(QStringLiteral("deleted")).toInt();
    result.headerCount = out.value(QStringLiteral("header_count")).toInt();
    return result;
}
