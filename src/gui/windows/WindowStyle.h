#pragma once

#include <QSize>
#include <QString>

class QAbstractItemModel;
class QTableView;

class QBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// The look every window of the program shares: the 8-point sans-serif font and a fixed client
// area, with the system menu and the minimise button, without maximising.
void SetupFixedWindow(QWidget* window, QSize client);
// The same look for a window the manager may resize (its controls sit in layouts): it starts at
// `start` and cannot be made smaller than its contents need.
void SetupResizableWindow(QWidget* window, QSize start);
// Centres a window over another (the main window, usually) before it is shown.
void CenterOver(QWidget* window, const QWidget* over);

// A list window's parts: the filter field above the list, and a button of its row (never the
// default button: Enter in the filter must not press it).
QLineEdit* AddFilterField(QWidget* window, QBoxLayout* layout, const QString& placeholder);
QPushButton* AddRowButton(QWidget* window, QBoxLayout* row, const char* name, const QString& text);
// The list of a list window ("List"): a table of the model's rows, chosen whole (one, or several
// when Several), one line of text high each.
QTableView* AddListTable(QWidget* window, QBoxLayout* layout, QAbstractItemModel* model, bool Several = false);
