#pragma once

#include <QString>
#include <QStringList>

// The manager's data folder: options.ini, company.ini and documents/ with the register and the
// templates. It is ORDERDESK_HOME when set, else ~/OrderDesk, wherever the program itself lies.
QString DataFolderPath();

// What the program ships for a new data folder (the default settings, the empty register, the
// templates): share/orderdesk beside the program's bin folder, installed or in the build tree.
QString ShippedDataPath();

// Lays out a new data folder (missing or empty) from the shipped files; a folder that holds
// anything is left as it is. Raises AppError naming the folder or file that cannot be made.
void PrepareDataFolder(const QString& folder, const QString& shipped);

// The templates a data folder holds that are, byte for byte, ones an earlier version of the
// program shipped (documents/shipped-templates.sha256 lists every version) are replaced by the ones
// shipped now, the old kept beside as ".bak"; a template the manager changed is kept. Gives a line
// for the manager's memo about each template that is not the one shipped now. A template the folder
// never had (one a newer version brings) is laid into it once, and said.
QStringList RefreshShippedTemplates(const QString& folder, const QString& shipped);
