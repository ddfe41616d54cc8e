// A window that shows one file and reads or writes it by its name: the text, image, sprite
// and high-score windows. The archive browser's entries open in such windows on their
// workspace files, and the browser keeps them in step with the entries through this face.
#pragma once

#include <string>

#include <QWidget>

namespace varnholt {

class TFileWindow {
public:
    // The file the window shows, as the model's bytes.
    virtual const std::string& FileName() const = 0;
    // Reads Name and shows it, dropping what the window showed; an error passes on.
    virtual void OpenFile(const std::string& Name) = 0;
    // The file now lives at Name (its entry was renamed): the window keeps what it shows,
    // edits included, and saves to Name from now on.
    virtual void FileMoved(const std::string& Name) = 0;

protected:
    ~TFileWindow() = default;
};

// Window as a file window, or nullptr.
inline TFileWindow* FileWindowOf(QWidget* Window) {
    return dynamic_cast<TFileWindow*>(Window);
}

} // namespace varnholt
