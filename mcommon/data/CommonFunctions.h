#pragma once
// Small host functions the modules share: document-type captions and the SQL condition swap.

#include <QString>
#include <QStringList>

// Captions of the reception document types, in pick-list order.
void FillReceptionCaptions(QStringList &list);
// "R" -> "Rezervacija", "A" -> "Smeštaj"; an unknown code comes back as it is.
QString GetReceptionCaption(const QString &code);
// The code for a caption (any case, or the code itself); empty when there is none.
QString GetReceptionType(const QString &caption);

// The statement with its WHERE condition replaced; what follows the condition is kept.
// An empty condition removes the WHERE, so every row is selected.
QString ChangeSQLCondition(const QString &sql, const QString &condition);
