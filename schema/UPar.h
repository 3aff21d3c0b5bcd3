#pragma once

#include <QString>

// One column pair of a foreign key.
class TPar {
public:
    QString CampoRef; // column of the referenced table
    QString Campo;    // column of the table that holds the key
};
