// torqlyn-cli report: the car read as the window's initialisation reads it,
// written as the window's printed report, one PDF page.
#pragma once

#include <QString>
#include <QTextStream>
#include <memory>

class QCoreApplication;

// A PDF needs fonts, which only a GUI application has; the report command gets
// one (on the offscreen platform unless another was asked for), every other
// command the plain core application that needs no display.
std::unique_ptr<QCoreApplication> MakeCliApplication(int& argc, char** argv);

struct TCliOptions;

// Writes options.pdfFile, naming options.customer of "data/customer.dbf"
// beside the program.
int RunReport(const TCliOptions& options, QTextStream& out, QTextStream& err);
