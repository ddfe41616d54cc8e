// The archive browser's orders: the sort menu of the "Sorting" button and the column
// titles, which sort by name or size and show the order with an arrow.
#include "ufrmChildWindowFiles.h"

#include "windows/browser/list/KeptSelection.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>

namespace varnholt {

void TfrmMDIChildFiles::BuildSortMenu() {
    pmSort = new QMenu(this);
    pmSort->setObjectName(QStringLiteral("pmSort"));
    FSortGroup = new QActionGroup(this);
    FSortGroup->setObjectName(QStringLiteral("SortGroup10"));
    // Not exclusive: the check marks follow the order, which the header sorts too.
    FSortGroup->setExclusive(false);
    Panel1->installEventFilter(this); // the titles' clicks
    const auto AddSortItem = [this](const char* Name, const QString& Caption, TSortKind Tag) {
        QAction* Item = pmSort->addAction(Caption);
        Item->setObjectName(QLatin1String(Name));
        Item->setCheckable(true);
        Item->setData(static_cast<int>(Tag));
        FSortGroup->addAction(Item);
        connect(Item, &QAction::triggered, this,
                Guarded(this, [this, Item](bool) { OnSortTypeChange(Item); }));
        return Item;
    };
    Bynameascent1 =
        AddSortItem("Bynameascent1", QStringLiteral("by file name (ascending)"), skNameAscending);
    ByFileNameDescent1 = AddSortItem("ByFileNameDescent1",
                                     QStringLiteral("by file name (descending)"), skNameDescending);
    byfilenameascent1 = AddSortItem("byfilenameascent1", QStringLiteral("by file size (ascending)"),
                                    skSizeAscending);
    byfilenamedescent2 = AddSortItem("byfilenamedescent2",
                                     QStringLiteral("by file size (descending)"), skSizeDescending);
}

void TfrmMDIChildFiles::sbtnSortingClick() {
    if (Busy())
        return;
    pmSort->popup(sbtnSorting->mapToGlobal(QPoint(0, sbtnSorting->height())));
}

void TfrmMDIChildFiles::OnSortTypeChange(QAction* Item) {
    SortItems(Item->data().toInt());
    ShowSortOrder(); // also when the sort was refused: the marks stay the order's
}

void TfrmMDIChildFiles::SortItems(int Kind) {
    if (Busy() || Kind < skNameAscending || Kind > skSizeDescending)
        return;
    TWaitCursor Wait;
    TListUpdate Update(ListBox1);
    const TKeptSelection Kept(ListBox1, FRows);
    FRows->Sort(Kind);
    Kept.Restore();
    ShowSortOrder();
}

void TfrmMDIChildFiles::ShowSortOrder() {
    const int Kind = FRows->SortKind();
    for (QAction* Item : FSortGroup->actions())
        Item->setChecked(Item->data().toInt() == Kind);
    // The usual arrow beside the column's title: up ascending, down descending.
    const auto Titled = [Kind](const QString& Title, TSortKind Ascending, TSortKind Descending) {
        if (Kind == Ascending)
            return Title + QStringLiteral(" \u25B2");
        if (Kind == Descending)
            return Title + QStringLiteral(" \u25BC");
        return Title;
    };
    Label1->setText(Titled(QStringLiteral("File name"), skNameAscending, skNameDescending));
    lbSize->setText(Titled(QStringLiteral("Size, bytes"), skSizeAscending, skSizeDescending));
    FitControls();
}

void TfrmMDIChildFiles::Panel1Click(int X) {
    // A click on a column's title sorts by it; a second click reverses the order.
    if (lbState->isVisible() && X >= lbState->x() && !(lbSize->isVisible() && X >= lbSize->x()))
        return; // the states do not sort
    const bool BySize = lbSize->isVisible() && X >= lbSize->x();
    const int Ascending = BySize ? skSizeAscending : skNameAscending;
    SortItems(FRows->SortKind() == Ascending ? Ascending + 1 : Ascending);
}

} // namespace varnholt
