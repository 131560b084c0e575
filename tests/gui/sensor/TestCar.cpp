#include "TestCar.h"

TTestCar::TTestCar() {
    // PIDs $04, $05, $0C, $0D and $0F.
    answers_[QStringLiteral("00")] = "41 00 18 1A 00 00";
    answers_[QStringLiteral("01")] = "41 01 00 07 65 00";
    answers_[QStringLiteral("04")] = "41 04 80";     // 50.2 %
    answers_[QStringLiteral("05")] = "41 05 5A";     // 50 degrees
    answers_[QStringLiteral("0C")] = "41 0C 0B B8";  // 750 rpm
    answers_[QStringLiteral("0D")] = "41 0D 32";     // 50 km/h
    answers_[QStringLiteral("0F")] = "41 0F 3C";     // 20 degrees
}

void TTestCar::SetAnswer(const QString& pid, const QByteArray& answer) {
    std::lock_guard lock(mutex_);
    if (answer.isEmpty())
        answers_.remove(pid);
    else
        answers_[pid] = answer;
}

void TTestCar::HoldNext(const QString& command) {
    std::lock_guard lock(mutex_);
    holdOn_ = command;
}

bool TTestCar::Holding() const {
    std::lock_guard lock(mutex_);
    return holding_;
}

void TTestCar::Release() {
    {
        std::lock_guard lock(mutex_);
        holdOn_.clear();
        holding_ = false;
    }
    released_.notify_all();
}

QStringList TTestCar::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

QStringList TTestCar::PidRequests(qsizetype from) const {
    QStringList pids;
    const QStringList all = Requests();
    for (qsizetype i = from; i < all.size(); ++i)
        if (all[i].startsWith(QLatin1String("01")) && all[i] != QLatin1String("0100"))
            pids << all[i];
    return pids;
}

qsizetype TTestCar::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

QByteArray TTestCar::Answer(const QString& command) {
    std::unique_lock lock(mutex_);
    requests_ << command;
    if (!holdOn_.isEmpty() && command == holdOn_) {
        holding_ = true;
        released_.wait(lock, [this] { return !holding_; });
    }
    if (command == QLatin1String("ATZ"))
        return "\r\rELM323 v1.1\r\r>";
    if (command == QLatin1String("ATI"))
        return "ELM323 v1.1\r\r>";
    if (command.startsWith(QLatin1String("AT")))
        return "OK\r\r>";
    if (command.startsWith(QLatin1String("01")) && command.size() == 4) {
        const auto it = answers_.constFind(command.mid(2));
        if (it != answers_.constEnd())
            return *it + "\r\r>";
    }
    return "NO DATA\r\r>";
}

TPortScript TTestCar::Script() {
    return [this](const QString& command) { return Answer(command); };
}
