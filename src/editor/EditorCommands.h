// The editor commands: undo and redo, the clipboard commands, select all, shifting lines,
// letter case (upper, lower, inverted), the Dos/Win conversion of the whole text, Auto clipboard, word wrap and the
// font size; the Editor menu, the font entries of the View menu and the editor's context
// menu. The entries of the find and insertion commands are placed here, out of sight until
// the features that run them take them over. Reaches the window through the workbench, which
// must outlive it.
#pragma once

#include <QObject>
#include <memory>

#include "core/EditRules.h"
#include "shell/Workbench.h"

class QAction;
class TLinkMarker;

class TEditorCommands : public QObject, public TFeatureModule {
public:
    explicit TEditorCommands(TWorkbench& workbench);
    ~TEditorCommands() override;

    static constexpr int MinFontSize = 6;
    static constexpr int MaxFontSize = 32;

private:
    void CreateActions();
    void CreateEntries();
    QAction* Separator();
    // Whether a command may change the text now.
    bool Editable() const;
    void Shift(bool right);
    enum class TCaseChange { Upper, Lower, Invert };
    void ChangeCase(TCaseChange change);
    void ConvertCoding(TDosWin command);
    void ClipboardChanged();
    void WordWrap(bool on);
    void ChangeFontSize(int delta);
    void ShowPopup(const QPoint& pos);

    TWorkbench& W;
    TLinkMarker* FLinks = nullptr;
    // The command that converted last (the radio mark of the Coding menu).
    TDosWin FCoding = TDosWin::Win;
    bool FAutoClip = false;
    // Kept from the clipboard's change notification, so the Paste rule asks nobody.
    bool FClipHasText = false;
};
