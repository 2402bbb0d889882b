#pragma once

#include <QString>

// The manager's data folder: options.ini, company.ini and documents/ with the register and the
// templates. It is ORDERDESK_HOME when set, else ~/OrderDesk, wherever the program itself lies.
QString DataFolderPath();

// What the program ships for a new data folder (the default settings, the empty register, the
// templates): share/orderdesk beside the program's bin folder, installed or in the build tree.
QString ShippedDataPath();

// Lays out a new data folder (missing or empty) from the shipped files; a folder that holds
// anything is left as it is. Raises AppError naming the folder or file that cannot be made.
void PrepareDataFolder(const QString& folder, const QString& shipped);
