// The options dialog (F9) and the options it stores, applied to the window.
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "DialogSteps.h"
#include "FormFixture.h"
#include "settings/LmkOptions.h"
#include "shell/ColorButton.h"
#include "shell/OptionFrame1.h"
#include "shell/OptionsCommand.h"
#include "shell/OptionsDlg.h"
#include "shell/OptionsPage.h"

namespace {

using TStrings = std::vector<std::string>;

// Drives the real window with key presses. ShowOptions opens the dialog by F9 and runs a step
// inside it, and the checks that follow read the store, the settings file or the window. Restart
// rebuilds the store and the window, so that values which reached the file can be seen to take
// effect at the next start.
struct TOptionsDlgTest : TFormFixture {
    void Activate() {
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QCoreApplication::processEvents();
    }
    void ShowOptions(std::function<void(TOptionsDlg&)> step) {
        Activate();
        // The step is registered before F9 is pressed, because the checks after ShowOptions rely
        // on the dialog being finished by then. So each step has to close the dialog itself, by a
        // button or Esc.
        WhenShown<TOptionsDlg>(std::move(step));
        Key(Form->TV, Qt::Key_F9);
    }
    void Restart() {
        // The window goes before the store and comes back after it, so no window is ever left with
        // a freed store.
        Form.reset();
        FreeRegFile();
        CreateRegFile();
        Form = std::make_unique<TLumkoForm>();
        Form->show();
        Activate();
        Idle();
    }
    // Reads the file itself, not the store's values, so a write of any kind shows up in a
    // comparison.
    std::string SettingsText() { return ReadWholeFile(RegFile->GetFileName()); }
};

TEST_F(TOptionsDlgTest, TheDialogShowsTheStoredValuesAndCancelChangesNothing) {
    const std::string before = SettingsText();
    ShowOptions([](TOptionsDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Options"));
        // Base is held in Frame1 and not in Pages, hence the 1: with three pages there are 4 rows.
        ASSERT_EQ(d.OpTV->topLevelItemCount(), 1 + static_cast<int>(d.Pages.size()))
            << "only the pages that exist";
        EXPECT_EQ(d.OpTV->topLevelItem(0)->text(0), QStringLiteral("Base"));
        EXPECT_EQ(d.OpTV->topLevelItem(1)->text(0), QStringLiteral("Templates"));
        EXPECT_EQ(d.OpTV->topLevelItem(2)->text(0), QStringLiteral("Export"));
        EXPECT_EQ(d.OpTV->topLevelItem(3)->text(0), QStringLiteral("Saving"));
        EXPECT_EQ(d.OpTV->currentItem(), d.OpTV->topLevelItem(0));
        TFrame1& f = *d.Frame1;
        EXPECT_FALSE(f.AlwaysOnTopCheckBox->isChecked());
        EXPECT_TRUE(f.LoadNewFileRadioButton->isChecked());
        EXPECT_TRUE(f.TabKeyCtrlTab->isChecked());
        EXPECT_EQ(f.HistMaxSpinEdit->value(), 4) << "the stored capacity's default";
        EXPECT_EQ(f.HistMaxSpinEdit->maximum(), 99);
        EXPECT_EQ(f.FavMaxSpinEdit->value(), 4);
        EXPECT_EQ(f.MinimizeOnEscCheck->text(), QStringLiteral("Minimize by \"Esc\" button"));
        for (QCheckBox* off : {f.FlatButtonCheck, f.WideMenuCheck}) {
            EXPECT_FALSE(off->isEnabled());
            // Qt ignores click() on a disabled button, so the box has to stay unticked.
            off->click();
            EXPECT_FALSE(off->isChecked());
        }
        EXPECT_EQ(f.LoadFirstFileBrowse->toolTip(), QStringLiteral("Обзор"));
        EXPECT_TRUE(d.OkBtn->isDefault());
        // Two values are changed before Esc; without them the unchanged file would prove nothing
        // about Cancel.
        f.AlwaysOnTopCheckBox->click();
        f.HistMaxSpinEdit->setValue(1);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(SettingsText(), before);
    EXPECT_FALSE(Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(TOptionsDlgTest, OkStoresAndAppliesTheValues) {
    const TStrings five = {"/r/a", "/r/b", "/r/c", "/r/d", "/r/e"};
    // The default capacity is 4, one short of the five paths, so it is raised to 5; the later cut
    // to 2 then has three entries to drop.
    RegFile->WriteInteger("Main", "MaxRecentCount", 5);
    RegFile->WriteRecentList(&five);
    RegFile->WriteFavoriteList(&five);
    Restart();
    ASSERT_EQ(Form->Menu(QStringLiteral("RecentMenu"))->actions().size(), 5);
    WriteSampleNib("start.nib", "Start");
    // The answer to the file question must be queued before the step clicks Browse.
    Questions.FileNames = {Path("start.nib")};
    ShowOptions([](TOptionsDlg& d) {
        TFrame1& f = *d.Frame1;
        EXPECT_EQ(f.HistMaxSpinEdit->value(), 5);
        f.AlwaysOnTopCheckBox->click();
        f.MinimizeOnEscCheck->click();
        f.ToTrayCheck->click();
        f.LoadFirstFileBrowse->click(); // chooses "Load file:" too
        EXPECT_TRUE(f.LoadDirectFileRadioButton->isChecked());
        // The two limits differ, so a mix-up of the recent and favourite lists would be noticed
        // below.
        f.HistMaxSpinEdit->setValue(2);
        f.FavMaxSpinEdit->setValue(3);
        f.TabKeyTab->click();
        d.OkBtn->click();
    });
    // The file question is still the last one asked, so OK itself asked nothing.
    EXPECT_EQ(Questions.Asked.back().Filter,
              QStringLiteral("Notes Info Base (*.nib);;Все файлы (*)"));
    const TLmkOptions o = ReadOptions(*RegFile);
    EXPECT_TRUE(o.AlwaysOnTop && o.MinimizeOnEsc && o.ToTray);
    EXPECT_EQ(o.OnRun, TOnRun::DirectFile);
    EXPECT_EQ(o.RunFile, StdPath("start.nib"));
    EXPECT_EQ(o.TabKey, TTabKey::Tab);
    // The default of -1 tells a missing value from a stored one; 1 is the stored form of
    // TTabKey::Tab.
    EXPECT_EQ(RegFile->ReadInteger("Options", "TabKey", -1), 1) << "under Options";
    // The lists are cut at once, and so is the menu the next time it shows.
    EXPECT_EQ(RegFile->ReadRecentList(), (TStrings{"/r/a", "/r/b"}));
    // Lists are cut from the end: with a limit of 3, "/r/d" and "/r/e" go.
    EXPECT_EQ(RegFile->ReadFavoriteList(), (TStrings{"/r/a", "/r/b", "/r/c"}));
    // The menu is refilled when it is about to show. Emitting the signal by hand stands for
    // opening it; without that it could still hold the five old entries.
    QMetaObject::invokeMethod(Form->FileMenu, "aboutToShow");
    EXPECT_EQ(Form->Menu(QStringLiteral("RecentMenu"))->actions().size(), 2);

    // Applied: on top, and Esc that no control takes minimizes.
    EXPECT_TRUE(Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a window when its flags are changed, so applying "on top" also has to show it
    // again.
    EXPECT_TRUE(Form->isVisible());
    Activate();
    Key(Form->TV, Qt::Key_Escape);
    EXPECT_TRUE(Form->isMinimized());
    Form->showNormal();

    // The Tab key types a tab character, Ctrl+Tab moves on.
    Activate();
    Form->RE->setFocus();
    Key(Form->RE, Qt::Key_Tab);
    EXPECT_EQ(EditorText(), QStringLiteral("\t"));
    EXPECT_EQ(QApplication::focusWidget(), Form->RE);
    Key(Form->RE, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), QStringLiteral("\t"));
    // The text is still one tab, so Ctrl+Tab typed nothing and only moved the focus.
    EXPECT_NE(QApplication::focusWidget(), Form->RE);

    // The next start opens the chosen file, and the dialog shows what was stored.
    Form->Notebook.SetModified(false);
    // The old store object is gone after this, so what is checked next has come through the file.
    Restart();
    EXPECT_EQ(Notebook().FileName, StdPath("start.nib"));
    ShowOptions([](TOptionsDlg& d) {
        EXPECT_TRUE(d.Frame1->AlwaysOnTopCheckBox->isChecked());
        EXPECT_TRUE(d.Frame1->LoadDirectFileRadioButton->isChecked());
        EXPECT_EQ(d.Frame1->HistMaxSpinEdit->value(), 2);
        EXPECT_TRUE(d.Frame1->TabKeyTab->isChecked());
        d.CancelBtn->click();
    });
}

TEST_F(TOptionsDlgTest, TheDefaultTabKeyMovesTheFocusAndCtrlTabTypes) {
    Form->RE->setFocus();
    // Ctrl+Tab comes first because it leaves the focus in the editor; plain Tab moves it away.
    Key(Form->RE, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), QStringLiteral("\t"));
    EXPECT_EQ(QApplication::focusWidget(), Form->RE);
    Key(Form->RE, Qt::Key_Tab);
    EXPECT_EQ(EditorText(), QStringLiteral("\t"));
    EXPECT_NE(QApplication::focusWidget(), Form->RE);
    // Esc does nothing unless asked to.
    Key(Form->TV, Qt::Key_Escape);
    EXPECT_FALSE(Form->isMinimized());
}

TEST_F(TOptionsDlgTest, StartWithTheLastRecentOrAMissingFile) {
    WriteSampleNib("last.nib", "Last");
    // Starts from the stored options, so only the start choice differs from the defaults.
    TLmkOptions o = ReadOptions(*RegFile);
    o.OnRun = TOnRun::LastRecent;
    WriteOptions(*RegFile, o);
    RegFile->AddRecentFile(StdPath("last.nib"));
    Restart();
    EXPECT_EQ(Notebook().FileName, StdPath("last.nib"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Last - Lumko"));

    // A file that cannot be opened leaves a new notebook, and the user is told why.
    o.OnRun = TOnRun::DirectFile;
    o.RunFile = StdPath("gone.nib");
    WriteOptions(*RegFile, o);
    // The message comes up during the start, so its answer has to be waiting before Restart.
    Questions.Buttons = {IDOK};
    Restart();
    EXPECT_EQ(Notebook().FileName, "(No Name)");
    // Asked is not emptied between the two starts, so a count of 1 also shows that the first start
    // asked nothing.
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Questions.LastText(), "Can not open file \"" + Path("gone.nib") + "\".");
}

TEST_F(TOptionsDlgTest, SettingsThatCannotBeKeptAreToldOnce) {
    // The file is replaced while neither window nor store exists, so the new store meets the
    // foreign text when it is created.
    Form.reset();
    FreeRegFile();
    const std::string foreign = "not a settings export\n";
    WriteFile("lumko.reg", foreign);
    Questions.Buttons = {IDOK};
    CreateRegFile();
    Form = std::make_unique<TLumkoForm>();
    Form->show();
    Activate();
    Idle();
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Questions.Asked[0].Flags, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_TRUE(Questions.LastText().contains(QStringLiteral("last until the program ends")));
    // Changes work for the run, and the file stays as it was.
    ShowOptions([](TOptionsDlg& d) {
        d.Frame1->FavMaxSpinEdit->setValue(7);
        d.OkBtn->click();
    });
    // The store in memory has the new value while the file below keeps its foreign text.
    EXPECT_EQ(RegFile->ReadMaxFavoriteCount(), 7);
    EXPECT_EQ(ReadWholeFile(StdPath("lumko.reg")), foreign);
    Idle();
    EXPECT_EQ(Questions.Asked.size(), 1u) << "told once";
}

// A feature's page as the features make them: a value read from the store, written at OK.
class TNumberPage : public TOptionsPage {
public:
    // Without a store the box gets 7, the same value as for a key that is not stored yet.
    TNumberPage(QWidget* parent, TLmkRegFile* store, const char* key)
        : TOptionsPage(parent), Key(key), Box(new QSpinBox(this)) {
        Box->setValue(store ? store->ReadInteger("Options", Key, 7) : 7);
    }
    // Writes the value even if it was never touched, so an untouched page still stores its 7.
    void Store(TLmkRegFile& store) override { store.WriteInteger("Options", Key, Box->value()); }
    // Only the pointer is kept, so the text must outlive the page; the test passes string
    // literals.
    const char* Key;
    QSpinBox* Box;
};

TEST_F(TOptionsDlgTest, TheFeaturesPagesAreListedInTheirPlaceStoredAtOkAndAppliedAfter) {
    int applied = 0;
    // The entries share one counter by reference, so applied has to outlive them; key is copied
    // into the page maker.
    auto entry = [&applied](const char* name, const char* key) {
        return TOptionsPageEntry{QString::fromLatin1(name),
                                 [key](QWidget* parent, TLmkRegFile* store) -> TOptionsPage* {
                                     return new TNumberPage(parent, store, key);
                                 },
                                 [&applied] { ++applied; }};
    };
    // Registered out of the list's order.
    const std::vector<TOptionsPageEntry> pages = {entry("Saving", "PageB"),
                                                  entry("Export", "PageA")};
    // Only PageB is stored beforehand. PageA stays absent, so a default written at OK can be told
    // from no write at all.
    RegFile->WriteInteger("Options", "PageB", 12);
    // Cancel runs first because it must leave 12 in the store for the second pass; after an OK the
    // value would be 30.
    for (bool ok : {false, true}) {
        TLmkOptions options;
        WhenShown<TOptionsDlg>([ok](TOptionsDlg& d) {
            ASSERT_EQ(d.OpTV->topLevelItemCount(), 3);
            EXPECT_EQ(d.OpTV->topLevelItem(1)->text(0), QStringLiteral("Export"));
            EXPECT_EQ(d.OpTV->topLevelItem(2)->text(0), QStringLiteral("Saving"));
            EXPECT_EQ(d.PageStack->currentWidget(), d.Frame1);
            d.OpTV->setCurrentItem(d.OpTV->topLevelItem(2));
            auto* saving = dynamic_cast<TNumberPage*>(d.PageStack->currentWidget());
            ASSERT_TRUE(saving);
            EXPECT_EQ(saving->Box->value(), 12) << "the stored value";
            saving->Box->setValue(30);
            // Goes back to Base before closing, so OK has to store pages that are not on view too.
            d.OpTV->setCurrentItem(d.OpTV->topLevelItem(0));
            EXPECT_EQ(d.PageStack->currentWidget(), d.Frame1);
            if (ok)
                d.OkBtn->click();
            else
                d.CancelBtn->click();
        });
        // The :: is needed, since the fixture's own ShowOptions hides the free function of that
        // name.
        EXPECT_EQ(::ShowOptions(Form.get(), options, pages), ok);
        // Cancel adds nothing and OK applies each of the two pages once, so the running total goes
        // from 0 to 2.
        EXPECT_EQ(applied, ok ? 2 : 0);
        EXPECT_EQ(RegFile->ReadInteger("Options", "PageB", -1), ok ? 30 : 12);
        // PageA is never edited: OK writes its default 7, Cancel leaves it missing, which reads as
        // -1.
        EXPECT_EQ(RegFile->ReadInteger("Options", "PageA", -1), ok ? 7 : -1);
    }
}

} // namespace
