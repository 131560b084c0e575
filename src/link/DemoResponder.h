// Canned ELM323 answers for demo mode, so every page works without a chip.
#pragma once

#include <QString>
#include <atomic>

// The pause before every canned answer, like a chip that takes its time.
extern std::atomic<int> DemoDelayMs;

QString DemoReply(const QString& command);
