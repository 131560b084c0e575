// One field of a table's current record, found by name: read and written as
// text, integer or date.
#pragma once

#include <QDate>
#include <QString>

class TDbfTable;
struct TDbfFieldDef;

class TDbfField {
  public:
    TDbfField(TDbfTable& table, int index) : table_(&table), index_(index) {}

    const TDbfFieldDef& def() const;
    QString name() const;

    bool isNull() const;
    // Text without padding, a date in the short date format, "" when empty.
    QString asString() const;
    // "" empties the field; other text must convert to the field's type.
    void setAsString(const QString& text);
    int asInteger() const;
    void setAsInteger(int value);
    QDate asDate() const;
    void setAsDate(QDate value);
    void clear();

  private:
    TDbfTable* table_;
    int index_;
};
