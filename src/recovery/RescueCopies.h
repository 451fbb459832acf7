// The window's rescue copy: while the notebook has unsaved changes, a copy of it is written
// to the private rescue folder a few seconds after typing stops (and at least once an
// interval while it goes on), from a snapshot taken here and written on a worker thread. It
// goes after a save, when changes are given up and at exit; at start, and when a notebook
// with a copy is opened, copies left by a Lumko that is gone are offered back. Rules and file
// work are the core's (core/RescueCopy.h).
#pragma once

#include <QObject>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/FileIO.h"
#include "core/RescueCopy.h"
#include "core/SectionTree.h"
#include "shell/Workbench.h"

class TRescueCopies : public QObject, public TFeatureModule, private TTreeObserver {
    Q_OBJECT
public:
    explicit TRescueCopies(TWorkbench& workbench);
    ~TRescueCopies() override;

    // The copy of this window (empty before its first write).
    const std::string& CopyPath() const { return FCopyPath; }
    // Takes the snapshot and queues its write now, as the timers do.
    void WriteNow();
    // Waits until the worker is idle and its results are taken (for tests and benchmarks).
    void Flush();
    // Whether a write is under way (its result not yet taken).
    bool Writing() const { return FWriting; }
    // The snapshot a write would take, without writing (for benchmarks).
    TRescueCopy Snapshot();
    // The program is told to end (its session ends, it is killed politely): every window with
    // unsaved changes writes its copy now and leaves it, unlocked, for the next start to
    // offer, instead of removing it at exit.
    static void KeepAllForExit();

private:
    struct TBaseEntry {
        const TTreeNode* Node; // nullptr once it is gone
        uint32_t Index;
        const char* Data;
        size_t Size;
        uint64_t Small; // the bytes' hash for a short text, kept inside the string
    };
    struct TBaseHashes {
        TFileIdentity Identity;
        std::vector<uint64_t> Hashes;
    };

    void Changed();
    void ArmTimers();
    void PrepareStore();
    void Clean();
    void RebuildBase();
    void HashBase();
    void Written(bool ok, const std::string& error);
    void Offer(const std::string& onlyPath);
    void OfferOne(TFoundRescue& found);
    void RemoveOwnCopy();
    void Post(std::function<void()> job);
    void Run();
    bool Unchanged(const TTreeNode* node, size_t& cursor, uint32_t& index) const;
    void AddBase(const TTreeNode* node, uint32_t index);

    // TTreeObserver
    void BeginRemove(TTreeNode* parent, int first, int last) override;
    void BeginReset() override;
    void EndInsert() override { Changed(); }
    void EndMove() override { Changed(); }
    void EndLayout() override { Changed(); }
    void NodeChanged(TTreeNode*) override { Changed(); }

    TWorkbench& W;
    std::string FFolder;
    bool FFolderOk = false;
    std::string FFolderError;
    std::string FCopyPath;
    TRescueLock FLock;
    // Copies restored into this window: removed once its own copy is on disk.
    std::vector<TFoundRescue> FAdopted;
    std::unordered_set<std::string> FLater;
    // A block for the next snapshot's texts, with its pages in memory.
    std::shared_ptr<char[]> FSpare;
    size_t FSpareSize = 0;
    size_t FStoreSize = 0; // of the last snapshot's block
    bool FPreparing = false;
    bool FStoreChecked = false;
    QTimer FIdle;
    QTimer FLongest;
    bool FWriting = false;
    bool FWriteAgain = false;
    bool FFailureTold = false;
    bool FOffering = false;
    bool FKeepAtExit = false;

    // Which sections still have the saved file's text, and where they are in it.
    std::vector<TBaseEntry> FBaseOrder;                // in the file's order
    std::unordered_map<const TTreeNode*, size_t> FBase; // into FBaseOrder
    std::unordered_set<const TTreeNode*> FDirty;
    std::string FBasePath;
    TFileIdentity FBaseIdentity;
    std::shared_ptr<const TBaseHashes> FHashes;

    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdleCv;
    std::deque<std::function<void()>> FJobs;
    bool FBusy = false;
    bool FStop = false;
};
