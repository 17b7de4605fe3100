#pragma once

#include "app/controls/PrintDocument.h"

#include <QDate>

struct PotReport;

// The pot's report on A4 across: the pot's months as a chart and a table, spending per reason as a chart
// and a table, and every member's money over the period. The charts are drawn as vector graphics.
PrintDocument ReportDocument(const PotReport& report, const QDate& today);
