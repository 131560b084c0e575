// Which ECU's answer a value comes from when several ECUs answer one PID: the
// engine's when it answers (CAN 7E8 or 18DAF110, K-line and J1850 source
// 10), else one whose bitmap of supported PIDs lists the PID, else the one
// with the lowest address. Lists of codes and bitmaps join every ECU's answer
// instead; only a value has to come from one.
#pragma once

#include <QString>
#include <QStringList>

#include "j1979/EcuMessages.h"

bool IsEngineSender(const QString& sender);

// Keeps each sender's bitmap of PIDs $01-$20 from the messages of a reply to
// "0100" (service "01") or "020000" ("02") in place of those kept before for
// that service; a message without a whole bitmap keeps none for its sender.
// With base $20 to $C0 the bitmap at that PID is added to what is kept.
void KeepSenderBitmaps(const QString& service, const TEcuMessages& reply, int base = 0);
// Forgets every kept bitmap: another chip or car may be on the line.
void ForgetSenderBitmaps();
// Whether the kept bitmap of sender for service lists pid; false when none is kept.
bool SenderListsPid(const QString& service, const QString& sender, int pid);

// Of several answers to one PID of service ("01", "02"), given their
// senders, the index of the one the value comes from; 0 when no sender is
// known (no headers: the first answer), -1 for none at all.
qsizetype ValueSourceIndex(const QStringList& senders, const QString& service, int pid);

// Every message of reply that starts with code ("4105", "420500"), with
// their senders.
struct TAnswers {
    QStringList Messages;
    QStringList Senders;
};
TAnswers AnswersTo(const TEcuMessages& reply, const QString& code);
// The index among answers (AnswersTo(reply, ...) or a part of them) of the
// one the value comes from, as ValueSourceIndex picks it; -1 when there is
// none, and then failure says why when an ECU failed: the value is never
// another ECU's when the ECU it would come from (the engine, or one that
// outranks the answers there are) answered "7F xx 78" and then nothing ("no
// answer after response pending"), or sent a line with a wrong check byte or
// cut short; without headers, when any ECU is still pending. An ECU that did
// not answer at all leaves failure empty.
qsizetype ValueSourceOf(const TEcuMessages& reply, const TAnswers& answers, const QString& service, int pid,
                        QString& failure);
// Why an ECU of reply that the answers of a list or a bitmap should have come
// from failed (pending without an answer, or a garbled line whose sender is
// known); empty when none did.
QString FailedSenderText(const TEcuMessages& reply);
// The answer to code that the value comes from; empty when no ECU answered,
// or when the ECU it would come from failed (ValueSourceOf).
QString ValueAnswer(const TEcuMessages& reply, const QString& code);

// Without headers nothing tells which ECU is the engine: when the values of
// several answers (as texts, the shown one first) differ, the activity log
// says so with every value, for request ("0105", "020500"). Nothing is
// written when the values agree or the senders are known.
void NoteDifferentValues(const QString& request, const QStringList& values, const QStringList& senders);
