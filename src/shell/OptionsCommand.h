// Service > "Options..." and the options it stores, applied to the window: always on top,
// minimizing to the notification area, Esc minimizing, what opens on start, and which of Tab
// and Ctrl+Tab types a tab character in the editor. It also tells once, after the window
// shows, when the settings of this run cannot be kept. Reaches the window through the
// workbench, which must outlive it.
#pragma once

#include <QObject>
#include <QPointer>

#include "settings/LmkOptions.h"
#include "shell/Workbench.h"

class QKeyEvent;

class TOptionsCommand : public QObject, public TFeatureModule {
    Q_OBJECT
public:
    explicit TOptionsCommand(TWorkbench& workbench);
    ~TOptionsCommand() override;

    void ServiceOptionsExecute();
    // The options in force.
    const TLmkOptions& Options() const { return FOptions; }
    void Apply(const TLmkOptions& options);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Once the window is up: the notice about settings that are not kept, then the file the
    // start behaviour names.
    void FormShown();
    void OpenOnStart();
    void MinimizeToTray();
    bool TrayIconShown() const;
    // The editor's Tab and Ctrl+Tab; true when the key was taken.
    bool EditorTabKey(QKeyEvent* event);

    TWorkbench& W;
    TLmkOptions FOptions;
    bool FShown = false;
};

// The notice shown when the settings file is not a settings export.
inline constexpr const char* MsgSettingsNotKept =
    "The settings file \"%s\" is not one this program wrote, so it is left as it is: settings "
    "changed now last until the program ends.";
