#pragma once

#include "app/controls/PrintDocument.h"

#include <QDate>

struct MemberStatement;

// A member's statement on A4: the heading, the opening balance, one row per deposit and share with the
// running balance, the period's totals and the closing balance, and, when the period reaches today, the
// member's stored balance beside it.
PrintDocument StatementDocument(const MemberStatement& statement, const QDate& today);
