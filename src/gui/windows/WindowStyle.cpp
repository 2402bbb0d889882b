/*
 * Gives windows a common frame and font, places one over another, and builds the filter field,
 * buttons and list table that windows share. A window is set up as fixed or resizable, both
 * through setLook. The Add functions parent each widget to the window, which then owns it, and
 * append it to the layout given.
 */
#include "windows/WindowStyle.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>

#include <QScreen>
#include <algorithm>

#include <QWidget>

namespace {
void setLook(QWidget* window, Qt::WindowFlags extra)
{
    // The flags set below replace the old ones, so the dialog type is read first and kept. Setting
    // them hides a window already showing, so this belongs before show().
    const bool dialog = window->windowType() == Qt::Dialog;
    window->setWindowFlags((dialog ? Qt::Dialog : Qt::Window) | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | extra);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(8);
    window->setFont(font);
}
}  // namespace

void SetupFixedWindow(QWidget* window, QSize client)
{
    setLook(window, Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(client);
}

void SetupResizableWindow(QWidget* window, QSize start)
{
    setLook(window, Qt::WindowMaximizeButtonHint);
    // Measured after setLook, because the font changes the hint; the contents must already be laid
    // out to count in it.
    window->setMinimumSize(window->minimumSizeHint());
    window->resize(start.expandedTo(window->minimumSizeHint()));
}

void CenterOver(QWidget* window, const QWidget* over)
{
    if (!over || !over->isVisible())
        return;
    const QRect frame = over->frameGeometry();
    QPoint at = frame.center() - QPoint(window->width() / 2, window->height() / 2);
    // Over a small window near the screen's edge the centre would put part of a larger window
    // off the screen, its buttons out of reach: it is moved back inside.
    if (const QScreen* screen = over->screen()) {
        const QRect room = screen->availableGeometry();
        // right() is the last pixel inside, hence the + 1. With a room of 0 to 1919 and a window
        // 800 wide, x = -300 becomes 0 and x = 1500 becomes 1120. The outer max wins when the
        // window is wider than the room, so its left edge stays in view.
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - window->width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - window->height())));
    }
    window->move(at);
}

QLineEdit* AddFilterField(QWidget* window, QBoxLayout* layout, const QString& placeholder)
{
    auto* filter = new QLineEdit(window);
    filter->setObjectName("Filter");
    filter->setPlaceholderText(placeholder);
    filter->setClearButtonEnabled(true);
    layout->addWidget(filter);
    return filter;
}

QPushButton* AddRowButton(QWidget* window, QBoxLayout* row, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, window);
    button->setObjectName(name);
    // Otherwise Enter pressed in a dialog's field could click this button.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

QTableView* AddListTable(QWidget* window, QBoxLayout* layout, QAbstractItemModel* model, bool Several)
{
    auto* list = new QTableView(window);
    list->setObjectName("List");
    // The view does not take ownership of the model, which must be kept alive elsewhere.
    list->setModel(model);
    list->setSelectionMode(Several ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One line per row: a wrapped name showed its first word alone, the rest below the row.
    list->setWordWrap(false);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    layout->addWidget(list);
    return list;
}
