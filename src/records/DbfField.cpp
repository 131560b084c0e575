#include "records/DbfField.h"

#include "records/DbfFieldCodec.h"
#include "records/DbfTable.h"

const TDbfFieldDef& TDbfField::def() const {
    return table_->fieldDef(index_);
}

QString TDbfField::name() const {
    return def().name;
}

bool TDbfField::isNull() const {
    return TDbfFieldCodec::isNull(def(), table_->fieldBytes(index_));
}

QString TDbfField::asString() const {
    return TDbfFieldCodec::toText(def(), table_->fieldBytes(index_));
}

void TDbfField::setAsString(const QString& text) {
    table_->setFieldBytes(index_, TDbfFieldCodec::fromText(def(), text));
}

int TDbfField::asInteger() const {
    return TDbfFieldCodec::toInteger(def(), table_->fieldBytes(index_), table_->filePath());
}

void TDbfField::setAsInteger(int value) {
    table_->setFieldBytes(index_, TDbfFieldCodec::fromInteger(def(), value));
}

QDate TDbfField::asDate() const {
    return TDbfFieldCodec::toDate(def(), table_->fieldBytes(index_));
}

void TDbfField::setAsDate(QDate value) {
    table_->setFieldBytes(index_, TDbfFieldCodec::fromDate(def(), value));
}

void TDbfField::clear() {
    table_->setFieldBytes(index_, TDbfFieldCodec::blank(def()));
}
