/*
 * Builds a submenu whose items mirror a list of file names that the settings hold. The object
 * keeps no copy: Names, Add and Rebuild each read the settings anew, and Add and Clear write there
 * before they rebuild the items. A chosen item passes its name, turned back to bytes, to the
 * callback given at construction.
 */
#include "RecentFiles.h"

#include "windows/shared/Settings.h"
#include "windows/shared/TextCodec.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <utility>

namespace varnholt {

TRecentFiles::TRecentFiles(QMenu* FileMenu, QAction* After,
                           std::function<void(const std::string&)> Open)
    : QObject(FileMenu), FMenu(new QMenu(QStringLiteral("Open &Recent"), FileMenu)),
      FOpen(std::move(Open)) {
    FMenu->setObjectName(QStringLiteral("FileOpenRecentItem"));
    FMenu->menuAction()->setObjectName(QStringLiteral("FileOpenRecentItem"));
    FMenu->menuAction()->setStatusTip(QStringLiteral("Open a file opened before"));
    const QList<QAction*> Items = FileMenu->actions();
    const qsizetype At = Items.indexOf(After);
    // insertMenu appends when Before is null, so the submenu goes last if After is missing or is
    // itself the last item.
    QAction* Before = At >= 0 && At + 1 < Items.size() ? Items[At + 1] : nullptr;
    FileMenu->insertMenu(Before, FMenu);
    // Files come and go while the program runs: the greying is decided when the menu opens.
    connect(FMenu, &QMenu::aboutToShow, this, &TRecentFiles::Rebuild);
    Rebuild();
}

QStringList TRecentFiles::Names() const {
    return RecentFileNames();
}

void TRecentFiles::Add(const std::string& FileName) {
    const QString Name = TextFromBytes(FileName);
    QStringList Names = RecentFileNames();
    // Removing the name before prepending keeps it listed once. With ten names held, a new one
    // makes eleven, and mid drops the oldest.
    Names.removeAll(Name);
    Names.prepend(Name);
    SetRecentFileNames(Names.mid(0, MaxCount));
    Rebuild();
}

void TRecentFiles::Clear() {
    SetRecentFileNames({});
    Rebuild();
}

void TRecentFiles::Rebuild() {
    // The old items go later: the one chosen may still be delivering its signal.
    for (QAction* Old : FMenu->actions()) {
        FMenu->removeAction(Old);
        Old->setParent(nullptr); // no longer among the menu's items for a look-up
        Old->deleteLater();
    }
    const QStringList Names = RecentFileNames();
    for (qsizetype i = 0; i < Names.size() && i < MaxCount; ++i) {
        QString Shown = Names[i];
        // A single ampersand would be taken as a shortcut mark and vanish from the shown name.
        Shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Items 1 to 9 get their digit as the shortcut key; the tenth shows a plain "10".
        QAction* Item = FMenu->addAction(
            (i < 9 ? QStringLiteral("&%1 ") : QStringLiteral("%1 ")).arg(i + 1) + Shown);
        Item->setObjectName(QStringLiteral("RecentFileItem%1").arg(i + 1));
        Item->setStatusTip(Names[i]);
        Item->setEnabled(QFileInfo::exists(Names[i]));
        // The lambda owns this copy, since Names ends with Rebuild.
        const std::string FileName = BytesFromText(Names[i]);
        connect(Item, &QAction::triggered, this, [this, FileName] { FOpen(FileName); });
    }
    FMenu->addSeparator();
    QAction* ClearItem = FMenu->addAction(QStringLiteral("&Clear Recent Files"));
    ClearItem->setObjectName(QStringLiteral("ClearRecentItem"));
    ClearItem->setStatusTip(QStringLiteral("Empty the list of recent files"));
    ClearItem->setEnabled(!Names.isEmpty());
    connect(ClearItem, &QAction::triggered, this, &TRecentFiles::Clear);
}

} // namespace varnholt
