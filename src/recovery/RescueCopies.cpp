#include "recovery/RescueCopies.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/NibFormat.h"
#include "core/Notebook.h"
#include "core/ParallelWork.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "settings/LmkRegFile.h"
#include "settings/SavingOptions.h"
#include "shell/Actions.h"
#include "shell/MessageBox.h"
#include "shell/ShownText.h"

namespace {

// Typing has stopped when nothing changed for this long.
constexpr int QuietMilliseconds = 2000;
constexpr size_t SmallText = 64;

uint64_t SmallHash(const std::string& s) { return s.size() <= SmallText ? RescueHash(s) : 0; }

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The windows' copies, for the end of the program.
static std::vector<TRescueCopies*>& LiveCopies() {
    static std::vector<TRescueCopies*> live;
    return live;
}

TRescueCopies::TRescueCopies(TWorkbench& workbench) : QObject(workbench.Window()), W(workbench) {
    LiveCopies().push_back(this);
    setObjectName(QStringLiteral("RescueCopies"));
    FFolder = RescueFolder();
    FFolderOk = PrepareRescueFolder(FFolder, &FFolderError);
    FIdle.setSingleShot(true);
    FLongest.setSingleShot(true);
    connect(&FIdle, &QTimer::timeout, this, [this] { WriteNow(); });
    connect(&FLongest, &QTimer::timeout, this, [this] { WriteNow(); });
    FThread = std::thread([this] { Run(); });

    W.Tree().AddObserver(this);
    connect(&W.EditorWidget(), &TLumkoEditor::DocumentContentsChanged, this, [this] {
        if (!W.Editor().ChangeNotify())
            return;
        if (const TTreeNode* shown = W.Tree().Selected())
            FDirty.insert(shown);
        Changed();
    });
    W.OnModifiedChanged([this](bool modified) {
        if (modified)
            Changed();
        else
            Clean();
    });
    W.OnFileNameSet([this](const std::string& name) {
        // Opening a file that was not modified before changes no flag: the file is the base.
        if (!W.Notebook().Modified() && !FOffering)
            Clean();
        // Only an opened file: a save sets the name while the changes are still unsaved.
        if (IsUnnamed(name) || FOffering || W.Notebook().Modified())
            return;
        QTimer::singleShot(0, this, [this, name] {
            if (W.Notebook().FileName == name && !W.Notebook().Modified())
                Dispatch([&] { Offer(name); });
        });
    });
    W.OnShown([this] {
        QTimer::singleShot(0, this, [this] {
            if (!FFolderOk) {
                W.ShowErrorLater(QString::fromStdString(
                    FormatStr(MsgRescueFolderRefused, FFolderError.c_str())));
                return;
            }
            Dispatch([&] { Offer({}); });
        });
    });
    // Leaving the window the normal way: its changes were saved or given up (or, told to end,
    // they are kept in the copy).
    W.OnDestroying([this] {
        FIdle.stop();
        FLongest.stop();
        if (!FKeepAtExit)
            RemoveOwnCopy();
        Flush();
        FLock.ReleaseAndRemove();
    });
    RebuildBase();
}

void TRescueCopies::KeepAllForExit() {
    for (TRescueCopies* r : LiveCopies()) {
        if (!r->FFolderOk || !r->W.Notebook().Modified())
            continue;
        // A write under way ends first, so that this one holds the latest changes.
        r->Flush();
        r->WriteNow();
        r->Flush();
        r->FKeepAtExit = !r->FCopyPath.empty();
    }
}

TRescueCopies::~TRescueCopies() {
    std::erase(LiveCopies(), this);
    W.Tree().RemoveObserver(this);
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

// The worker: one job at a time, in order, so a removal never overtakes a write.
void TRescueCopies::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
            if (FJobs.empty())
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            FBusy = true;
        }
        job();
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FBusy = false;
        }
        FIdleCv.notify_all();
    }
}

void TRescueCopies::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FJobs.push_back(std::move(job));
    }
    FWake.notify_one();
}

void TRescueCopies::Flush() {
    std::unique_lock<std::mutex> lock(FMutex);
    FIdleCv.wait(lock, [this] { return FJobs.empty() && !FBusy; });
    lock.unlock();
    // The results come back as queued calls.
    QCoreApplication::sendPostedEvents(this);
}

void TRescueCopies::Changed() {
    if (!FFolderOk || !W.Notebook().Modified())
        return;
    FIdle.start(QuietMilliseconds);
    // Once per copy: the walk over the sections' sizes is not for every key.
    if (!std::exchange(FStoreChecked, true))
        PrepareStore();
    ArmTimers();
}

void TRescueCopies::ArmTimers() {
    if (FLongest.isActive())
        return;
    int seconds = TSavingOptions().RescueInterval;
    if (TLmkRegFile* settings = W.Settings())
        seconds = ReadSavingOptions(*settings).RescueInterval;
    FLongest.start(seconds * 1000);
}

// A copy written whole takes a block of the notebook's size: the worker makes it and touches
// its pages while the user types, so the snapshot does not pay for them.
void TRescueCopies::PrepareStore() {
    const TNotebook& nb = W.Notebook();
    const bool delta = FHashes && !FBasePath.empty() && SameFileName(FBasePath, nb.FileName);
    if (delta || FPreparing)
        return;
    size_t need = 0;
    for (TTreeNode* n = nb.Tree().GetFirstNode(); n; n = n->GetNext())
        need += n->Data()->Content.size();
    if (need < (1u << 20) || (FSpare && FSpareSize >= need))
        return;
    need += need / 8 + (1u << 16);
    FPreparing = true;
    Post([this, need] {
        std::shared_ptr<char[]> block(new char[need]);
        for (size_t i = 0; i < need; i += 4096)
            block[i] = 0;
        QMetaObject::invokeMethod(this, [this, block, need] {
            FPreparing = false;
            if (!FSpare || need > FSpareSize) {
                FSpare = block;
                FSpareSize = need;
            }
        }, Qt::QueuedConnection);
    });
}

void TRescueCopies::Clean() {
    FStoreChecked = false;
    FSpare.reset();
    FSpareSize = 0;
    FIdle.stop();
    FLongest.stop();
    FWriteAgain = false;
    RemoveOwnCopy();
    RebuildBase();
}

void TRescueCopies::RemoveOwnCopy() {
    std::vector<std::string> paths;
    if (!FCopyPath.empty())
        paths.push_back(FCopyPath);
    for (TFoundRescue& f : FAdopted) {
        paths.push_back(f.Path);
        f.Lock.Release();
    }
    FAdopted.clear();
    if (paths.empty())
        return;
    // Behind any write still queued; this window's lock stays until it goes.
    Post([paths, own = FCopyPath] {
        for (const std::string& p : paths) {
            if (p == own) {
                std::remove(p.c_str());
                std::remove((p + ".tmp").c_str());
            } else {
                RemoveRescueCopy(p);
            }
        }
    });
}

void TRescueCopies::AddBase(const TTreeNode* node, uint32_t index) {
    const std::string& c = node->Data()->Content;
    FBase.emplace(node, FBaseOrder.size());
    FBaseOrder.push_back({node, index, c.data(), c.size(), SmallHash(c)});
}

void TRescueCopies::RebuildBase() {
    FBaseOrder.clear();
    FBase.clear();
    FDirty.clear();
    FHashes.reset();
    const TNotebook& nb = W.Notebook();
    FBasePath = IsUnnamed(nb.FileName) ? std::string() : nb.FileName;
    FBaseIdentity = FBasePath.empty() ? TFileIdentity{} : FileIdentityOf(FBasePath);
    if (!FBaseIdentity.Exists || nb.Modified())
        return;
    FBase.reserve(static_cast<size_t>(nb.Tree().Count()));
    FBaseOrder.reserve(static_cast<size_t>(nb.Tree().Count()));
    uint32_t index = 0;
    for (TTreeNode* n = nb.Tree().GetFirstNode(); n; n = n->GetNext(), ++index)
        AddBase(n, index);
    HashBase();
}

// The saved file's sections are summed for the checksum that lets a copy refer to them, from
// the texts in memory: just after a save or an open they are the file's bytes, so the file is
// not read again. On all cores: a big notebook's texts are hundreds of megabytes.
void TRescueCopies::HashBase() {
    auto hashes = std::make_shared<TBaseHashes>();
    hashes->Identity = FBaseIdentity;
    hashes->Hashes.resize(FBaseOrder.size());
    const size_t grain = std::max<size_t>(1, FBaseOrder.size() / 64);
    ParallelFor(FBaseOrder.size(), grain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const TBaseEntry& e = FBaseOrder[i];
            hashes->Hashes[e.Index] = RescueHash(std::string_view(e.Data, e.Size));
        }
    });
    FHashes = std::move(hashes);
}

bool TRescueCopies::Unchanged(const TTreeNode* node, size_t& cursor, uint32_t& index) const {
    // The outline rarely changes: the next entry in order is the one, and only a moved or
    // new section costs a look-up.
    if (cursor >= FBaseOrder.size() || FBaseOrder[cursor].Node != node) {
        const auto it = FBase.find(node);
        if (it == FBase.end())
            return false;
        cursor = it->second;
    }
    const TBaseEntry& e = FBaseOrder[cursor++];
    if (!e.Node || FDirty.count(node))
        return false;
    const std::string& c = node->Data()->Content;
    if (c.data() != e.Data || c.size() != e.Size ||
        (c.size() <= SmallText && RescueHash(c) != e.Small))
        return false;
    index = e.Index;
    return true;
}

TRescueCopy TRescueCopies::Snapshot() {
    TNotebook& nb = W.Notebook();
    TEditorAdapter& editor = W.Editor();
    TRescueCopy copy;
    copy.TimeMs = NowMs();
    copy.OriginalPath = IsUnnamed(nb.FileName) ? std::string() : nb.FileName;
    // Referring to the file is only sound while it is the one the notebook was read from.
    const bool delta = FHashes && !FBasePath.empty() && SameFileName(FBasePath, nb.FileName) &&
                       FileIdentityOf(FBasePath) == FHashes->Identity;
    if (delta)
        copy.Base = FHashes->Identity;
    copy.Header = nb.InfoList.Text();
    const TTreeNode* selected = nb.Tree().Selected();
    const bool editorChanged = selected && editor.GetModified();
    std::string shown;
    if (editorChanged)
        shown = editor.SaveText();
    copy.Items.resize(static_cast<size_t>(nb.Tree().Count()));
    // The texts are gathered first and copied into one block at the end.
    std::vector<std::string_view> texts(copy.Items.size());
    size_t total = 0;
    uint32_t position = 0;
    size_t cursor = 0;
    ForEachWithLevel(nb.Tree(), [&](TTreeNode* n, int level) {
        TRescueItem& item = copy.Items[position];
        item.Level = level;
        item.Name = n->Text();
        uint32_t index = 0;
        if (n == selected) {
            copy.Selected = static_cast<int32_t>(position);
            if (editorChanged) {
                texts[position] = shown;
                if (editor.LastSaveBadCount() > 0)
                    copy.Unicode.push_back({position, editor.Text().toStdString()});
            }
        }
        // The shown section's text is the editor's, taken above.
        if (!(n == selected && editorChanged)) {
            if (delta && Unchanged(n, cursor, index)) {
                item.Referred = true;
                item.BaseIndex = index;
            } else {
                texts[position] = n->Data()->Content;
            }
        }
        total += texts[position].size();
        ++position;
    });
    // A block the worker gave back (or made ready) has its pages in memory already: a whole
    // notebook is then copied at memcpy's speed, with no page faults on this thread.
    if (FSpare && FSpareSize >= total) {
        copy.Store = std::move(FSpare);
        FStoreSize = FSpareSize;
    } else {
        FStoreSize = std::max<size_t>(total, 1);
        copy.Store.reset(new char[FStoreSize]);
    }
    FSpare.reset();
    FSpareSize = 0;
    char* at = copy.Store.get();
    FStoreChecked = false;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty())
            continue;
        std::memcpy(at, texts[i].data(), texts[i].size());
        copy.Items[i].Text = std::string_view(at, texts[i].size());
        at += texts[i].size();
    }
    if (selected) {
        editor.GetSelection(copy.SelStart, copy.SelEnd);
        copy.TopLine = editor.FirstVisibleLine();
    }
    const auto unicode = W.UnicodeTexts();
    if (!unicode.empty()) {
        for (TTreeNode* n = nb.Tree().GetFirstNode(); n; n = n->GetNext())
            for (const auto& [node, text] : unicode)
                if (node == n && !(n == selected && editorChanged))
                    copy.Unicode.push_back(
                        {static_cast<uint32_t>(nb.Tree().AbsoluteIndex(n)), text.toStdString()});
    }
    return copy;
}

void TRescueCopies::WriteNow() {
    FIdle.stop();
    FLongest.stop();
    if (!FFolderOk || !W.Notebook().Modified())
        return;
    if (FWriting) {
        FWriteAgain = true;
        return;
    }
    if (FCopyPath.empty()) {
        FCopyPath = NewRescueName(FFolder);
        if (!FLock.TryLock(FCopyPath)) {
            Written(false, "the rescue folder cannot be written");
            FCopyPath.clear();
            return;
        }
    }
    auto copy = std::make_shared<TRescueCopy>(Snapshot());
    const std::shared_ptr<const TBaseHashes> hashes = copy->Base.Exists ? FHashes : nullptr;
    FWriting = true;
    Post([this, copy, hashes, path = FCopyPath, size = FStoreSize] {
        bool ok = true;
        std::string error;
        try {
            if (hashes)
                copy->BaseChecksum = ReferredChecksum(hashes->Hashes, copy->Refs());
            WriteRescueFile(path, EncodeRescueCopy(*copy));
        } catch (const std::exception& e) {
            ok = false;
            error = e.what();
        }
        std::shared_ptr<char[]> store = std::move(copy->Store);
        copy->Items.clear();
        QMetaObject::invokeMethod(this, [this, ok, error, store, size] {
            if (!FSpare || size > FSpareSize) {
                FSpare = store;
                FSpareSize = size;
            }
            Written(ok, error);
        }, Qt::QueuedConnection);
    });
}

void TRescueCopies::Written(bool ok, const std::string& error) {
    FWriting = false;
    if (ok) {
        FFailureTold = false;
        // The restored copies live on in this window's own.
        for (TFoundRescue& f : FAdopted) {
            const std::string path = f.Path;
            f.Lock.Release();
            Post([path] { RemoveRescueCopy(path); });
        }
        FAdopted.clear();
    } else {
        if (!FFailureTold)
            W.ShowHint(QString::fromStdString(FormatStr(MsgRescueWriteFailed, error.c_str())));
        FFailureTold = true;
        ArmTimers();
    }
    if (std::exchange(FWriteAgain, false))
        Changed();
}

void TRescueCopies::BeginRemove(TTreeNode* parent, int first, int last) {
    TSectionTree& tree = W.Tree();
    for (int row = first; row <= last; ++row) {
        TTreeNode* top = tree.ChildAt(parent, row);
        for (TTreeNode* n = top; n && top->Contains(n); n = n->GetNext()) {
            if (const auto it = FBase.find(n); it != FBase.end()) {
                FBaseOrder[it->second].Node = nullptr;
                FBase.erase(it);
            }
            FDirty.erase(n);
        }
    }
    Changed();
}

void TRescueCopies::BeginReset() {
    // The sections are replaced; a load or a restore tells what they stand for.
    FBaseOrder.clear();
    FBase.clear();
    FDirty.clear();
}

void TRescueCopies::Offer(const std::string& onlyPath) {
    if (!FFolderOk || FOffering)
        return;
    FOffering = true;
    struct TDone {
        bool& F;
        ~TDone() { F = false; }
    } done{FOffering};
    std::vector<TFoundRescue> found = ScanRescueCopies(FFolder);
    for (TFoundRescue& f : found) {
        if (FLater.count(f.Path) ||
            (!onlyPath.empty() && (f.Damaged || !SameFileName(f.Copy.OriginalPath, onlyPath))))
            continue;
        OfferOne(f);
    }
}

void TRescueCopies::OfferOne(TFoundRescue& found) {
    TNotebook& nb = W.Notebook();
    if (found.Damaged) {
        const std::string aside = KeepRescueAside(found.Path);
        found.Lock.ReleaseAndRemove();
        Questions().MessageBox(W.Window(), QString::fromLatin1(AppTitle),
                               QString::fromStdString(FormatStr(MsgRescueDamaged,
                                                                ShownPath(found.Path).c_str(),
                                                                ShownPath(aside).c_str())),
                               MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const TRescueCopy& copy = found.Copy;
    const std::string name =
        copy.OriginalPath.empty() ? std::string(NoName)
                                  : ShownPath(ExtractFileName(copy.OriginalPath));
    const QString when = QLocale().toString(QDateTime::fromMSecsSinceEpoch(copy.TimeMs),
                                            QLocale::ShortFormat);
    std::string text = FormatStr(MsgRescueQuestion, name.c_str(), when.toStdString().c_str());
    TBaseCheck base;
    try {
        base = CheckRescueBase(copy);
    } catch (const ELumkoError&) {
        base.State = TBaseState::Gone;
    }
    std::vector<std::string> names;
    if (base.State == TBaseState::Changed || base.State == TBaseState::Gone) {
        std::string list;
        for (const TRescueItem& item : copy.Items)
            if (item.Changed && names.size() < 10) {
                names.push_back(DecodeToUtf8(item.Name, nb.CodePage));
                list += (list.empty() ? "" : ", ") + names.back();
            }
        if (base.State == TBaseState::Gone && copy.Refs().empty()) {
            base.State = TBaseState::Whole;
        } else {
            text += "\n\n" + FormatStr(MsgRescueBaseChanged, list.c_str());
        }
    }
    const int answer = Questions().MessageBox(
        W.Window(), QString::fromLatin1(AppTitle), QString::fromStdString(text),
        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1 | MB_RESCUEBUTTONS);
    if (answer == IDCANCEL) {
        // Asked again at the next start, not by this window.
        FLater.insert(found.Path);
        found.Lock.Release();
        return;
    }
    if (answer == IDNO) {
        RemoveRescueCopy(found.Path);
        found.Lock.Release();
        return;
    }
    W.QuerySave();
    TNibFile file;
    if (base.State == TBaseState::Changed || base.State == TBaseState::Gone) {
        if (base.State == TBaseState::Gone) {
            // Nothing to build on: the changed sections alone.
            TRescueCopy own = copy;
            std::erase_if(own.Items, [](const TRescueItem& i) { return i.Referred; });
            for (TRescueItem& i : own.Items)
                i.Level = 0;
            file = RestoreWhole(own, {});
        } else {
            file = RestoreChanged(copy, base.Image, nullptr);
        }
    } else {
        file = RestoreWhole(copy, base.Image);
    }
    const bool exact = base.State == TBaseState::Whole || base.State == TBaseState::Same;
    nb.LoadParsed(std::move(file));
    if (exact) {
        for (const TRescueUnicode& u : copy.Unicode)
            if (TTreeNode* n = nb.Tree().NodeAt(static_cast<int>(u.Index)))
                W.KeepUnicodeText(n, QString::fromStdString(u.Text));
    }
    W.SetFileName(copy.OriginalPath.empty() ? std::string(NoName) : copy.OriginalPath);
    W.UpdateCaption();
    if (exact && copy.Selected >= 0) {
        if (TTreeNode* n = nb.Tree().NodeAt(copy.Selected)) {
            W.SelectSection(n);
            W.Editor().ScrollLines(copy.TopLine - W.Editor().FirstVisibleLine());
            W.Editor().SetSelection(copy.SelStart, copy.SelEnd);
        }
    }
    // The sections the copy referred to still have the file's text.
    FBaseOrder.clear();
    FBase.clear();
    FDirty.clear();
    FHashes.reset();
    FBasePath = base.State == TBaseState::Same ? copy.OriginalPath : std::string();
    FBaseIdentity = FBasePath.empty() ? TFileIdentity{} : FileIdentityOf(FBasePath);
    if (FBaseIdentity.Exists) {
        uint32_t p = 0;
        for (TTreeNode* n = nb.Tree().GetFirstNode(); n && p < copy.Items.size();
             n = n->GetNext(), ++p)
            if (copy.Items[p].Referred)
                AddBase(n, copy.Items[p].BaseIndex);
        // Only some of the file's sections are in memory: the file just read gives them all.
        auto hashes = std::make_shared<TBaseHashes>();
        hashes->Identity = FBaseIdentity;
        hashes->Hashes = SectionHashes(ParseNib(base.Image));
        FHashes = std::move(hashes);
    }
    W.SetModified(true);
    FAdopted.push_back(std::move(found));
    WriteNow();
}
