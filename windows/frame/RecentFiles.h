// File > Open Recent: the last files opened, the newest first, kept in the settings so
// that the next run offers them too. An entry whose file no longer exists is greyed; the
// last item clears the list.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <string>

class QAction;
class QMenu;

namespace varnholt {

class TRecentFiles : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxCount = 10;

    // Adds the submenu to FileMenu, after the item After; a chosen entry goes to Open.
    TRecentFiles(QMenu* FileMenu, QAction* After, std::function<void(const std::string&)> Open);

    // FileName (raw bytes) becomes the newest entry; an entry for it already goes.
    void Add(const std::string& FileName);
    void Clear();
    // The entries, the newest first, as the settings hold them.
    QStringList Names() const;

    QMenu* Menu() const { return FMenu; }

private:
    void Rebuild();

    QMenu* FMenu;
    std::function<void(const std::string&)> FOpen;
};

} // namespace varnholt
