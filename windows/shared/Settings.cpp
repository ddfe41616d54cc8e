#include "Settings.h"

#include "windows/shared/ZoomView.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <functional>
#include <memory>

namespace varnholt {

namespace {

const QString RecentFilesKey = QStringLiteral("RecentFiles");
const QString RecentFileKey = QStringLiteral("File");
const QString FrameGeometryKey = QStringLiteral("Frame/Geometry");
const QString PreviewPaneKey = QStringLiteral("Browser/PreviewPane");
const QString ImageZoomKey = QStringLiteral("Image/Zoom");

// Whether Text reads as a settings file: every line empty, a comment, a section in
// brackets or a key with "=" and its value, and no control characters. The ini reader
// takes nearly anything and would make values out of the pieces of a damaged file.
bool WellFormed(const QByteArray& Text) {
    for (QByteArray Line : Text.split('\n')) {
        if (Line.endsWith('\r'))
            Line.chop(1);
        for (const char C : Line)
            if (static_cast<unsigned char>(C) < 0x20 && C != '\t')
                return false;
        const QByteArray Trimmed = Line.trimmed();
        if (Trimmed.isEmpty() || Trimmed.startsWith(';') || Trimmed.startsWith('#'))
            continue;
        if (Trimmed.startsWith('[') ? !Trimmed.endsWith(']') : Trimmed.indexOf('=') <= 0)
            return false;
    }
    return true;
}

// The settings file, or nullptr when it exists but cannot be read or is damaged.
std::unique_ptr<QSettings> ReadableSettings() {
    const QString FileName = SettingsFileName();
    if (QFileInfo::exists(FileName)) {
        QFile File(FileName);
        if (!QFileInfo(FileName).isFile() || !File.open(QIODevice::ReadOnly) ||
            !WellFormed(File.readAll()))
            return nullptr;
    }
    auto Settings = std::make_unique<QSettings>(FileName, QSettings::IniFormat);
    if (Settings->status() != QSettings::NoError)
        return nullptr;
    return Settings;
}

QVariant ReadValue(const QString& Key) {
    const std::unique_ptr<QSettings> Settings = ReadableSettings();
    return Settings != nullptr ? Settings->value(Key) : QVariant();
}

// Runs Change on the settings and writes them. A damaged file goes first, so that the
// change lands in a fresh one instead of being refused along with it.
void WriteSettings(const std::function<void(QSettings&)>& Change) {
    const QString FileName = SettingsFileName();
    if (ReadableSettings() == nullptr && QFileInfo(FileName).isFile())
        QFile::remove(FileName);
    QSettings Settings(FileName, QSettings::IniFormat);
    Change(Settings);
    Settings.sync();
}

} // namespace

QString SettingsFileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/varnholt/varnholt.conf");
}

QStringList RecentFileNames() {
    QStringList Names;
    const std::unique_ptr<QSettings> Settings = ReadableSettings();
    if (Settings == nullptr)
        return Names;
    const int Count = Settings->beginReadArray(RecentFilesKey);
    for (int i = 0; i < Count; ++i) {
        Settings->setArrayIndex(i);
        const QVariant Name = Settings->value(RecentFileKey);
        if (Name.typeId() == QMetaType::QString && !Name.toString().isEmpty())
            Names.append(Name.toString());
    }
    Settings->endArray();
    return Names;
}

void SetRecentFileNames(const QStringList& Names) {
    WriteSettings([&Names](QSettings& Settings) {
        Settings.remove(RecentFilesKey);
        Settings.beginWriteArray(RecentFilesKey, static_cast<int>(Names.size()));
        for (int i = 0; i < Names.size(); ++i) {
            Settings.setArrayIndex(i);
            Settings.setValue(RecentFileKey, Names[i]);
        }
        Settings.endArray();
    });
}

QByteArray FrameGeometry() {
    const QVariant Geometry = ReadValue(FrameGeometryKey);
    return Geometry.typeId() == QMetaType::QByteArray ? Geometry.toByteArray() : QByteArray();
}

void SetFrameGeometry(const QByteArray& Geometry) {
    WriteSettings(
        [&Geometry](QSettings& Settings) { Settings.setValue(FrameGeometryKey, Geometry); });
}

bool PreviewPaneVisible() {
    // The file holds the words "true" and "false"; anything else is no answer.
    return ReadValue(PreviewPaneKey).toString() != QLatin1String("false");
}

void SetPreviewPaneVisible(bool Visible) {
    WriteSettings([Visible](QSettings& Settings) { Settings.setValue(PreviewPaneKey, Visible); });
}

int ImageZoom() {
    // The file holds the number as text; "2.5", "x" or "9" are no zoom the window offers.
    bool Number = false;
    const int Zoom = ReadValue(ImageZoomKey).toString().toInt(&Number);
    return Number && Zoom >= MinZoom && Zoom <= MaxZoom ? Zoom : MinZoom;
}

void SetImageZoom(int Zoom) {
    WriteSettings([Zoom](QSettings& Settings) { Settings.setValue(ImageZoomKey, Zoom); });
}

} // namespace varnholt
